// Zkcomp, the macro compiler and decompiler: the command line, the choice of direction, the
// macro directory from Z.ENV, the two files, and the exit status.
#pragma once

#include <ostream>

namespace zk {

// Runs Zkcomp with its command line; every message goes to out. Returns the exit status:
// 0 success, 4 usage, file or Z.ENV problem or compile errors, 1 no help file for the
// decompiler, 255 compiled macro too large. Never exits; the drive map must be set up.
int ZkcompRun(int argc, char** argv, std::ostream& out);

// ZkcompRun on standard output: the program's entry.
int ZkcompMain(int argc, char** argv);

}  // namespace zk
