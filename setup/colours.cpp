// The window colours page: a list of the editor's seventeen windows, and a preview drawn in
// the colour being tried while the arrow keys step through foregrounds and backgrounds.
#include "setup/colours.h"

#include <cstring>
#include <string>

#include "platform/console.h"
#include "setup/settings.h"
#include "setup/setup.h"
#include "toolkit/toolkit.h"

namespace zk {

namespace {

constexpr std::uint16_t kKeyLength = 7;  // "COLORS="
constexpr std::uint16_t kLeftColumn = 32;
constexpr std::uint16_t kRightColumn = 52;
constexpr std::uint16_t kFirstNameRow = 8;
// The two column heights add up to the seventeen entries of the table: the left column maps to
// indexes 0 to 8 and the right to 9 to 16. A change to either height has to keep that sum.
constexpr std::uint16_t kLeftRows = 9;   // function windows, windows 1 to 8
constexpr std::uint16_t kRightRows = 8;  // windows 9 to 16
constexpr std::uint16_t kBarWidth = 16;
constexpr std::uint16_t kDigitsRow = 13;
constexpr std::uint16_t kDigitsColumn = 54;

// The rows and columns above are tied to this text. The second name starts 20 characters in, as
// column 52 is 20 past column 32, and the longest names fill the 16-cell bar.
const char* const kListLines[] = {
    " ",
    "You may select the screen colors for",
    "any of the windows below.  Use the arrow",
    "keys to select a window and press enter.",
    " ",
    "function windows    window number  9",
    "window number 1     window number 10",
    "window number 2     window number 11",
    "window number 3     window number 12",
    "window number 4     window number 13",
    "window number 5     window number 14",
    "window number 6     window number 15",
    "window number 7     window number 16",
    "window number 8",
    "",
};
const char kListFooter[] = " \x18 \x19 \x1B \x1A PgUp PgDn Enter Esc ";

const char* const kPreviewLines[] = {
    " ",
    "Use the arrow keys to display different",
    "color combinations.",
    " ",
    "Up and Down for foreground colors.",
    "Right and Left for background colors.",
    " ",
    " ",
    " ",
    "            \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
    "            \xB3 Color =      \xB3",
    "            \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
    "",
};
const char kPreviewFooter[] = " \x18 \x19 \x1B \x1A Enter Esc ";

// Foreground and background equal: nothing would be seen. A blink bit makes them differ.
bool Invisible(std::uint8_t attribute) {
    // 0x11 is refused, while 0x99 passes although its halves match, because the blink bit is
    // tested first.
    return (attribute & 0x80) == 0 && (attribute & 0x0F) == (attribute >> 4);
}

// Expects one of the four arrows, since whatever is not Up, Down or Left counts as Right.
// Foregrounds wrap over 0 to 15, backgrounds over 0 to 7. A background of 8 or more read from the
// file can be stepped down to 7 or wrapped to 0, but not reached again by stepping.
std::uint8_t StepOnce(std::uint8_t attribute, KeyCode key) {
    int foreground = attribute & 0x0F;
    int background = attribute >> 4;
    if (key == kKeyUp) foreground = foreground == 0 ? 15 : foreground - 1;
    else if (key == kKeyDown) foreground = foreground == 15 ? 0 : foreground + 1;
    else if (key == kKeyLeft) background = background == 0 ? 7 : background - 1;
    else background = background >= 7 ? 0 : background + 1;
    return static_cast<std::uint8_t>(background << 4 | foreground);
}

// The colour being tried, with the whole window drawn in it, until a key other than an arrow.
void EditOneColour(std::uint16_t index) {
    std::uint8_t* table = Setup().windowColours.data();
    CursorHide();
    // Steps change this copy alone, so Esc can leave the table entry as it was.
    std::uint8_t working = table[index];
    KeyCode key;
    do {
        char digits[2];
        FormatHex(working, 2, digits, '0');
        // The window draws over its cells only with an attribute other than 0, so the box is
        // cleared here: 0x00 (black on black, read from the file) is tried in it like any
        // other colour.
        const std::uint8_t blank[2] = {' ', working};
        ScrScrollUp(2, 30, 19, 74, 0xFFFF, blank, 0);
        DrawWindow(2, 30, 19, 74, working, kPreviewLines, " screen colors ", 0, kPreviewFooter);
        // Written after the window, which would otherwise draw over the digits.
        ScrWriteChars(digits, 2, kDigitsRow, kDigitsColumn, 0);
        ScrShow();
        key = ColourStep(&working);
    } while (key == 0);
    if (key == kKeyEnter || key == kKeyPgUp || key == kKeyPgDn) table[index] = working;
    CursorShow();
}

void DrawList(const Page& page) { DrawPageWindow(page, kListFooter); }

}  // namespace

void ColoursFromLine(std::uint8_t* table) {
    const char* line = SettingsLine(kFixedColors);
    // This also covers an absent line, and keeps the pointer below from starting past the end of
    // the text.
    if (std::strlen(line) < kKeyLength) return;
    const char* p = line + kKeyLength;
    std::uint16_t index = 0;
    while (index < kWindowColourCount) {
        if (*p == ',') {
            ++index;
            ++p;
            continue;
        }
        if (*p == '\0') break;
        char digits[3] = {p[0], p[1], '\0'};
        table[index] = static_cast<std::uint8_t>(ParseHex(digits));
        // Stepping by two here would jump over the terminator and read on behind the line.
        p += digits[1] == '\0' ? 1 : 2;  // a last lone digit ends the text
    }
}

void ColoursToLine(const std::uint8_t* table) {
    std::string line = "COLORS=";
    for (std::uint16_t i = 0; i < kWindowColourCount; ++i) {
        char digits[2];
        FormatHex(table[i], 2, digits, '0');
        line.append(digits, 2);
        line += ',';
    }
    SettingsSetLine(kFixedColors, line.c_str());
}

KeyCode ColourStep(std::uint8_t* attribute) {
    KeyCode key = KeyGet(kIoWait);
    if (key != kKeyUp && key != kKeyDown && key != kKeyLeft && key != kKeyRight) return key;
    std::uint8_t value = StepOnce(*attribute, key);
    // One more step is enough: it moves the same half on from the value that matched. Up from 0x12
    // gives 0x11, which is skipped for 0x10.
    if (Invisible(value)) value = StepOnce(value, key);
    *attribute = value;
    return 0;
}

namespace {

KeyCode EditWindowColours(const Page& page) {
    std::uint8_t* table = Setup().windowColours.data();
    ColoursFromLine(table);
    bool right = false;
    std::uint16_t row = 0;
    DrawList(page);
    for (;;) {
        const std::uint16_t screenRow = static_cast<std::uint16_t>(kFirstNameRow + row);
        const std::uint16_t column = right ? kRightColumn : kLeftColumn;
        ScrFillAttr(&SetupAttrs.slot[kSlotField], kBarWidth, screenRow, column, 0);
        VioSetCurPos(screenRow, column, 0);
        ScrShow();
        // The bar is taken back right after it was shown, so the next ScrShow displays it at the
        // new place only and no old position has to be remembered.
        ScrFillAttr(&SetupAttrs.slot[kSlotEmphasis], kBarWidth, screenRow, column, 0);
        KeyCode key = KeyGet(kIoWait);
        if (key == kKeyUp) {
            if (row > 0) --row;
            else if (right) right = false, row = kLeftRows - 1;
        } else if (key == kKeyDown) {
            if (row + 1 < (right ? kRightRows : kLeftRows)) ++row;
            else if (!right) right = true, row = 0;
        } else if (key == kKeyLeft || key == kKeyRight) {
            right = !right;
            // The left column is one row longer, so crossing over from its row 8 lands on row 7.
            if (right && row >= kRightRows) row = kRightRows - 1;
        } else if (key == kKeyEnter) {
            EditOneColour(static_cast<std::uint16_t>(right ? kLeftRows + row : row));
            // The preview was drawn over the list.
            DrawList(page);
        } else if (key == kKeyPgUp || key == kKeyPgDn) {
            // Colours accepted in the preview reach the settings line only here; Esc returns
            // without writing it.
            ColoursToLine(table);
            return key;
        } else if (key == kKeyEsc) {
            return key;
        }
    }
}

}  // namespace

const Page PageWindowColours = CustomPage(" window colors ", EditWindowColours).Help(kListLines);

}  // namespace zk
