// The macro set files and their two pages.
#include "setup/macrosets.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/replace.h"
#include "setup/listgrid.h"
#include "setup/settings.h"
#include "setup/setup.h"
#include "setup/stores.h"
#include "toolkit/toolkit.h"

namespace zk {

namespace {

// Reads, edits and writes macro set files, each a single line of comma-separated macro names, and
// runs the two pages that manage the sets and choose the default one. ReadMacroSetFile brings a
// line to ten fields, EditMacroSet splits it into a working list, lets the user change the fields
// for Alt1 to Alt9 and joins it again, and WriteMacroSetFile replaces the file. The directory is
// the record of which sets exist, so the sets page refills its list after an edit or a deletion.
// The default page touches only the settings.
constexpr std::uint16_t kSetLineMax = 127;
constexpr std::uint16_t kSetFields = 10;
// One fewer than the fields: the tenth is not shown, but it travels through the working list and
// is written back.
constexpr std::uint16_t kAltKeys = 9;
constexpr std::uint16_t kFieldWidth = 8;
// A five-character key, eight characters of name and a NUL take 14.
constexpr std::uint16_t kFieldCapacity = 16;
// With the fixed slot this makes 32 slots, eight grid rows of four, from row 9 to row 16.
constexpr std::int16_t kMostSets = 31;
constexpr std::uint16_t kFirstAltRow = 9;
constexpr std::uint16_t kFieldColumn = 37;
// The field covers columns 37 to 44, so the message stands clear of it and ends at column 66,
// inside the window.
constexpr std::uint16_t kNotFoundColumn = 47;

// One fixed slot puts name i at slot i + 1 and makes GridName return -1 on "New".
const GridFixedSlot kNewSlot[] = {{"New", kSlotListRow, kSlotListBar, 8}};
const GridFixedSlot kNoneSlot[] = {{"none", kSlotListRow, kSlotListBar, 8}};
const ListGrid kSetGrid = {&kWideGrid, 9, 30, kNewSlot, 1, 8, kMostSets};
const ListGrid kDefaultGrid = {&kWideGrid, 9, 30, kNoneSlot, 1, 8, kMostSets};

// The place of "Alt1" in these lines has to agree with kFirstAltRow; a line added or removed above
// it shifts the labels away from their fields.
const char* const kEditorLines[] = {
    " ",
    "Enter the name of a macro file next to",
    "the macro key you will use to execute the",
    "macro.  Press 'End' to save any changes,",
    "or 'Esc' to abandon.",
    " ",
    "Alt1", "Alt2", "Alt3", "Alt4", "Alt5", "Alt6", "Alt7", "Alt8", "Alt9",
    "",
};
const char* const kSetsLines[] = {
    " ",
    "A macro set is a list of macro files.",
    "Macro sets can be loaded from Zk with",
    "a single command.",
    " ",
    "",
};
const char* const kDefaultLines[] = {
    " ",
    "The default macro set is automatically",
    "loaded each time Zk is run.  Use the",
    "arrow keys to select a default macro",
    "set.",
    "",
};
const char* const kAskSetName[] = {"Enter a name for this macro set.", ""};
// The blank after each escape also ends it: "\x19End" would take the E as a further hex digit.
const char kEditorFooter[] = " \x18 \x19 End Esc ";
const char kSetsFooter[] = " \x18 \x19 \x1B \x1A Enter Del PgUp PgDn Esc ";
const char kDefaultFooter[] = " \x18 \x19 \x1B \x1A PgUp PgDn Esc ";

// The sets of the macro directory, NAME.SET=NAME.SET in name order (read-only files left out);
// false when the directory could not be read.
bool FillSetList(StringList& list) {
    ListFree(list);
    return ListFillFromFiles(list, MacroPath("*.SET").c_str(), 0) >= 0;
}

// Keeps the order and number of the list entries, so a grid index can be used with ListAt as well.
std::vector<std::string> SetNames(const StringList& list) {
    std::vector<std::string> names;
    for (const StringListEntry* entry = list.first; entry; entry = entry->next) {
        names.push_back(GridNameOf(entry->text, 0, '.', kFieldWidth));
    }
    return names;
}

// The file name of a set list entry: the part before '='.
std::string SetFileName(const char* entry) {
    const char* equals = std::strchr(entry, '=');
    return equals ? std::string(entry, static_cast<std::size_t>(equals - entry)) : entry;
}

// A typed set name must stay a plain base name in the macro directory: no path, no
// extension, nothing the file system would take as a pattern.
bool PlainBaseName(const std::string& name) {
    // The unsigned type keeps characters above 0x7F from turning negative and failing the
    // control-character test. That test also catches NUL, which strchr would otherwise find at the
    // end of its set. An empty name passes; AskName has already refused it.
    for (unsigned char c : name) {
        if (c < 0x20 || std::strchr("\\/:.*?\"<>| ", c)) return false;
    }
    return true;
}

// A missing entry or one without '=' reads as an empty field.
std::string FieldText(const StringList& list, std::uint16_t field) {
    const char* text = ListAt(list, field);
    const char* equals = text ? std::strchr(text, '=') : nullptr;
    return equals ? equals + 1 : "";
}

// A field that is empty or starts with a blank is an unassigned key and gets no message.
bool MarkNotFound(const std::string& field) {
    return !field.empty() && field[0] != ' ' && !MacroFileExists(field);
}

}  // namespace

// The setting wins when it is present and not empty; otherwise MAC under the Z directory is used.
std::string MacroDirectory() {
    const char* value = SettingsValue(kFixedMac);
    if (value && *value) return value;
    return std::string(Setup().zDirectory) + "\\MAC";
}

std::string MacroPath(const std::string& name) {
    std::string path = MacroDirectory();
    if (path.empty() || path.back() != '\\') path += '\\';
    return path + name;
}

namespace {

// A set's ten comma-ended fields from the first line of its file, a blank in each empty one.
std::string SetLineFields(std::string line) {
    std::size_t commas = 0;
    for (char c : line) commas += c == ',';
    for (; commas < kSetFields - 1; ++commas) line += ", ";
    // Blanks go between commas only now, so that a line ending in a comma ("A,B,") gets one
    // before the fields added after it: an empty field in the middle would vanish when the
    // set is joined again, and every key after it would move up one.
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        if (line[i] == ',' && line[i + 1] == ',') line.insert(i + 1, " ");
    }
    // A set has ten fields; whatever a damaged file holds after the tenth is not kept.
    std::size_t tenth = 0;
    for (std::uint16_t n = 0; n < kSetFields && tenth != std::string::npos; ++n) {
        tenth = line.find(',', n == 0 ? 0 : tenth + 1);
    }
    if (tenth != std::string::npos) line.resize(tenth + 1);
    return line;
}

}  // namespace

Result LoadMacroSetFile(const std::string& name, std::string* line) {
    HFile file = 0;
    std::uint16_t action = 0;
    Result opened = DosOpen(MacroPath(name).c_str(), &file, &action, 0, 0, kOpenExistOpen,
                            kAccessReadOnly | kShareDenyWrite, 0);
    // A set that is not there is a new one; one that is there but cannot be opened or read is
    // not empty, and an editor started on it would write the empty set over it.
    if (opened == kErrFileNotFound || opened == kErrPathNotFound) {
        *line = SetLineFields(", , , , , , , , ");
        return 0;
    }
    if (opened != 0) return opened;
    char buffer[kSetLineMax + 1] = {};
    std::uint16_t got = 0;
    Result read = DosRead(file, buffer, kSetLineMax, &got);
    DosClose(file);
    if (read != 0) return read;
    buffer[got] = '\0';
    std::string text = buffer;  // a NUL byte ends the text
    std::size_t end = text.find('\n');
    if (end != std::string::npos) text.resize(end);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    *line = SetLineFields(text);
    return 0;
}

std::string ReadMacroSetFile(const std::string& name) {
    std::string line;
    if (LoadMacroSetFile(name, &line) != 0) line = SetLineFields(", , , , , , , , ");
    return line;
}

// Adds the line end that ReadMacroSetFile takes off. Every error comes back as 1, so callers learn
// only whether it worked.
std::uint16_t WriteMacroSetFile(const std::string& name, const std::string& line) {
    std::string data = line + "\r\n";
    // All or nothing: a full disk or a directory that cannot be written leaves the old set.
    Result r = DosReplaceFile(MacroPath(name).c_str(), data.data(),
                              static_cast<std::uint32_t>(data.size()));
    return r == 0 ? 0 : 1;
}

std::uint16_t MacroFileExists(const std::string& baseName) {
    // A pattern would find some other macro.
    if (baseName.find_first_of("*?") != std::string::npos) return 0;
    HDir dir = kHdirCreate;
    FileFindBuf found{};
    // Room for one match is enough, since only existence is asked.
    std::uint16_t count = 1;
    Result r = DosFindFirst(MacroPath(baseName + ".MAC").c_str(), &dir, 0, &found, sizeof found,
                            &count, 0);
    if (r != 0) return 0;
    // A successful search holds a handle, which would stay open without this call.
    DosFindClose(dir);
    return count == 1 ? 1 : 0;
}

bool MacroSetFieldAllowed(const std::string& field) {
    return field.find(',') == std::string::npos;
}

bool EditMacroSet(const std::string& name, std::string line) {
    static const KeyCode exitKeys[] = {kKeyEnter, kKeyEsc, kKeyUp, kKeyDown, kKeyEnd};
    WorkingList fields;
    // The whole line is the value to split, even when a damaged file puts an '=' in it.
    SplitToList(fields.list, ("=" + line).c_str(), ',', kFieldWidth, kFieldCapacity);
    bool notFound[kAltKeys];
    for (std::uint16_t j = 0; j < kAltKeys; ++j) notFound[j] = MarkNotFound(FieldText(fields.list, j));
    const std::string title = " assign macro set: " + GridNameOf(name.c_str(), 0, '.', 8) + " ";
    std::int16_t current = 0;
    for (;;) {
        if (current < 0) current = 0;
        if (current > kAltKeys - 1) current = kAltKeys - 1;
        DrawWindow(2, 30, 20, 74, SetupAttrs.slot[kSlotPage], kEditorLines, title.c_str(), 0,
                   kEditorFooter);
        for (std::uint16_t j = 0; j < kAltKeys; ++j) {
            const std::string text = FieldText(fields.list, j);
            auto row = static_cast<std::uint16_t>(kFirstAltRow + j);
            ScrWriteCharsAttr(text.data(), static_cast<std::uint16_t>(text.size()), row,
                              kFieldColumn, &SetupAttrs.slot[kSlotEmphasis], 0);
            if (notFound[j]) ScrWriteChars("macro file not found", 20, row, kNotFoundColumn, 0);
        }
        const auto field = static_cast<std::uint16_t>(current);
        const auto row = static_cast<std::uint16_t>(kFirstAltRow + field);
        std::snprintf(EditBuffer, sizeof EditBuffer, "%s", FieldText(fields.list, field).c_str());
        ScrFillAttr(&SetupAttrs.slot[kSlotField], kFieldWidth, row, kFieldColumn, 0);
        EditLine(row, kFieldColumn, kFieldWidth, exitKeys, 5, nullptr);
        const KeyCode key = LastKey;
        if (key != kKeyEsc && !MacroSetFieldAllowed(EditBuffer)) {
            Beep();  // a comma would split the field and move every key after it
            continue;
        }
        if (key != kKeyEsc) {
            std::string typed = EditBuffer[0] ? EditBuffer : " ";
            char entry[6] = {'I', 'D', static_cast<char>('0' + field / 10),
                             static_cast<char>('0' + field % 10), '=', '\0'};
            ListInsert(fields.list, (entry + typed).c_str(), kFieldCapacity);
            notFound[field] = MarkNotFound(typed);
        }
        if (key == kKeyEnter || key == kKeyDown) ++current;
        else if (key == kKeyUp) --current;
        else if (key == kKeyEsc) return false;
        else if (key == kKeyEnd) break;
    }
    line = "=";
    if (JoinFromList(fields.list, line, ',') == 0) return false;
    line.erase(0, 1);
    if (WriteMacroSetFile(name, line) != 0) {
        Beep();  // the old set is as it was
        return false;
    }
    return true;
}

namespace {

bool NoMacroSets() {
    WorkingList sets;
    FillSetList(sets.list);
    return ListCount(sets.list) == 0;
}

KeyCode EditMacroSets(const Page& page) {
    WorkingList sets;
    // A tone tells that the list shows less than the directory holds.
    if (!FillSetList(sets.list)) Beep();
    std::int16_t selection = 0;
    for (;;) {
        DrawPageWindow(page, kSetsFooter);
        GridDraw(kSetGrid, SetNames(sets.list), &selection);
        ScrShow();
        const KeyCode key = KeyGet(kIoWait);
        const std::int16_t count = ListCount(sets.list);
        const std::int16_t index = GridName(kSetGrid, selection);
        if (GridMove(kSetGrid, key, &selection, count)) continue;
        if (key == kKeyEsc || key == kKeyPgUp || key == kKeyPgDn) return key;
        if (key == kKeyEnter && index >= 0) {
            const std::string name = SetFileName(ListAt(sets.list, static_cast<std::uint16_t>(index)));
            std::string line;
            if (LoadMacroSetFile(name, &line) != 0) Beep();  // no editor: the set stays
            else EditMacroSet(name, line);
            if (!FillSetList(sets.list)) Beep();
        } else if (key == kKeyEnter) {
            std::string typed;
            if (GridShown(kSetGrid, count) >= kMostSets) {
                Beep();
            } else if (AskName(kAskSetName, kFieldWidth, &typed)) {
                if (!PlainBaseName(typed)) {
                    Beep();
                } else {
                    const std::string name = typed + ".SET";
                    std::string line;
                    if (LoadMacroSetFile(name, &line) != 0) Beep();
                    else EditMacroSet(name, line);
                }
            }
            if (!FillSetList(sets.list)) Beep();
        } else if (key == kKeyDel && index >= 0) {
            const std::string name = SetFileName(ListAt(sets.list, static_cast<std::uint16_t>(index)));
            if (DosDelete(MacroPath(name).c_str(), 0) != 0) Beep();
            if (!FillSetList(sets.list)) Beep();
        }
    }
}

// The set the page's selection starts on: 0 for none, else the index of its base name + 1.
std::int16_t DefaultSetSelection(const std::vector<std::string>& names) {
    const std::int16_t shown = GridShown(kDefaultGrid, static_cast<std::int16_t>(names.size()));
    std::int16_t selection = 0;
    if (const char* value = SettingsValue(kFixedMacs)) {
        for (std::int16_t i = 0; i < shown; ++i) {
            const std::string& base = names[static_cast<std::size_t>(i)];
            if (!base.empty() && StartsWithNoCase(value, base.c_str())) {
                selection = static_cast<std::int16_t>(i + 1);
            }
        }
    }
    return selection;
}

KeyCode ChooseDefaultMacroSet(const Page& page) {
    WorkingList sets;
    FillSetList(sets.list);
    if (ListCount(sets.list) == 0) return LastKey;
    const std::vector<std::string> names = SetNames(sets.list);
    std::int16_t selection = DefaultSetSelection(names);
    for (;;) {
        DrawPageWindow(page, kDefaultFooter);
        GridDraw(kDefaultGrid, names, &selection);
        ScrShow();
        const KeyCode key = KeyGet(kIoWait);
        if (GridMove(kDefaultGrid, key, &selection, static_cast<std::int16_t>(names.size()))) {
            continue;
        }
        if (key == kKeyPgUp || key == kKeyPgDn) {
            const std::int16_t index = GridName(kDefaultGrid, selection);
            DefaultMacroSetStore(index < 0 ? nullptr : names[static_cast<std::size_t>(index)].c_str());
            return key;
        }
        if (key == kKeyEsc) return key;
    }
}

}  // namespace

const Page PageMacroSets = CustomPage(" macro sets ", EditMacroSets).Help(kSetsLines).Bottom(20);
// NoMacroSets lists the directory afresh each time it is called, so it takes account of sets added
// or deleted on the other page.
const Page PageDefaultMacroSet = CustomPage(" default macro set ", ChooseDefaultMacroSet)
                                     .Help(kDefaultLines).Bottom(20).SkippedWhen(NoMacroSets);

}  // namespace zk

namespace zk {

std::vector<std::string> DefaultMacroSetNames() {
    WorkingList sets;
    FillSetList(sets.list);
    std::vector<std::string> names = SetNames(sets.list);
    const std::int16_t shown = GridShown(kDefaultGrid, static_cast<std::int16_t>(names.size()));
    names.resize(static_cast<std::size_t>(shown));
    return names;
}

std::string DefaultMacroSetShown() {
    const std::vector<std::string> names = DefaultMacroSetNames();
    const std::int16_t selection = DefaultSetSelection(names);
    return selection == 0 ? std::string("none") : names[static_cast<std::size_t>(selection - 1)];
}

void DefaultMacroSetStore(const char* name) {
    if (name == nullptr) SettingsSetLine(kFixedMacs, "");
    else SettingsSetValue(kFixedMacs, name);
}

}  // namespace zk
