// setup: the menu-driven editor of the settings file Z.ENV.
#include "platform/host.h"
#include "setup/setup.h"

namespace {

// Hands setup's entry function, with the program name and usage text, to the platform's start-up
// routine. The usage lines are adjacent literals that join into one string, so a comma between
// them would start another initializer.
constexpr zk::ProgramAbout kAbout = {
    "zk-setup",
    "Usage: zk-setup\n"
    "       zk-setup --list [--json]\n"
    "       zk-setup --get NAME\n"
    "       zk-setup [--create] --set NAME=VALUE ... [--unset NAME ...]\n"
    "       zk-setup --unset NAME ...\n"
    "       zk-setup --check\n"
    "       zk-setup --help | --version\n"
    "Edits the settings file Z.ENV of the directory that Z names, its keyboard maps and\n"
    "macro sets, from a full-screen menu; with an option, reads, sets or checks its\n"
    "settings by name from the command line. See zk-setup(1).\n",
};

}  // namespace

// SetupMain is passed, not called here; whatever PlatMain returns becomes the process exit status.
int main(int argc, char** argv) { return zk::PlatMain(argc, argv, zk::SetupMain, kAbout, 1); }
