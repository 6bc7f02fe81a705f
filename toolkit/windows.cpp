// Framed windows, the two-way choice (setup's and install's), setup's "Working" notice.
#include "toolkit/windows.h"

#include <cstring>

#include "platform/console.h"
#include "platform/process.h"
#include "toolkit/keys.h"
#include "toolkit/lineedit.h"
#include "toolkit/screen.h"
#include "toolkit/search.h"

namespace zk {

// Draws framed windows on a text screen and runs the key loops for light bars and two-label
// choices. The painting helpers change characters or attributes, and ScrShow brings the result to
// the display, so several changes can appear together. Each loop paints the bar, shows it, waits
// for a key and repaints the old place before the bar moves. For the two-label choices, DrawChoice
// returns the label positions that ShowBar and the loops paint by. SetupColour, SetupAttrs and
// InstallChoice are shared state read while drawing, so they must be set beforehand.
bool SetupColour = true;

namespace {

// Both the start value of InstallChoice and WindowsReset take their colours from here, so a reset
// gives exactly the start state.
constexpr InstallChoiceAttrs kInstallChoiceColour = {0x1E, 0x7E, 0x1F};

// DrawWindow passes the number of these keys to EditLine as a literal 6, so a change here needs a
// change there.
constexpr KeyCode kWindowExitKeys[] = {kKeyEnter, kKeyEsc, kKeyUp, kKeyDown, kKeyPgUp, kKeyPgDn};

std::uint16_t Length(const char* text) { return static_cast<std::uint16_t>(std::strlen(text)); }

// Changes characters only; PaintCells is the counterpart that changes attributes only.
void PutChar(char chr, std::uint16_t count, std::uint16_t row, std::uint16_t col) {
    ScrFillChar(&chr, count, row, col, 0);
}

void PaintCells(std::uint8_t attr, std::uint16_t count, std::uint16_t row, std::uint16_t col) {
    ScrFillAttr(&attr, count, row, col, 0);
}


// Yellow on the window's background in colour, unless the window is yellow already; bright
// white otherwise (always in monochrome).
std::uint8_t FooterAttr(std::uint8_t windowAttr) {
    // A window in 0x1F gets a footer in 0x1E; a window in 0x6E, yellow already, gets 0x6F.
    std::uint8_t foreground = (SetupColour && (windowAttr & 0x0F) != 0x0E) ? 0x0E : 0x0F;
    return static_cast<std::uint8_t>((windowAttr & 0xF0) | foreground);
}

// The two labels' positions and the extent of the choice line.
struct ChoiceLine {
    std::uint16_t row;
    std::uint16_t col[2];
    std::uint16_t len[2];
    // Includes the one cell between the labels, so a single paint colours the line without a gap.
    std::uint16_t Extent() const { return static_cast<std::uint16_t>(len[0] + 1 + len[1]); }
};

// With "Yes" and "No" from column 10, the labels stand at columns 10 and 14 and the extent is 3 +
// 1 + 2 = 6 cells.
ChoiceLine DrawChoice(std::uint16_t row, std::uint16_t start, const char* first,
                      const char* second, std::uint8_t labelsAttr) {
    ChoiceLine line{row, {start, 0}, {Length(first), Length(second)}};
    line.col[1] = static_cast<std::uint16_t>(start + line.len[0] + 1);
    ScrWriteChars(first, line.len[0], row, line.col[0], 0);
    ScrWriteChars(second, line.len[1], row, line.col[1], 0);
    PaintCells(labelsAttr, line.Extent(), row, start);
    return line;
}

// Leaves an earlier bar as it is: the caller must repaint the old label before it changes current.
void ShowBar(const ChoiceLine& line, std::uint16_t current, std::uint8_t barAttr) {
    PaintCells(barAttr, line.len[current], line.row, line.col[current]);
    VioSetCurPos(line.row, line.col[current], 0);
    ScrShow();
}

}  // namespace

void DrawFrame(std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right) {
    // The horizontal runs start at left + 1 and are right - left cells long, so they also cover
    // the right corner's column. Each right corner must therefore be written after its run.
    std::uint16_t across = static_cast<std::uint16_t>(right - left);
    PutChar(kFrameTopLeft, 1, top, left);
    PutChar(kFrameHorizontal, across, top, static_cast<std::uint16_t>(left + 1));
    PutChar(kFrameTopRight, 1, top, right);
    for (std::uint16_t row = static_cast<std::uint16_t>(top + 1); row < bottom; ++row) {
        PutChar(kFrameVertical, 1, row, left);
        PutChar(kFrameVertical, 1, row, right);
    }
    PutChar(kFrameBottomLeft, 1, bottom, left);
    PutChar(kFrameHorizontal, across, bottom, static_cast<std::uint16_t>(left + 1));
    PutChar(kFrameBottomRight, 1, bottom, right);
}

InstallChoiceAttrs InstallChoice = kInstallChoiceColour;

const KeyCode kPageExitKeys[3] = {kKeyPgUp, kKeyPgDn, kKeyEsc};

// Needs a count above 0, since the step forward divides by it, and a selected below count on
// entry.
KeyCode RunLightBar(const LightBar& bar, std::uint16_t& selected) {
    for (;;) {
        std::uint16_t row = bar.rows ? bar.rows[selected] : bar.row;
        std::uint16_t col = bar.cols ? bar.cols[selected] : bar.col;
        PaintCells(bar.barAttr, bar.width, row, col);
        VioSetCurPos(row, static_cast<std::uint16_t>(col + bar.cursorOffset), 0);
        ScrShow();
        // The bar stays visible while the key is awaited, because this repaint reaches the display
        // only with the next ScrShow. Neither a move nor an exit then has to clear the old place.
        PaintCells(bar.restAttr, bar.width, row, col);
        KeyCode key = KeyGet(kIoWait);
        if (key == bar.previous) {
            // With three options this goes from 0 to 2, and the next key goes from 2 back to 0.
            selected = selected == 0 ? static_cast<std::uint16_t>(bar.count - 1)
                                     : static_cast<std::uint16_t>(selected - 1);
        } else if (key == bar.next) {
            selected = static_cast<std::uint16_t>((selected + 1) % bar.count);
        } else if (KeyIndex(bar.exitKeys, key, bar.exitCount) >= 0) {
            return key;
        }
    }
}

std::uint16_t DrawWindow(std::uint16_t top, std::uint16_t left, std::uint16_t bottom,
                         std::uint16_t right, std::uint8_t attr, LineList lines, const char* title,
                         std::uint16_t fieldWidth, const char* footer) {
    if (attr != 0) {
        const std::uint8_t blank[2] = {' ', attr};
        ScrScrollUp(top, left, bottom, right, 0xFFFF, blank, 0);
    }
    // The field goes behind the last text line; without lines, where a first line would be.
    std::uint16_t fieldRow = static_cast<std::uint16_t>(top + 1);
    std::uint16_t fieldCol = static_cast<std::uint16_t>(left + 2);
    if (lines != nullptr) {
        // An empty string ends the list, so a blank line inside a window has to be given as " ".
        for (std::uint16_t i = 0; lines[i][0] != '\0'; ++i) {
            std::uint16_t row = static_cast<std::uint16_t>(top + 1 + i);
            std::uint16_t len = Length(lines[i]);
            ScrWriteChars(lines[i], len, row, static_cast<std::uint16_t>(left + 2), 0);
            fieldRow = row;
            // The field starts right behind the text, but a one-character line is overlaid by it:
            // a line " " puts the field at left + 2, not left + 3.
            fieldCol = static_cast<std::uint16_t>(left + 2 + len - (len == 1 ? 1 : 0));
        }
    }
    // Comes after the text, so the border wins where a line reaches it, and before the title and
    // footer, which overwrite parts of the border.
    DrawFrame(top, left, bottom, right);
    if (title != nullptr) {
        // For left 10 and right 69 the centre is 10 + 60 / 2 = 40, so a title of 7 characters
        // starts at 40 - 3 = 37.
        std::uint16_t centre = static_cast<std::uint16_t>(left + (right - left + 1) / 2);
        std::uint16_t len = Length(title);
        std::uint16_t half = static_cast<std::uint16_t>(len / 2);
        // The unsigned subtraction would wrap round for a title too long for its place; such a
        // title starts at column 0.
        std::uint16_t start = centre >= half ? static_cast<std::uint16_t>(centre - half) : 0;
        ScrWriteChars(title, len, top, start, 0);
    }
    if (footer != nullptr) {
        std::uint8_t footerAttr = FooterAttr(attr);
        ScrWriteCharsAttr(footer, Length(footer), bottom, static_cast<std::uint16_t>(left + 2),
                          &footerAttr, 0);
    }
    // Without a field nothing is shown yet: the caller can draw more and then call ScrShow itself.
    if (fieldWidth == 0) return 0;
    PaintCells(SetupAttrs.slot[kSlotField], fieldWidth, fieldRow, fieldCol);
    ScrShow();
    return EditLine(fieldRow, fieldCol, fieldWidth, kWindowExitKeys, 6, nullptr);
}

std::uint16_t ChooseTwo(std::uint16_t row, std::uint16_t col, const char* first,
                        const char* second, std::uint16_t initial, ChoiceUpDown upDown) {
    std::uint16_t start = initial == 0 ? 0 : 1;
    std::uint16_t current = start;
    ChoiceLine line = DrawChoice(row, static_cast<std::uint16_t>(col + 3), first, second,
                                 SetupAttrs.slot[kSlotChoiceLabels]);
    for (bool done = false; !done;) {
        ShowBar(line, current, SetupAttrs.slot[kSlotChoiceBar]);
        switch (KeyGet(0)) {
            case kKeyEnter:
            case kKeyPgUp:
            case kKeyPgDn: done = true; break;
            case kKeyEsc:
                // Esc drops the moves made so far and returns the label that was current on entry.
                current = start;
                done = true;
                break;
            case kKeyUp:
            // When Up and Down are ignored the loop simply goes on, without the beep that other
            // keys get.
            case kKeyDown: done = upDown == kLeaveOnUpDown; break;
            case kKeyLeft:
            case kKeyRight:
                PaintCells(SetupAttrs.slot[kSlotChoiceLabels], line.len[current], row,
                           line.col[current]);
                ScrShow();
                // With two labels Left and Right do the same: each switches to the other one.
                current ^= 1;
                break;
            default: Beep(); break;
        }
    }
    // Not shown here; the done colour appears with the caller's next ScrShow.
    PaintCells(SetupAttrs.slot[kSlotChoiceDone], line.Extent(), row, line.col[0]);
    return current;
}

std::uint16_t InstallChooseTwo(std::uint16_t row, std::uint16_t col, const char* first,
                               const char* second, std::uint16_t initial) {
    std::uint16_t current = initial == 0 ? 0 : 1;
    ChoiceLine line = DrawChoice(row, static_cast<std::uint16_t>(col + 1), first, second,
                                 InstallChoice.labels);
    // Letters pick a label directly only when the two labels start differently.
    bool letters = first[0] != second[0];
    for (;;) {
        ShowBar(line, current, InstallChoice.bar);
        KeyCode key = KeyGet(0);
        switch (key) {
            case kKeyEsc:
            case kKeyEnter: {
                // Esc means the first label whatever was initial or current, unlike in ChooseTwo,
                // where it restores the initial one.
                std::uint16_t choice = key == kKeyEsc ? 0 : current;
                PaintCells(InstallChoice.done, line.Extent(), row, line.col[0]);
                return choice;
            }
            case kKeyUp:
            case kKeyDown:
            case kKeyLeft:
            case kKeyRight:
                // Needs no ScrShow of its own, since ShowBar shows the restored label and the
                // moved bar together.
                PaintCells(InstallChoice.labels, line.len[current], row, line.col[current]);
                current ^= 1;
                break;
            default: {
                std::uint8_t chr = static_cast<std::uint8_t>(key & 0xFF);
                // Clearing bit 0x20 turns 'y' (0x79) into 'Y' (0x59), so labels must start with a
                // capital to be picked by letter. A blank or a zero byte becomes 0, which the
                // tests below exclude so that it can't match an empty label.
                char upper = static_cast<char>(chr & ~0x20);
                if (letters && upper != 0 && upper == first[0]) return 0;
                if (letters && upper != 0 && upper == second[0]) return 1;
                InstallBeep();
                break;
            }
        }
    }
}

void ShowWorking(std::uint16_t on) {
    if (on) {
        ScrWriteChars("Working . . .", 13, 22, 2, 0);
        // The text fills columns 2 to 14; with this blank the notice takes the same 14 cells that
        // switching it off clears.
        PutChar(' ', 1, 22, 15);
    } else {
        PutChar(' ', 14, 22, 2);
    }
    ScrShow();
    KbdFlushBuffer(0);
}

// Changes only the slots for the labels and the done state, not the bar. ChooseTwo reads the slots
// as it draws, so call this first.
void ChoiceOnScreen(std::uint16_t onMainScreen) {
    if (!SetupColour) return;
    SetupAttrs.slot[kSlotChoiceDone] = onMainScreen ? 0x1F : 0x6F;
    SetupAttrs.slot[kSlotChoiceLabels] = onMainScreen ? 0x1E : 0x6E;
}

// Doesn't touch the SetupAttrs slots that ChoiceOnScreen changes; ToolkitReset restores those
// through SetupAttrsInit.
void WindowsReset() {
    SetupColour = true;
    InstallChoice = kInstallChoiceColour;
}

}  // namespace zk
