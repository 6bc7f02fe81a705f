// Framed windows with text, title, footer and an optional input field; the two-way choice in
// its setup and install variants; setup's "Working . . ." notice.
#pragma once

#include <cstdint>

#include "toolkit/keys.h"
#include "toolkit/screen.h"

namespace zk {

// A text line list ends with an empty string (not a null pointer).
using LineList = const char* const*;

// The single-line frame characters of every window (code page 437).
constexpr char kFrameTopLeft = '\xDA';
constexpr char kFrameHorizontal = '\xC4';
constexpr char kFrameTopRight = '\xBF';
constexpr char kFrameVertical = '\xB3';
constexpr char kFrameBottomLeft = '\xC0';
constexpr char kFrameBottomRight = '\xD9';

// Draws the single-line frame of the rectangle, characters only (the colours stay).
void DrawFrame(std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right);

// Fills the rectangle with blanks in attr (attr 0 keeps what is there), writes the lines from
// column left + 2 of the row below the top, draws the frame, centres the title in the top
// border and writes the footer into the bottom one. With a field width it then edits
// EditBuffer behind the last line and returns the edited length; otherwise it returns 0.
std::uint16_t DrawWindow(std::uint16_t top, std::uint16_t left, std::uint16_t bottom,
                         std::uint16_t right, std::uint8_t attr, LineList lines, const char* title,
                         std::uint16_t fieldWidth, const char* footer);

// What Up and Down do in setup's choice: nothing (the usual case), or leave it with the
// current label, for a choice that stands among other fields of a page.
enum ChoiceUpDown : std::uint16_t { kIgnoreUpDown, kLeaveOnUpDown };

// setup's choice: 0 = first label, 1 = second; LastKey tells how it was left.
std::uint16_t ChooseTwo(std::uint16_t row, std::uint16_t col, const char* first,
                        const char* second, std::uint16_t initial,
                        ChoiceUpDown upDown = kIgnoreUpDown);

// A light bar over options on the screen: each option is width cells at its place (rows[i]
// or row, cols[i] or col). The selected option is painted in barAttr with the cursor on it
// (cursorOffset cells in), the screen shown, then painted back in restAttr before a key is
// read. The previous and next keys move the bar, wrapping round at the ends; a key of the
// exit list ends it and is returned (selected then tells the option); other keys are ignored.
// The defaults are setup's: the bar in the input field's slot over a page, Up and Down, and
// the page keys to leave.
extern const KeyCode kPageExitKeys[3];  // PgUp, PgDn, Esc
struct LightBar {
    std::uint16_t count = 0;
    const std::uint16_t* rows = nullptr;
    std::uint16_t row = 0;
    const std::uint16_t* cols = nullptr;
    std::uint16_t col = 0;
    std::uint16_t width = 0;
    std::uint16_t cursorOffset = 0;
    std::uint8_t barAttr = SetupAttrs.slot[kSlotField];
    std::uint8_t restAttr = SetupAttrs.slot[kSlotPage];
    KeyCode previous = kKeyUp;
    KeyCode next = kKeyDown;
    const KeyCode* exitKeys = kPageExitKeys;
    std::uint16_t exitCount = 3;
};
KeyCode RunLightBar(const LightBar& bar, std::uint16_t& selected);

// install's attributes for its choice: labels, light bar, and the done attribute.
struct InstallChoiceAttrs {
    std::uint8_t labels;
    std::uint8_t bar;
    std::uint8_t done;
};
// Starts in the colour values (labels 0x1E, bar 0x7E, done 0x1F); on a screen without colour
// the caller puts its monochrome values here.
extern InstallChoiceAttrs InstallChoice;
// install's choice (0 or 1).
std::uint16_t InstallChooseTwo(std::uint16_t row, std::uint16_t col, const char* first,
                               const char* second, std::uint16_t initial);

// Writes "Working . . ." on row 22 (on 1) or blanks it (on 0), shows it and drops the keys
// typed meanwhile.
void ShowWorking(std::uint16_t on);
// setup's choice colours for a choice on the blue main screen (1) or inside a page (0); in
// colour only.
void ChoiceOnScreen(std::uint16_t onMainScreen);

// The colour flag, kept at start-up from ScrIsColour; DrawWindow's footer rule and
// ChoiceOnScreen read it.
extern bool SetupColour;

// SetupColour set, InstallChoice in its colour values (part of ToolkitReset).
void WindowsReset();

}  // namespace zk
