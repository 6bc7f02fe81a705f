// The start of every program on the real host: the program's path, the drive map, the
// terminal console, and the terminal restored on every way out.
#pragma once

namespace zk {

using ProgramEntry = int (*)(int argc, char** argv);

// Runs entry and returns its exit status. A drive map that cannot be set up (ZK_DRIVES) is
// reported in one line on standard error, and the status is then startFailure: the
// program's own status for a failed start (Zkcomp 4, Zkd 1; setup and install end with 0,
// as they always do).
int PlatMain(int argc, char** argv, ProgramEntry entry, int startFailure = 0);

}  // namespace zk
