// The start of every program on the real host: the program's path, the drive map, the
// terminal console, and the terminal restored on every way out.
#pragma once

namespace zk {

using ProgramEntry = int (*)(int argc, char** argv);

// What a command says of itself when asked with --help or --version.
struct ProgramAbout {
    const char* name;   // the command's name as installed ("zk-setup")
    const char* usage;  // the text --help prints, every line ended by a line end
};

// The answer to a command line of exactly one --help or --version: the usage text, or the
// name and the suite's version, is written to standard output and the status is 0. Returns
// -1 for every other command line, which is the program's own.
int PlatAnswerAbout(int argc, char** argv, const ProgramAbout& about);

// The suite's version, as --version gives it.
const char* PlatVersion();

// A line for standard error that PlatMain writes once the program has ended and the
// terminal is restored, below the program's last screen; an empty or null line takes the
// note back. PlatClosingNote gives the line set ("" for none).
void PlatSetClosingNote(const char* line);
const char* PlatClosingNote();

// Runs entry and returns its exit status. A start that fails gives one line on standard
// error and the status startFailure (Zkcomp 4, the full-screen programs 1): a drive map that
// cannot be set up (ZK_DRIVES), or a terminal that cannot be opened (none, too small, or
// one that cannot place the cursor), whatever the entry then returns. The program's closing
// note follows its end.
int PlatMain(int argc, char** argv, ProgramEntry entry, int startFailure = 1);

// PlatMain with --help and --version answered first, before the drive map or the terminal
// is touched.
int PlatMain(int argc, char** argv, ProgramEntry entry, const ProgramAbout& about,
             int startFailure);

}  // namespace zk
