// The start of every program on the real host: the program's path, the drive map, the
// terminal console, and the terminal restored on every way out.
#pragma once

namespace zk {

using ProgramEntry = int (*)(int argc, char** argv);

// Runs entry and returns its exit status. A drive map that cannot be set up is reported on
// standard error with status 1.
int PlatMain(int argc, char** argv, ProgramEntry entry);

}  // namespace zk
