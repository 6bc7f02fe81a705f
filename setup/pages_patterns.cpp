// The query pattern dictionary: a small page that explains it, and the full-screen table of
// names and patterns that edits a working copy (End keeps it, Esc drops it).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "setup/listgrid.h"
#include "setup/lists.h"
#include "setup/menu.h"
#include "setup/patterns.h"
#include "setup/settings.h"
#include "setup/stores.h"
#include "toolkit/toolkit.h"

namespace zk {

namespace {

constexpr std::uint16_t kFirstRow = 8;
constexpr std::uint16_t kNameColumn = 2;
constexpr std::uint16_t kPatternColumn = 11;
constexpr std::uint16_t kNameWidth = kPatternNameWidth;
constexpr std::uint8_t kEditRowAttr = 0x70;
// Compared with <= before a new row is opened, so Ins still works with 200 entries and the table
// can reach 201.
constexpr std::int16_t kMostBeforeAdding = 200;

const char* const kPageLines[] = {
    " ",
    "This dictionary contains convenient",
    "abbreviations for query patterns.",
    " ",
    "When you enter an abbreviation into a",
    "query field the definition will be",
    "substituted.",
    " ",
    "Press 'Enter' to edit the dictionary.",
    "",
};
const char* const kEditorLines[] = {
    " ",
    "To edit an entry select it with the light-bar and begin editing.",
    "To remove an entry select it and delete its name or pattern.",
    "To add a new entry to the dictionary press the 'Ins' key. ",
    "The characters '=|&\x0F' may not be used in a name.",
    "Press 'End' to save your changes, or 'Esc' to abandon them. ",
    "",
};

// The name and the pattern of a QREF. text.
std::string NameOf(const char* text) { return GridNameOf(text, '.', '\0', kSettingsLineMax); }
// Splits at the first equals sign, so a pattern may itself contain one. Text without any gives an
// empty pattern.
std::string PatternOf(const char* text) {
    const char* equals = std::strchr(text, '=');
    return equals ? equals + 1 : "";
}

// Cutting to the column width keeps a long name from running into the pattern, and a long pattern
// from crossing the frame.
void WriteCut(const std::string& text, std::uint16_t width, std::uint16_t row, std::uint16_t col) {
    auto count = static_cast<std::uint16_t>(text.size() < width ? text.size() : width);
    ScrWriteChars(text.data(), count, row, col, 0);
}

}  // namespace

// The entry's text for a name (upper-cased) and a pattern.
std::string PatternRowText(std::string name, const std::string& pattern) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return "QREF." + name + "=" + pattern;
}

bool PatternNameRefused(const std::string& name) {
    return name.find_first_of("=|&\x0F") != std::string::npos;
}

void QueryPatternStore(const std::string& text) {
    ListInsert(SettingsList(kListPatterns), text.c_str(), static_cast<std::uint16_t>(text.size() + 2));
}

namespace {

// A name of nothing but blanks names nothing.
bool Blank(const std::string& name) { return name.find_first_not_of(' ') == std::string::npos; }

// The field's text after an edit. The editor drops trailing blanks; a text that differs from
// what the field held only by them was not changed, and keeps them.
std::string FieldAfterEdit(const std::string& before) {
    std::string kept = before;
    while (kept.size() > 1 && std::strchr(" \t\n\r", kept.back())) kept.pop_back();
    return kept == EditBuffer ? before : std::string(EditBuffer);
}

}  // namespace

// Must run before EditPatternRow, which edits on the row recorded here. It also brings current and
// top back into range, so the caller may step current past either end.
void ShowPatternTable(PatternTable& table) {
    const std::int16_t count = ListCount(table.copy);
    // The upper end is clamped first: an empty table gives -1 here, and the next line turns that
    // into 0.
    if (table.current > count - 1) table.current = static_cast<std::int16_t>(count - 1);
    if (table.current < 0) table.current = 0;
    // Scrolls just far enough to bring the current entry onto the last row, or below onto the
    // first.
    if (table.current >= table.top + kPatternRows) {
        table.top = static_cast<std::int16_t>(table.current - (kPatternRows - 1));
    }
    if (table.current < table.top) table.top = table.current;
    auto markEditRow = [&](std::uint16_t row) {
        const std::uint8_t blank[2] = {' ', kEditRowAttr};
        ScrFillCells(blank, 78, row, 1, 0);
        table.editRow = row;
        VioSetCurPos(row, kNameColumn, 0);
    };
    std::int16_t index = table.top;
    bool blankPending = table.adding;
    for (std::uint16_t r = 0; r < kPatternRows; ++r) {
        const auto row = static_cast<std::uint16_t>(kFirstRow + r);
        if (blankPending && index == table.current) {
            markEditRow(row);  // the new entry's row; the entries from here on come below it
            blankPending = false;
            continue;
        }
        const char* text = ListAt(table.copy, static_cast<std::uint16_t>(index));
        if (!text) break;
        // The bar is painted before the texts are written, because filling the row afterwards
        // would wipe them out.
        if (!table.adding && index == table.current) markEditRow(row);
        WriteCut(NameOf(text), kNameWidth, row, kNameColumn);
        WriteCut(PatternOf(text), kPatternWidth, row, kPatternColumn);
        // The blank row for a new entry skips this step, so the entry at that index is drawn one
        // row further down.
        ++index;
    }
    ScrShow();
}

KeyCode EditPatternRow(PatternTable& table) {
    static const KeyCode nameKeys[] = {kKeyRight, kKeyEnter, kKeyUp, kKeyDown,
                                       kKeyEnd,   kKeyEsc,   kKeyIns, kKeySpace};
    static const KeyCode patternKeys[] = {kKeyLeft, kKeyEnter, kKeyUp, kKeyDown,
                                          kKeyEnd,  kKeyEsc,   kKeyIns};
    const char* stored =
        table.adding ? nullptr : ListAt(table.copy, static_cast<std::uint16_t>(table.current));
    const std::string old = stored ? stored : "";
    const std::string oldName = stored ? NameOf(stored) : "";
    const std::string oldPattern = stored ? PatternOf(stored) : "";
    std::string name = oldName;
    std::string pattern = oldPattern;
    const std::uint16_t row = table.editRow;
    if (stored && Blank(name)) {
        // Nothing names this entry: it is shown as it is and not edited.
        WriteCut(pattern, kPatternWidth, row, kPatternColumn);
        ScrShow();
        return KeyGet(kIoWait);
    }
    // The pattern is shown while the name is edited, and the other way round.
    auto drawOther = [&](bool namePart) {
        const std::string& text = namePart ? pattern : name;
        WriteCut(text, namePart ? kPatternWidth : kNameWidth, row,
                 namePart ? kPatternColumn : kNameColumn);
    };
    // The row as it stands: unchanged (passed over), or the text it would store. A name the
    // user did not touch keeps its spelling; a typed one is upper-cased.
    auto changed = [&] { return table.adding || name != oldName || pattern != oldPattern; };
    auto rowText = [&] { return name == oldName && !table.adding ? "QREF." + name + "=" + pattern
                                                                 : PatternRowText(name, pattern); };
    auto cleared = [&] { return Blank(name) || pattern.empty(); };
    std::int16_t namePosition = 0;
    std::int16_t patternPosition = 0;
    bool onName = true;
    KeyCode ended = 0;
    for (;;) {
        if (onName) {
            drawOther(true);
            std::snprintf(EditBuffer, sizeof EditBuffer, "%s", name.c_str());
            EditLine(row, kNameColumn, kNameWidth, nameKeys, 8, &namePosition);
            ended = LastKey;
            if (ended == kKeyEsc || ended == kKeyIns) return ended;
            name = FieldAfterEdit(oldName);
            if (ended == kKeyRight && namePosition < kNameWidth - 1) {
                ++namePosition;
                continue;
            }
            if (Blank(name)) break;  // a cleared name: the entry goes
            // A name read from the file is checked only once it is changed, so that the
            // user can pass over it.
            if (name != oldName && PatternNameRefused(name)) {
                Beep();
                continue;
            }
            if (ended == kKeyRight || ended == kKeyEnter || ended == kKeySpace) {
                onName = false;
                patternPosition = 0;
                continue;
            }
        } else {
            drawOther(false);
            std::snprintf(EditBuffer, sizeof EditBuffer, "%s", pattern.c_str());
            EditLine(row, kPatternColumn, kPatternWidth, patternKeys, 7, &patternPosition);
            ended = LastKey;
            if (ended == kKeyEsc || ended == kKeyIns) return ended;
            pattern = FieldAfterEdit(oldPattern);
            if (ended == kKeyLeft) {
                if (patternPosition > 0) --patternPosition;
                else onName = true;
                continue;
            }
        }
        if (!changed() || cleared()) break;
        if (PatternNameRefused(name)) {
            Beep();  // a changed entry must have a name without them
            onName = true;
            continue;
        }
        // Another entry of the same name would be replaced: the row stays until it is mended.
        std::int16_t holder = 0;
        if (ListFind(table.copy, rowText().c_str(), &holder) &&
            (table.adding || holder != table.current)) {
            Beep();
            onName = true;
            continue;
        }
        break;
    }
    if (!changed()) return ended;
    if (cleared()) {
        if (!table.adding && stored) ListRemove(table.copy, old.c_str());
        return ended;
    }
    const std::string text = rowText();
    if (text == old) return ended;
    if (!table.adding && stored) ListRemove(table.copy, old.c_str());
    ListInsert(table.copy, text.c_str(), static_cast<std::uint16_t>(text.size() + 2));
    std::int16_t position = 0;
    if (ListFind(table.copy, text.c_str(), &position)) table.current = position;
    return ended;
}

void EditQueryPatterns() {
    PatternTable table;
    // ListCopy takes the destination first: settings into the working copy here, and the other way
    // round when End is pressed.
    ListCopy(table.copy, SettingsList(kListPatterns));
    for (;;) {
        DrawWindow(0, 0, 23, 79, SetupAttrs.slot[kSlotPage], kEditorLines, " query pattern dictionary ",
                   0, " \x18 \x19 \x1B \x1A Ins End Esc ");
        ScrWriteCharsAttr("Name", 4, 7, kNameColumn, &SetupAttrs.slot[kSlotEmphasis], 0);
        ScrWriteCharsAttr("Pattern", 7, 7, kPatternColumn, &SetupAttrs.slot[kSlotEmphasis], 0);
        // An empty table has no entry to edit, so it opens with a blank row for a new one.
        if (ListCount(table.copy) == 0) table.adding = true;
        ShowPatternTable(table);
        const KeyCode key = EditPatternRow(table);
        const bool empty = ListCount(table.copy) == 0;
        if (key == kKeyEsc) return;
        if (key == kKeyEnd) {
            ListCopy(SettingsList(kListPatterns), table.copy);
            return;
        }
        if (key == kKeyUp) {
            // May reach -1, just as Down may step past the last entry; ShowPatternTable clamps it
            // on the next pass.
            --table.current;
            table.adding = empty;
        } else if (key == kKeyIns && ListCount(table.copy) <= kMostBeforeAdding) {
            table.adding = true;
        } else {
            // Enter and Down come here too, and so does Ins on a full table, which beeps and goes
            // back to editing existing entries.
            if (key == kKeyIns) Beep();
            if (key == kKeyDown) ++table.current;
            table.adding = false;
        }
    }
}

namespace {

KeyCode ExplainQueryPatterns(const Page& page) {
    for (;;) {
        DrawPageWindow(page, " PgUp PgDn Enter Esc ");
        VioSetCurPos(11, 70, 0);
        ScrShow();
        const KeyCode key = KeyGet(kIoWait);
        if (key == kKeyPgUp || key == kKeyPgDn || key == kKeyEsc) return key;
        if (key == kKeyEnter) {
            EditQueryPatterns();
            // The pattern editor covers the full screen, so the menu has to be restored before
            // this page is drawn again.
            RedrawMenu();
        }
    }
}

}  // namespace

const Page PageQueryPatterns = CustomPage(" query pattern dictionary ", ExplainQueryPatterns)
                                   .Help(kPageLines);

}  // namespace zk
