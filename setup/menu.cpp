// setup's main menu, its page sequences and the exit question.
#include "setup/menu.h"

#include <cstring>

#include "platform/console.h"
#include "setup/colours.h"
#include "setup/lists.h"
#include "setup/macrosets.h"
#include "setup/pages.h"
#include "setup/settings.h"
#include "setup/setup.h"
#include "toolkit/toolkit.h"

namespace zk {

// Draws setup's main menu and drives the user through the setting pages. MainMenu loops: MenuBar
// returns an entry, kMenuEntries gives its pages, PageSequence runs them, and LastKey decides
// where the bar stands next. Setup().menuIndex keeps the current entry so that DrawMainMenu and
// RedrawMenu can mark it after a page or editor has covered the screen. The code uses two
// numberings: positions 0 to 14 count the separator's row, entry indices 0 to 13 do not.
const char kSetupTitle[] = " Setup 2.0   -   the settings of the Zk text editor  ";
static_assert(sizeof kSetupTitle - 1 == kSetupTitleLength, "the title is 53 characters");

namespace {

// Save settings is position 14 but index 13, and 13 as a position is the separator. Up to 12 both
// numberings agree, so only the end of the menu needs converting.
constexpr std::int16_t kSavePosition = 14;
constexpr std::int16_t kSeparatorPosition = 13;
constexpr std::int16_t kSaveIndex = 13;
constexpr std::uint16_t kMenuFirstRow = 3;
constexpr std::uint16_t kMenuColumn = 6;
constexpr std::uint16_t kBarWidth = 17;
constexpr std::uint16_t kMessageRow = 22;

// The order has to match kMenuEntries, which is looked up with the same number. The " " holds the
// row that the separator is drawn over.
const char* const kMenuLabels[] = {
    "Keyboard",   "Display",      "Printer",   "Auto-Indent", "Tabs & margins",
    "Query",      "Search",       "Macro sets", "Compilers",  "Memory usage",
    "Auto-save",  "Backup files", "Temp Directory", " ",      "Save settings",
    "",
};
// 21 characters written from column 4 reach column 24, so the line also replaces the box's border
// cells on both sides.
const char kSeparator[] =
    "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4";
static_assert(sizeof kSeparator - 1 == 21, "the separator spans the menu box");
const char kMenuFooter[] = " \x18 \x19 Enter Esc ";

// The pages behind each menu entry, in order. Pages that later work adds have their places
// marked where they belong.
const Page* const kKeyboardPages[] = {
    &PageInsertTypeoverMode,
    &PageStandardKeyboard,
    &PageKeyboardMap,
};
const Page* const kDisplayPages[] = {
    &PageCursorShape,
    &PageVideoZoom,
    &PageWindowColours,
    &PageShowChangeLines,
    &PageAutoPrompt,
};
const Page* const kPrinterPages[] = {&PagePrinterOptions};
const Page* const kAutoIndentPages[] = {&PageAutoIndent};
const Page* const kTabsPages[] = {
    &PageTabsAndMargins,
    &PageTabCharacterProcessing,
    &PageTabKeyAction,
    &PageShowHideMargin,
};
const Page* const kQueryPages[] = {
    &PageQueryMethod,
    &PageIgnoreCaseQuery,
    &PageQueryMarks,
    &PageMaximumQueryLength,
    &PageQueryPath,
    &PageQueryPathDictionary,
    &PageQueryPatterns,
    &PageSkipList,
    &PageWordProcessorFiles,
};
const Page* const kSearchPages[] = {&PageIgnoreCaseSearch, &PageRegularExpressionSearch};
const Page* const kMacroPages[] = {
    &PageMacroSets,
    &PageDefaultMacroSet,
    &PageMacroDirectory,
};
const Page* const kCompilerPages[] = {&PageCompileCommands};
const Page* const kMemoryPages[] = {&PageClipboardSize, &PageCacheSize, &PageChangeBufferSize};
const Page* const kAutoSavePages[] = {&PageAutoSave, &PageRestoreDirectory,
                                      &PageRestoreLastSession};
const Page* const kBackupPages[] = {&PageBackupFiles, &PageBackupDirectory};
const Page* const kTempPages[] = {&PageTempDirectory};

struct MenuEntry {
    const Page* const* pages;
    std::int16_t count;
};
// N is deduced from the array itself, so a page added to a list is counted without further change.
template <std::size_t N>
constexpr MenuEntry Entry(const Page* const (&pages)[N]) {
    return MenuEntry{pages, static_cast<std::int16_t>(N)};
}
// Has a row for each entry except Save settings, whose index 13 is the array's size. MainMenu has
// to handle that index before it looks here.
const MenuEntry kMenuEntries[kSaveIndex] = {
    Entry(kKeyboardPages), Entry(kDisplayPages), Entry(kPrinterPages), Entry(kAutoIndentPages),
    Entry(kTabsPages),     Entry(kQueryPages),   Entry(kSearchPages),  Entry(kMacroPages),
    Entry(kCompilerPages), Entry(kMemoryPages),  Entry(kAutoSavePages), Entry(kBackupPages),
    Entry(kTempPages),
};

std::uint16_t PositionRow(std::int16_t position) {
    // Position 13 gives row 16, the row where DrawMainMenu writes the separator, and position 14
    // gives row 17.
    return static_cast<std::uint16_t>(kMenuFirstRow + position);
}

}  // namespace

std::int16_t MenuEntryPages(std::int16_t entry, const Page* const** pages) {
    // For an entry out of range the count is 0 and *pages is left as it was, so callers must look
    // at the count first.
    if (entry < 0 || entry >= kSaveIndex) return 0;
    *pages = kMenuEntries[entry].pages;
    return kMenuEntries[entry].count;
}

void WriteMessage(const char* text) {
    auto length = static_cast<std::uint16_t>(std::strlen(text));
    ScrWriteChars(text, length, kMessageRow, 2, 0);
    // Blanks a single cell; the rest of a longer earlier message stays on the row.
    ScrFillChar(reinterpret_cast<const char*>(&SetupAttrs.blank), 1, kMessageRow,
                static_cast<std::uint16_t>(2 + length), 0);
}

void ClearScreen() {
    const std::uint8_t blank[2] = {' ', 0x07};
    // The count of 0xFFFF lines is far more than the 25 rows, so the old contents scroll out and
    // blanks fill the whole area.
    ScrScrollUp(0, 0, 24, 79, 0xFFFF, blank, 0);
}

void DrawTitleBar() {
    DrawWindow(0, 0, 23, 79, SetupAttrs.slot[kSlotMainScreen], nullptr, nullptr, 0, nullptr);
    ScrWriteCharsAttr(kSetupTitle, kSetupTitleLength, 0, 14, &SetupAttrs.slot[kSlotTitle], 0);
}

void DrawMainMenu(std::uint16_t footer) {
    DrawWindow(2, 4, 18, 24, SetupAttrs.slot[kSlotMenuBox], kMenuLabels, nullptr, 0,
               footer ? kMenuFooter : nullptr);
    // Written after the box, since it replaces part of the border that DrawWindow has just drawn.
    ScrWriteChars(kSeparator, sizeof kSeparator - 1, 16, 4, 0);
    std::int16_t index = Setup().menuIndex;
    if (footer == 0 && index >= 0) {
        // Converts the stored index to a position: 13, Save settings, becomes 14, and the others
        // stay the same.
        std::int16_t position = index == kSaveIndex ? kSavePosition : index;
        ScrFillAttr(&SetupAttrs.slot[kSlotMenuBar], kBarWidth, PositionRow(position), kMenuColumn, 0);
    }
}

void RedrawMenu() {
    // The title frame comes first because it covers the whole screen and would wipe out the menu.
    DrawTitleBar();
    DrawMainMenu(0);
}

KeyCode PageSequence(const Page* const* pages, std::int16_t first, std::int16_t count) {
    // Coming in with PgUp starts at the last page, so that paging back from the next menu entry
    // continues in reverse order.
    std::int16_t i = LastKey == kKeyPgUp ? static_cast<std::int16_t>(count - 1) : first;
    KeyCode result = LastKey;
    while (i >= first && i <= count - 1) {
        const Page& page = *pages[i];
        if (page.Skipped()) {
            // Passed over with LastKey as it is: back when the user was going back, on
            // otherwise (also when the sequence was entered on it with another key).
            result = LastKey;
            if (LastKey == kKeyPgUp) --i;
            else ++i;
            continue;
        }
        result = page();
        if (result == kKeyEsc) return result;
        // Any other key leaves i unchanged and the same page runs again. Going below first or past
        // the last page ends the loop.
        if (result == kKeyPgUp) --i;
        else if (result == kKeyPgDn) ++i;
    }
    return result;
}

std::int16_t MenuBar(std::int16_t position) {
    std::int16_t previous = position;
    for (;;) {
        // The old row is cleared before the new one is painted. On the first pass and at the ends
        // of the menu both are the same row, and the reverse order would wipe out the bar.
        ScrFillAttr(&SetupAttrs.slot[kSlotMenuEntry], kBarWidth, PositionRow(previous), kMenuColumn, 0);
        ScrFillAttr(&SetupAttrs.slot[kSlotMenuBar], kBarWidth, PositionRow(position), kMenuColumn, 0);
        previous = position;
        ScrShow();
        KeyCode key = KeyGet(kIoWait);
        // -2 stands for nothing chosen yet, since -1 already reports Esc and 0 is the first entry.
        std::int16_t chosen = -2;
        if (key == kKeyUp || key == kKeyLeft) {
            if (position > 0) --position;
            // Steps over the separator: Up from 14 reaches 13 and goes on to 12. Down from 12 goes
            // to 14 in the same way.
            if (position == kSeparatorPosition) --position;
        } else if (key == kKeyDown || key == kKeyRight) {
            if (position < kSavePosition) ++position;
            if (position == kSeparatorPosition) ++position;
        } else if (key == kKeyEnter || key == kKeyPgDn) {
            chosen = position;
        } else if (key == kKeyPgUp) {
            if (position == 0) {
                chosen = 0;
                LastKey = kKeyPgDn;  // the first entry's pages start at their first page
            } else {
                // PgUp opens the entry before the bar, and with LastKey still PgUp its pages start
                // at the last one. From Save settings this gives 13, which the conversion below
                // turns into 12, Temp Directory.
                chosen = static_cast<std::int16_t>(position - 1);
            }
        } else if (key == kKeyEsc) {
            chosen = -1;
        }
        if (chosen != -2) {
            ScrFillAttr(&SetupAttrs.slot[kSlotMenuEntry], kBarWidth, PositionRow(previous), kMenuColumn, 0);
            ScrShow();
            if (chosen >= kSeparatorPosition) --chosen;  // 13 and 14 report as 12 and 13
            return chosen;
        }
    }
}

std::int16_t MainMenu(std::int16_t position) {
    SetupState& state = Setup();
    for (;;) {
        CursorHide();
        DrawTitleBar();
        DrawMainMenu(1);
        // Stored before DrawMainMenu(0), which reads it to mark the chosen entry while the pages
        // are shown.
        state.menuIndex = MenuBar(position);
        DrawMainMenu(0);
        ScrShow();
        CursorShow();
        std::int16_t index = state.menuIndex;
        if (index < 0 || index > kSaveIndex) return -1;
        if (index == kSaveIndex) return 0;
        state.visited = 1;
        const MenuEntry& entry = kMenuEntries[index];
        if (entry.count > 0) PageSequence(entry.pages, 0, entry.count);
        // PgUp out of the pages leaves the bar on the same entry, so another PgUp opens the one
        // before. Any other ending, Esc included, moves it on by one; after index 12 it skips the
        // separator to 14.
        if (LastKey == kKeyPgUp) position = index;
        else position = index == kSaveIndex - 1 ? kSavePosition : static_cast<std::int16_t>(index + 1);
    }
}

std::int16_t ExitQuestion() {
    ChoiceOnScreen(1);
    WriteMessage("Z.ENV file not written: update?");
    std::uint16_t choice = ChooseTwo(kMessageRow, 31, "Yes", "No", 1);
    ScrFillChar(reinterpret_cast<const char*>(&SetupAttrs.blank), 42, kMessageRow, 2, 0);
    ScrShow();
    ChoiceOnScreen(0);
    // Esc is tested first, because the value of choice alone does not tell it from an answer.
    if (LastKey == kKeyEsc) return -1;
    return choice == 0 ? 1 : 0;
}

}  // namespace zk
