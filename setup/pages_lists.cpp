// The skip list, the query path dictionary with its definition editor, and the two
// file-type tables (tab stops and margins, compile commands) with their entry editors.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/console.h"
#include "platform/process.h"
#include "setup/listgrid.h"
#include "setup/lists.h"
#include "setup/menu.h"
#include "setup/pages.h"
#include "setup/settings.h"
#include "setup/setup.h"
#include "setup/stores.h"
#include "toolkit/toolkit.h"

namespace zk {

namespace {

// Runs the setup pages where the user edits skipped file extensions, named query paths, tab stops
// with a right margin, and compile commands. Each grid loop draws the window, reads a key and
// offers it to GridMove first; a key that GridMove does not take then adds, edits, removes or
// leaves. The skip list is edited in a working copy that is stored on PgUp or PgDn and dropped on
// Esc, while the other three pages work on the settings lists themselves, so their changes stand
// once made. The entry editors fill the shared EditBuffer, run EditLine over it and then read
// LastKey to learn how the user finished, so both must be read before another edit or key read.
const char kGridFooter[] = " \x18 \x19 \x1B \x1A Enter Del PgUp PgDn Esc ";
const char kEntryFooter[] = " \x18 \x19 End Esc ";
// The EditLine calls pass the length of this array as a literal 5, so a key added here needs that
// number changed as well.
const KeyCode kEntryExitKeys[] = {kKeyEnter, kKeyEsc, kKeyUp, kKeyDown, kKeyEnd};
const char* const kAskExtension[] = {"Enter the new file extension.", ""};

std::string UpperCase(std::string text) {
    // The cast to unsigned char matters for characters above 127: a negative char handed to
    // toupper is undefined behaviour.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The names come out in list order, one per entry, so the index GridName gives for a slot is also
// the index ListAt needs. They are cut to the grid's width and serve for display only; code that
// has to find an entry again takes its whole name.
std::vector<std::string> Names(const StringList& list, char after, std::uint16_t width) {
    std::vector<std::string> names;
    for (const StringListEntry* entry = list.first; entry; entry = entry->next) {
        names.push_back(GridNameOf(entry->text, after, '\0', width));
    }
    return names;
}

// The key of a list text after its prefix, whole: what the table's entry is named by.
std::string EntryName(const char* text) {
    return GridNameOf(text, '.', '\0', kSettingsLineMax);
}

// ---- Skip list ------------------------------------------------------------------------------

const GridFixedSlot kNewSlot[] = {{"New", kSlotListRow, kSlotListBar, 3}};
// The 3 before the limit agrees with the width given to Names and AskName for this page; change
// them together.
const ListGrid kSkipGrid = {&kNarrowGrid, 16, 30, kNewSlot, 1, 3, kMostSkipped};

const char* const kSkipLines[] = {
    "Zk can perform faster queries by skipping",
    "files that do not normally contain text.",
    "Files with extensions of ARC, BAK, BIN,",
    "COM, EXE, LIB, OBJ, OVL, or SYS are good",
    "examples:  Zk skips these files.  You can",
    "specify other files to be skipped.",
    " ",
    "To add a file extension to the skip list",
    "move the lightbar to 'new' and press",
    "Enter.  To remove a file extension from",
    "the skip list move the lightbar to its",
    "name and press Del.",
    "",
};

// The extension stands on both sides of the '=', as in "ARC=ARC", because these lists are keyed by
// the text before the '=' and a skipped extension has no value of its own. Entering an extension
// that is already there therefore replaces it instead of doubling it.
void InsertExtension(StringList& list, const std::string& extension) {
    const std::string text = extension + "=" + extension;
    ListInsert(list, text.c_str(), static_cast<std::uint16_t>(text.size() + 2));
}

// ---- Query path dictionary ------------------------------------------------------------------

constexpr std::int16_t kMostPaths = kMostQueryPaths;
// Room given to a whole dictionary entry, the "PATH.name=" key and the joined paths together, when
// QueryPathDefinitionSave inserts it.
constexpr std::uint16_t kPathCapacity = 254;
const ListGrid kPathGrid = {&kWideGrid, 14, 30, kNewSlot, 1, 8, kMostPaths};

const char* const kDictionaryLines[] = {
    "Each entry in this dictionary is an",
    "abbreviation for a set of paths to be",
    "searched when performing a query.",
    " ",
    "To add an entry move the lightbar to 'new'",
    "and press Enter.",
    "To edit an entry move the lightbar to its",
    "name and press Enter.",
    "To remove an entry move the lightbar to",
    "its name and press Del.",
    "",
};
const char* const kAskPathName[] = {"Enter a name for this query path.", ""};
// Four lines of text and a blank one come before the numbers, which puts " 1" on row 7 of the
// window that starts at row 1. EditQueryPathDefinition writes the first path on row 7, so a line
// added or taken out above the numbers must be matched there.
const char* const kDefinitionLines[] = {
    "Enter the paths you want to search in the order that you wish them",
    "searched.  You may include filename patterns in paths; for example:",
    "C:\\TEXT\\*.DOC",
    "Press 'End' to save any changes, or 'Esc' to abandon.",
    " ",
    " 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", "10", "11", "12", "13", "14", "15",
    "",
};

// ---- File-type tables -----------------------------------------------------------------------

constexpr std::uint16_t kTabsCapacity = 80;
// Covers key and command together, so a longer extension leaves less room for the command;
// CompileCommandWidth does the sum.
constexpr std::uint16_t kCompileCapacity = 50;
// Drawn from column 32, the field ends at column 72 and stays inside the entry window, whose right
// edge is column 74.
constexpr std::uint16_t kCompileWidth = 41;
// Default has to remain the first slot, since FileTypeGrid recognizes it by selection 0.
const GridFixedSlot kTabsSlots[] = {{"Default", kSlotEmphasis, kSlotField, 7},
                                    {nullptr, kSlotPage, kSlotPage, 0},
                                    {"New", kSlotListRow, kSlotListBar, 3}};
const ListGrid kTabsGrid = {&kNarrowGrid, 16, 29, kTabsSlots, 3, 3, kMostTabs};
const ListGrid kCompileGrid = {&kNarrowGrid, 15, 30, kNewSlot, 1, 3, kMostCompile};

const char* const kTabsLines[] = {
    "Zk classifies files by file name extension.",
    "For example:  *.ASM and *.DOC are different",
    "file types.  You can set tab stops and a",
    "right margin for each file type that you",
    "use.",
    " ",
    "To enter settings for a new file type,",
    "move the lightbar to 'new' and press Enter.",
    "To inspect or modify a setting, move the",
    "lightbar to an extension and press Enter.",
    "To enter default settings for general use,",
    "select 'default' and press Enter.",
    "",
};
const char* const kCompileLines[] = {
    "Zk classifies files by file name exten-",
    "sion.  For example:  *.ASM and *.C are",
    "different file types.  You can specify",
    "compile commands for each file type that",
    "you use.",
    " ",
    "To enter a compile command for a new file",
    "type, move the lightbar to 'new' and",
    "press Enter.",
    "To inspect or modify a command, move the",
    "lightbar to an extension and press Enter.",
    "",
};
const char* const kTabsEntryLines[] = {
    " ",
    "If you want a right margin, enter a column",
    "number for the right margin.",
    " ",
    "Right margin:",
    " ",
    "Enter the column numbers where you want",
    "tab stops.  The width of the last tab is",
    "used to calulate tabs for the rest of the",
    "line.  Example: 9,17 the width of the last",
    "tab (8) means that there will also be tabs",
    "at 25,33,41 etc.",
    " ",
    "Tab stops:",
    "",
};
const char* const kCompileEntryLines[] = {
    " ",
    "Enter a compile command line using the",
    "'%' character in place of the file name.",
    " ",
    "Compile command:",
    "",
};

// A file-type page's grid, the table it shows, the prefix of the table's keys, and the editor
// of one entry (told when the table holds as many entries as the grid shows).
struct FileTypeTable {
    const ListGrid* grid;
    ListKind kind;
    const char* keyPrefix;
    // A full table turns away only an extension it does not hold yet; the entries it has can still
    // be edited. The editor makes that check because it is the one that looks the extension up.
    void (*edit)(const std::string& extension, bool full);
};
const FileTypeTable kTabsTable = {&kTabsGrid, kListTabs, "TAB.", EditTabsAndMargin};
const FileTypeTable kCompileTable = {&kCompileGrid, kListCompile, "COMP.", EditCompileCommand};

// What the user picked in a file-type grid: "*" for Default, or the extension.
struct FileTypePick {
    std::string extension;
    bool remove = false;
};

// Runs the grid until a slot is picked; false when it was left with any other key. An
// extension of the table is picked by its name as stored; a new one is upper-cased.
bool FileTypeGrid(const Page& page, const FileTypeTable& types, std::int16_t* selection,
                  FileTypePick* pick) {
    // Kept as a reference, not a copy, because the test for Default below compares its address
    // with that of kTabsGrid.
    const ListGrid& grid = *types.grid;
    const StringList& table = SettingsList(types.kind);
    for (;;) {
        DrawPageWindow(page, kGridFooter);
        GridDraw(grid, Names(table, '.', 3), selection);
        ScrShow();
        const KeyCode key = KeyGet(kIoWait);
        if (GridMove(grid, key, selection, ListCount(table))) continue;
        // Negative on a fixed slot such as New or Default, which has no entry behind it.
        const std::int16_t index = GridName(grid, *selection);
        const bool onDefault = &grid == &kTabsGrid && *selection == 0;
        if (key == kKeyEnter) {
            // The caller hands in the same pick each time round, so a removal made earlier would
            // otherwise still be set here.
            pick->remove = false;
            if (index >= 0) {
                // The grid shows three characters, but the pick carries the whole name; with the
                // cut one, a longer extension would not lead back to its entry.
                pick->extension = EntryName(ListAt(table, static_cast<std::uint16_t>(index)));
                return true;
            }
            if (onDefault) {
                pick->extension = "*";
                return true;
            }
            std::string typed;
            // When AskName returns false nothing is picked, and the loop draws the grid again.
            if (AskName(kAskExtension, 3, &typed)) {
                pick->extension = UpperCase(typed);
                return true;
            }
        } else if (key == kKeyDel) {
            // Del on a fixed slot does nothing, and the page stays.
            if (index >= 0) {
                pick->extension = EntryName(ListAt(table, static_cast<std::uint16_t>(index)));
                pick->remove = true;
                return true;
            }
        } else {
            return false;
        }
    }
}

// ---- Skip list ------------------------------------------------------------------------------

KeyCode EditSkipList(const Page& page) {
    // All changes go to this copy. Esc returns without storing it, and a key that has no use here
    // just redraws the page.
    WorkingList skipped;
    SkipListLoad(skipped.list);
    std::int16_t selection = 0;
    bool changed = false;
    for (;;) {
        DrawPageWindow(page, " \x18 \x19 \x1B \x1A Enter Del Esc ");
        // The 0 stands where the other pages pass '.', because these texts have no prefix before
        // the name.
        GridDraw(kSkipGrid, Names(skipped.list, 0, 3), &selection);
        ScrShow();
        const KeyCode key = KeyGet(kIoWait);
        const std::int16_t count = ListCount(skipped.list);
        if (GridMove(kSkipGrid, key, &selection, count)) continue;
        const std::int16_t index = GridName(kSkipGrid, selection);
        if (key == kKeyEnter && index < 0) {
            std::string typed;
            if (count >= kMostSkipped) {
                Beep();
            } else {
                // A refused extension beeps and asks again; the loop ends once one is added or
                // AskName returns false.
                while (AskName(kAskExtension, 3, &typed)) {
                    if (!SkipExtensionAllowed(typed)) {
                        Beep();  // it would read back as two extensions
                        continue;
                    }
                    SkipListAdd(skipped.list, typed);
                    changed = true;
                    break;
                }
            }
        } else if (key == kKeyDel && index >= 0) {
            ListRemove(skipped.list, ListAt(skipped.list, static_cast<std::uint16_t>(index)));
            changed = true;
        } else if (key == kKeyPgUp || key == kKeyPgDn) {
            // A line of more extensions than the page shows stays as it was loaded until the
            // page changes it; the others are written back sorted, as the page shows them.
            if (!changed && count > kMostSkipped) return key;
            if (SkipListStore(skipped.list) != 0) Beep();  // longer than a line
            return key;
        } else if (key == kKeyEsc) {
            return key;
        }
    }
}

}  // namespace

// A comma would split the extension in two at the next load: "A,B" stored as "SKIP=A,B" comes back
// as A and B. An '=' would end the key too early in the "ext=ext" text that InsertExtension
// builds.
bool SkipExtensionAllowed(const std::string& extension) {
    return extension.find_first_of("=, ") == std::string::npos;
}

namespace {

// ---- Query path dictionary ------------------------------------------------------------------

KeyCode EditQueryPathDictionary(const Page& page) {
    // This is the settings list itself, not a copy, so leaving with Esc does not bring back an
    // entry removed with Del.
    StringList& dictionary = SettingsList(kListPaths);
    std::int16_t selection = 0;
    for (;;) {
        DrawPageWindow(page, kGridFooter);
        GridDraw(kPathGrid, Names(dictionary, '.', 8), &selection);
        ScrShow();
        const KeyCode key = KeyGet(kIoWait);
        const std::int16_t count = ListCount(dictionary);
        if (GridMove(kPathGrid, key, &selection, count)) continue;
        const std::int16_t index = GridName(kPathGrid, selection);
        if (key == kKeyEsc || key == kKeyPgUp || key == kKeyPgDn) {
            EndPage(page);
            return key;
        }
        if (key == kKeyEnter && index >= 0) {
            // The definition editor takes its argument by value, so it works on its own copy of
            // the text even when saving replaces this entry in the dictionary.
            EditQueryPathDefinition(ListAt(dictionary, static_cast<std::uint16_t>(index)));
        } else if (key == kKeyEnter) {
            std::string typed;
            // Checked before a name is asked for, so a full dictionary refuses New even for a name
            // it already holds. The file-type pages differ: they look the name up first.
            if (count >= kMostPaths) {
                Beep();
            } else if (AskName(kAskPathName, 8, &typed)) {
                const std::string entry = UpperCase("PATH." + typed + "=");
                const char* existing = ListFind(dictionary, entry.c_str());
                // Typing a name that is already in the dictionary opens its present paths; passing
                // the bare key would start from an empty definition and replace them on End.
                EditQueryPathDefinition(existing ? existing : entry);
            }
        } else if (key == kKeyDel && index >= 0) {
            ListRemove(dictionary, ListAt(dictionary, static_cast<std::uint16_t>(index)));
        }
    }
}

// ---- File-type tables -----------------------------------------------------------------------

KeyCode EditFileTypeTable(const Page& page, const FileTypeTable& types) {
    // Kept outside the loop so that the grid comes back to the same slot after an entry is edited
    // or removed.
    std::int16_t selection = 0;
    FileTypePick pick;
    while (FileTypeGrid(page, types, &selection, &pick)) {
        StringList& table = SettingsList(types.kind);
        // The entry is found again by rebuilding its key, for example "TAB." and "ASM". The
        // fullness is worked out afresh for each pick, since earlier picks may have added or
        // removed entries.
        if (pick.remove) ListRemove(table, (types.keyPrefix + pick.extension).c_str());
        else types.edit(pick.extension, ListCount(table) >= types.grid->most);
    }
    EndPage(page);
    // FileTypeGrid only tells whether something was picked, so the key that left the grid has to
    // come from LastKey, which must still hold it after EndPage.
    return LastKey;
}

KeyCode EditTabsTable(const Page& page) { return EditFileTypeTable(page, kTabsTable); }
KeyCode EditCompileTable(const Page& page) { return EditFileTypeTable(page, kCompileTable); }

}  // namespace

const Page PageSkipList = CustomPage(" skip list ", EditSkipList).Help(kSkipLines);

// Cuts the value at commas and passes over empty pieces: "ARC,,BAK" gives ARC and BAK. Pieces keep
// the spelling they have in the settings. The list is not cleared first, so the caller must hand
// in an empty one.
void SkipListLoad(StringList& working) {
    if (const char* value = SettingsValue(kFixedSkip)) {
        for (const char* p = value; *p;) {
            std::size_t length = std::strcspn(p, ",");
            if (length > 0) InsertExtension(working, std::string(p, length));
            p += length;
            // The last piece ends at the terminator, not at a comma, and stepping over that would
            // read beyond the string.
            if (*p == ',') ++p;
        }
    }
}

void SkipListAdd(StringList& working, const std::string& typed) {
    InsertExtension(working, UpperCase(typed));
}

// Writes the names in list order as one line, for example "SKIP=ARC,BAK". A list with no entries
// passes an empty line, without "SKIP=". The result is that of SettingsSetLine; EditSkipList takes
// anything but 0 as a failure to store.
std::uint16_t SkipListStore(const StringList& working) {
    std::string line;
    for (const StringListEntry* entry = working.first; entry; entry = entry->next) {
        line += line.empty() ? "SKIP=" : ",";
        line += GridNameOf(entry->text, 0, '\0', kSettingsLineMax);
    }
    return SettingsSetLine(kFixedSkip, line.c_str());
}

// Splits a tabs-and-margins value into its stops and margin texts.
void SplitTabs(const std::string& value, std::string* stops, std::string* margin) {
    // The margin follows the first capital 'R': "9,17,R70" gives the stops "9,17," and the margin
    // "70". The comma before the 'R' stays with the stops, and JoinTabs allows for it.
    std::size_t r = value.find('R');
    if (r == std::string::npos) {
        *stops = value;
        *margin = "0";
    } else {
        *stops = value.substr(0, r);
        *margin = value.substr(r + 1);
    }
    // These are the forms JoinTabs writes when there are no stops: ",R70" with a margin and "0"
    // without. Both come back as an empty field.
    if (*stops == "," || *stops == "0") stops->clear();
}

// Builds the value that SplitTabs takes apart. Stops "9,17" with margin "70" give "9,17,R70", and
// no stops with that margin give ",R70". A margin of 0 is left out, so "9,17" stays as it is, and
// with no stops either the value is "0".
std::string JoinTabs(std::string stops, const std::string& margin) {
    long number = ParseLeadingNumber(margin.c_str());
    if (number != 0) {
        if (stops.empty() || stops.back() != ',') stops += ',';
        return stops + "R" + std::to_string(number);
    }
    return stops.empty() ? "0" : stops;
}


const Page PageQueryPathDictionary = CustomPage(" query path dictionary ", EditQueryPathDictionary)
                                         .Help(kDictionaryLines).Bottom(20).RedrawsMenu();
const Page PageTabsAndMargins = CustomPage(" tabs & margin ", EditTabsTable)
                                    .Help(kTabsLines).Window(2, 29, 21, 75).RedrawsMenu();
const Page PageCompileCommands = CustomPage(" compilers ", EditCompileTable)
                                     .Help(kCompileLines).Bottom(20);

// Each path is held as a five-character key followed by its text, which is why the code skips 5 to
// reach the path. Every pass draws the whole list, edits the current row and puts the result back
// into the list. The dictionary is touched only after End.
void EditQueryPathDefinition(std::string entry) {
    WorkingList paths;
    SplitToList(paths.list, entry.c_str(), ';', kPathWidth, 70);
    const std::string title = " query path definition for: " + EntryName(entry.c_str()) + " ";
    std::int16_t current = 0;
    int added = 0;
    for (;;) {
        // The row may lie below the last path, where a new one can be typed. Paths are drawn
        // without gaps, so one typed further down appears directly among the others on the next
        // pass.
        if (current < 0) current = 0;
        if (current > kPathLines - 1) current = kPathLines - 1;
        DrawWindow(1, 4, 22, 74, SetupAttrs.slot[kSlotPage], kDefinitionLines, title.c_str(), 0,
                   kEntryFooter);
        // Counts what the other paths take up in the joined entry, with one more each for the ';'
        // between them: others of 10 and 20 characters make 32.
        std::size_t others = 0;
        std::uint16_t line = 0;
        const char* currentText = nullptr;
        for (const StringListEntry* path = paths.list.first; path; path = path->next, ++line) {
            const char* text = path->text + 5;
            if (line < kPathLines) {
                ScrWriteCharsAttr(text, static_cast<std::uint16_t>(std::strlen(text)),
                                  static_cast<std::uint16_t>(7 + line), 9, &SetupAttrs.slot[kSlotEmphasis], 0);
            }
            if (line == current) currentText = path->text;
            else others += std::strlen(text) + 1;
        }
        // Copied out because currentText points into the list, and the removal or insertion below
        // may do away with that entry.
        const std::string key = currentText ? std::string(currentText, 5) : std::string();
        std::snprintf(EditBuffer, sizeof EditBuffer, "%s", currentText ? currentText + 5 : "");
        // Tells a path that was just cleared from a row that was blank already, where the arrow
        // keys must still move.
        const bool heldText = EditBuffer[0] != '\0';
        const auto row = static_cast<std::uint16_t>(7 + current);
        ScrFillAttr(&SetupAttrs.slot[kSlotField], kPathWidth, row, 9, 0);
        EditLine(row, 9, kPathWidth, kEntryExitKeys, 5, nullptr);
        KeyCode ended = LastKey;
        if (ended != kKeyEsc) {
            const std::size_t length = std::strlen(EditBuffer);
            if (length == 0) {
                if (currentText) {
                    ListRemove(paths.list, key.c_str());
                    // The lines below moved up: a move stays on this row.
                    if (heldText && (ended == kKeyEnter || ended == kKeyDown || ended == kKeyUp)) {
                        // 0 matches none of the branches below, so the row is drawn again without
                        // a move. End is not caught here and still saves.
                        ended = 0;
                    }
                }
            } else if (length + others < kPathsTotal) {
                std::string text = key;
                if (text.empty()) {
                    char numbered[8];
                    // The remainder keeps the number at two digits, so that the key is five
                    // characters long, as in "JD01=". The rest of the function depends on that
                    // length.
                    std::snprintf(numbered, sizeof numbered, "JD%02d=", ++added % 100);
                    text = numbered;
                }
                // A changed path goes in under its old key and so keeps its place in the search
                // order.
                ListInsert(paths.list, (text + EditBuffer).c_str(), 70);
            } else {
                static const char kTooLong[] =
                    "too many characters, exceeds the maximum query path size";
                ScrWriteChars(kTooLong, sizeof kTooLong - 1, row, 9, 0);
                // Nothing was put into the list, so the next draw shows the row's former text. The
                // message has to be shown before the pause, or it would not be seen while the
                // program waits.
                ScrShow();
                Beep();
                DosSleep(Setup().messagePauseMs);
            }
        }
        if (ended == kKeyEnter || ended == kKeyDown) {
            ++current;
        } else if (ended == kKeyUp) {
            --current;
        } else if (ended == kKeyEsc) {
            RedrawMenu();
            return;
        } else if (ended == kKeyEnd) {
            break;
        }
    }
    QueryPathDefinitionSave(entry, paths.list);
    RedrawMenu();
}

// Takes the entry by value because JoinFromList refills it with the joined paths before it is
// inserted. A definition left without paths is removed from the dictionary, so clearing every row
// and pressing End deletes the name.
void QueryPathDefinitionSave(std::string entry, StringList& paths) {
    StringList& dictionary = SettingsList(kListPaths);
    if (JoinFromList(paths, entry, ';') > 0) ListInsert(dictionary, entry.c_str(), kPathCapacity);
    else ListRemove(dictionary, entry.c_str());
}

void EditTabsAndMargin(const std::string& extension, bool full) {
    static const KeyCode exitKeys[] = {kKeyEnter, kKeyEsc, kKeyUp, kKeyDown, kKeyEnd};
    StringList& table = SettingsList(kListTabs);
    const bool isDefault = extension == "*";
    const std::string key = "TAB." + extension + "=";
    std::string title = " tabs & margins for: ";
    const char* value = nullptr;
    if (isDefault) {
        title += "default ";
        value = SettingsValue(kFixedTab);
        // An empty default counts as none, so the editor opens with "9,17" as it does for a new
        // file type.
        if (value && !*value) value = nullptr;
    } else {
        title += "." + extension + " ";
        const char* stored = ListFind(table, key.c_str());
        if (!stored && full) {
            Beep();
            return;
        }
        // The key looked for ends in '=', so a text that was found has one and strchr does not
        // return null.
        if (stored) value = std::strchr(stored, '=') + 1;
    }
    std::string stops, margin;
    // The suggested stops count as the user's own: pressing End on a new file type without typing
    // stores "9,17".
    SplitTabs(value ? value : "9,17", &stops, &margin);
    bool onMargin = true;
    KeyCode ended;
    for (;;) {
        DrawWindow(2, 29, 21, 75, SetupAttrs.slot[kSlotPage], kTabsEntryLines, title.c_str(), 0,
                   kEntryFooter);
        ScrWriteCharsAttr(margin.data(), static_cast<std::uint16_t>(margin.size()), 7, 45,
                          &SetupAttrs.slot[kSlotEmphasis], 0);
        ScrWriteCharsAttr(stops.data(), static_cast<std::uint16_t>(stops.size()), 17, 31,
                          &SetupAttrs.slot[kSlotEmphasis], 0);
        std::string& field = onMargin ? margin : stops;
        // The rows follow kTabsEntryLines: with the window's top on row 2, "Right margin:" falls
        // on row 7 and shares it with its field, while "Tab stops:" falls on row 16 with its field
        // below. Adding or removing text lines means changing these numbers.
        const std::uint16_t row = onMargin ? 7 : 17;
        const std::uint16_t col = onMargin ? 45 : 31;
        const std::uint16_t width = onMargin ? 3 : 43;
        std::snprintf(EditBuffer, sizeof EditBuffer, "%s", field.c_str());
        ScrFillAttr(&SetupAttrs.slot[kSlotField], width, row, col, 0);
        EditLine(row, col, width, exitKeys, 5, nullptr);
        ended = LastKey;
        // The text goes back into its own string before the fields swap, since both are edited in
        // the one EditBuffer.
        if (ended != kKeyEsc) field = EditBuffer;
        if (ended == kKeyEnter || ended == kKeyUp || ended == kKeyDown) onMargin = !onMargin;
        else break;
    }
    // Enter only moves between the two fields here, so End is the one key that stores; the other
    // way out of the loop is Esc.
    if (ended != kKeyEnd) return;
    TabsStore(extension, JoinTabs(stops, margin));
}

// The default has a fixed setting of its own, which takes the bare value; an extension's entry
// goes into the table with its key, as in "TAB.ASM=9,17".
void TabsStore(const std::string& extension, const std::string& value) {
    if (extension == "*") SettingsSetValue(kFixedTab, value.c_str());
    else ListInsert(SettingsList(kListTabs), ("TAB." + extension + "=" + value).c_str(), kTabsCapacity);
}

// One of the 50 characters is held back and the key is taken off the rest. For C, "COMP.C=" is 7
// long and leaves 42, cut to the field's 41; for ASM the key is 9 long and leaves 40. The
// comparison comes before the subtraction because these numbers are unsigned: a key too long for
// the line must give 0, not a huge width.
std::uint16_t CompileCommandWidth(const std::string& extension) {
    const std::size_t key = std::strlen("COMP.") + extension.size() + 1;
    const std::size_t room = key < kCompileCapacity - 1 ? kCompileCapacity - 1 - key : 0;
    return static_cast<std::uint16_t>(room < kCompileWidth ? room : kCompileWidth);
}

void EditCompileCommand(const std::string& extension, bool full) {
    StringList& table = SettingsList(kListCompile);
    const std::string key = "COMP." + extension + "=";
    const char* stored = ListFind(table, key.c_str());
    if (!stored && full) {
        Beep();
        return;
    }
    const std::string title = " compiler statement: ." + extension + " ";
    DrawWindow(2, 30, 20, 74, SetupAttrs.slot[kSlotPage], kCompileEntryLines, title.c_str(), 0,
               kEntryFooter);
    const char* command = stored ? std::strchr(stored, '=') + 1 : "";
    std::snprintf(EditBuffer, sizeof EditBuffer, "%s", command);
    ScrWriteCharsAttr(command, static_cast<std::uint16_t>(std::strlen(command)), 9, 32,
                      &SetupAttrs.slot[kSlotEmphasis], 0);
    // The field takes what the stored line can hold beside its key, so that what it shows
    // is what is stored.
    const std::uint16_t width = CompileCommandWidth(extension);
    ScrFillAttr(&SetupAttrs.slot[kSlotField], width, 9, 32, 0);
    EditLine(9, 32, width, kEntryExitKeys, 5, nullptr);
    // With a single field there is nowhere to move to, so Enter stores just as End does, while Up,
    // Down and Esc leave the stored command as it was.
    if (LastKey == kKeyEnter || LastKey == kKeyEnd) CompileStore(extension, EditBuffer);
}

void CompileStore(const std::string& extension, const char* command) {
    ListInsert(SettingsList(kListCompile), ("COMP." + extension + "=" + command).c_str(),
               kCompileCapacity);
}

}  // namespace zk
