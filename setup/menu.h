// setup's skeleton: the title frame, the main menu with its light bar, and the sequences of
// setting pages behind the menu entries.
#pragma once

#include <cstdint>

#include "setup/page.h"
#include "toolkit/keys.h"

namespace zk {

// Clears rows 0-23 to slot 0 with the full-screen frame and writes the title (no ScrShow).
void DrawTitleBar();
// The menu box with its labels and separator; footer 1 adds the key hints, footer 0 puts the
// light bar on the current menu entry (none when it is -1).
void DrawMainMenu(std::uint16_t footer);
// The title frame and the main menu with the bar on the current entry, drawn again over a
// page or a full-screen editor that covered them.
void RedrawMenu();
// Runs pages first..count-1 (from the last one when LastKey is PgUp); returns the key that
// ended the sequence. A page draws its own window, changes only Settings (or its own files),
// and returns the key that ended it: PgDn goes on, PgUp goes back, Esc leaves, any other key
// shows the same page again. A skipped page is passed in the direction of travel.
KeyCode PageSequence(const Page* const* pages, std::int16_t first, std::int16_t count);

// The pages of a setting entry (0 to 12) and how many there are: the command line's names
// are checked against them.
std::int16_t MenuEntryPages(std::int16_t entry, const Page* const** pages);

// The menu's light bar over positions 0-14 (13 is the separator): the entry index 0-13
// chosen, or -1 for Esc.
std::int16_t MenuBar(std::int16_t position);
// One run of the main menu from a position: -1 for Esc, 0 for Save settings.
std::int16_t MainMenu(std::int16_t position);
// The question asked on leaving without saving: -1 Esc, 1 Yes, 0 No.
std::int16_t ExitQuestion();

// Clears the whole screen (rows 0-24) to blanks in attribute 0x07.
void ClearScreen();
// Writes a text on the message row (row 22, column 2), characters only, and blanks the cell
// after it.
void WriteMessage(const char* text);

// The program title in the top border: 53 characters.
extern const char kSetupTitle[];
constexpr std::uint16_t kSetupTitleLength = 53;

}  // namespace zk
