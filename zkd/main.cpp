// Zkd, the directory display.
#include "platform/host.h"
#include "zkd/zkd.h"

namespace {

constexpr zk::ProgramAbout kAbout = {
    "Zkd",
    "Usage: Zkd [path | pattern] [/n | /e | /d]\n"
    "       Zkd --help | --version\n"
    "Shows one directory as a full-screen list sorted by name (/n), extension (/e) or date\n"
    "and time (/d), with text and hex viewers. See Zkd(1).\n",
};

}  // namespace

// A failed start (a drive map that cannot be set up, no usable terminal) ends as the other
// start-up errors: 1.
int main(int argc, char** argv) { return zk::PlatMain(argc, argv, zk::ZkdMain, kAbout, 1); }
