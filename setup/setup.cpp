// setup's start-up, its single way out with the closing text, and its program-wide state.
#include "setup/setup.h"

#include <new>

#include "platform/console.h"
#include "platform/host.h"
#include "platform/process.h"
#include "setup/cli.h"
#include "setup/menu.h"
#include "setup/settings.h"
#include "toolkit/toolkit.h"

namespace zk {

namespace {

void EndCursor() { VioSetCurPos(23, 79, 0); }

// Below the closing window, once the terminal is back: a user who has never set Z learns
// what it is and where to read about it.
void NoteMissingZ() {
    const char* z = nullptr;
    if (DosScanEnv("Z", &z) == 0 && z != nullptr && z[0] != '\0') return;
    PlatSetClosingNote(
        "zk-setup: Z is not set; it names the product's directory (see zk-setup(1))");
}

}  // namespace

// The state is built on the first call, and every later call returns the same object.
SetupState& Setup() {
    static SetupState state;
    return state;
}

void SetupReset() {
    SetupState& state = Setup();
    for (auto& list : state.settings.lists) ListFree(list);
    state.~SetupState();
    new (&state) SetupState();
    PlatSetClosingNote(nullptr);
}

int SetupMain(int argc, char** argv) {
    // A long option asks for the command line, which never opens the screen.
    if (SetupWantsCommandLine(argc, argv)) return SetupCommandLine(argc, argv);
    SetupState& state = Setup();
    std::uint8_t* copy = nullptr;
    std::uint16_t length = 0;
    if (ScrOpen(&copy, &length, 0) != 0) {
        EndCursor();
        return 0;
    }
    SetupColour = ScrIsColour() != 0;
    SetupAttrsInit(SetupColour);
    CursorInit();

    if (SettingsLoad() != 0) {
        ClearScreen();
        static const char* const lines[] = {
            " ",
            "Unable to find the Z.ENV file - please run the install program.",
            "If you have already run the install program, reboot and rerun setup.",
            "",
        };
        DrawWindow(0, 0, 4, 79, SetupAttrs.slot[kSlotMainScreen], lines, " setup.exe ", 0, nullptr);
        VioSetCurPos(4, 79, 0);
        ScrShow();
        NoteMissingZ();
        return 0;
    }

    DrawTitleBar();
    std::int16_t result;
    for (;;) {
        result = MainMenu(0);
        if (state.visited == 0 || result != -1) break;
        std::int16_t answer = ExitQuestion();
        if (answer == -1) continue;  // Esc on the question: back to the menu
        result = answer == 1 ? 1 : -1;
        break;
    }
    if (result != -1) SettingsSave();
    WriteMessage(state.SaveCount != 0 ? "The Z.ENV file has been updated"
                                      : "The Z.ENV file was not updated");
    ScrShow();
    EndCursor();
    return 0;
}

}  // namespace zk
