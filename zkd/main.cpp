// Zkd, the directory display.
#include <malloc.h>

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
int main(int argc, char** argv) {
    // Blocks of 128 KB and more come from the system and go back to it when freed. A large
    // directory's read needs big buffers for a moment (its names while they are sorted);
    // left to itself the C library would serve blocks of that size from its heap after the
    // first is freed, and the list would keep those pages for the rest of the run.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    return zk::PlatMain(argc, argv, zk::ZkdMain, kAbout, 1);
}
