// The setup program: its entry, its program-wide state, and the reset that tests use.
#pragma once

#include <array>
#include <cstdint>

#include "setup/colours.h"
#include "setup/settings.h"

namespace zk {

struct SetupState {
    Settings settings{};
    // The value of Z without its trailing backslash; pages build default paths from it.
    char zDirectory[100] = "";
    // How many times Z.ENV was written in this run; selects the closing text.
    std::uint16_t SaveCount = 0;
    // Set when the creation dialogue made a new Z.ENV: the help file copy's source and
    // target, kept for the copy of the current keyboard map's files after loading.
    bool created = false;
    char copySource[160] = "";
    char copyTarget[160] = "";
    // The main menu entry last chosen, -1 after Esc.
    std::int16_t menuIndex = -1;
    // Set once any entry's pages were run: only then is the exit question asked.
    std::uint16_t visited = 0;
    // How long a directory error stays on the screen (tests shorten it).
    std::uint32_t errorPauseMs = 1500;
    // The editor's window colours: the function windows, then windows 1 to 16. Kept for the
    // whole run; the colour page refills it from COLORS= each time it opens.
    std::array<std::uint8_t, kWindowColourCount> windowColours = kBuiltInWindowColours;
    // How long a message of the list pages stays (the query path that is too long; tests
    // shorten it).
    std::uint32_t messagePauseMs = 1000;
};
SetupState& Setup();

// Releases the settings lists and returns the state to its start.
void SetupReset();

// The program: start-up, the main menu, the save and the closing text. Always returns 0.
int SetupMain(int argc, char** argv);

}  // namespace zk
