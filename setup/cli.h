// setup from a script: every setting by name, read, set and checked from the command line.
// Reached only by a first argument that is a long option; without one the program is the
// full-screen editor, as it always was.
#pragma once

#include <string>

#include "setup/names.h"

namespace zk {

// Whether the arguments ask for the command line: a first argument that begins with "--".
bool SetupWantsCommandLine(int argc, char** argv);
// Runs the command line: 0 done; 1 an unknown name for --get, a value refused, a file that
// could not be read or written, or --check found something; 2 a bad command line.
int SetupCommandLine(int argc, char** argv);

// A NAME=VALUE argument split at its first '='. False, with the reason, for a text without
// '=', with an empty name, or with a character no line of Z.ENV may hold.
bool ParseAssignment(const std::string& text, std::string* name, std::string* value,
                     std::string* why);

// A setting's name resolved: its row and, for a list, the entry after the dot ("C" of
// tabs.C; empty for the list itself).
struct SettingRef {
    const SettingName* row = nullptr;
    std::string entry;
};
// Finds a setting by its name (names are matched exactly; an entry's name as given).
bool FindSetting(const std::string& name, SettingRef* ref);

}  // namespace zk
