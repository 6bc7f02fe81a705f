// After the installer: the lines that make a finished installation usable from a shell.
// On Linux no shell reads the AUTOEXEC.BAT that the installer writes, so once the last
// screen is left the installer prints, on standard output, what a shell profile needs:
// ZK_DRIVES when the destination's drive is not mapped as every program has it, Z, and the
// command that starts setup on the installation.
#pragma once

#include <string>
#include <vector>

namespace zk {

// The lines for the installation that the installer's state describes: comment lines that
// say what they are for, then the shell commands, so the whole block can be pasted.
std::vector<std::string> InstallShellLines();

// Leaves the last screen (the terminal restored, the screen left as it is) and prints the
// lines on standard output, shown as the console shows text.
void InstallPrintShellLines();

}  // namespace zk
