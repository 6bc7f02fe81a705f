// The start-up file updates: SET Z= and the product's directory on the PATH of AUTOEXEC.BAT,
// CONFIG.SYS or OS2INIT.CMD, and at least 40 file handles in the FILES= line of CONFIG.SYS.
// The rewrites are pure (old bytes in, new bytes out); the file side replaces the start-up
// file whole and keeps the old content under the .BAK name.
#pragma once

#include <string>

namespace zk {

// Old content of a start-up file, read in full; absent when there is no such file.
struct StartupContent {
    bool present = false;
    std::string bytes;
};

// Adds directory to one PATH line (its text from the keyword on, "@" already taken off), or
// leaves the line as it is when the directory is already on it. Returns false when unchanged.
bool StartupAddToPath(std::string& line, const std::string& directory);

// The environment update: every PATH line gets pathDirectory and is followed by
// "SET Z=<destination>"; old SET Z= lines are dropped; without a PATH line "SET PATH=" and
// the statement are added at the end; an end-of-file mark stays at the end.
std::string StartupRewriteEnvironment(const StartupContent& old, const std::string& pathDirectory,
                                      const std::string& destination);
// The file-handle update: FILES= below 40 becomes 40; without one FILES=40 is added; the
// end-of-file mark is dropped.
std::string StartupRewriteFiles(const StartupContent& old);

enum class StartupKind { Environment, Files };

// Rewrites the start-up file at path (a DOS path in the boot drive's root): the new content
// goes to a temporary file first; only when it is complete does the old content become the
// backup and the new file take the start-up file's name. Returns false, with the start-up
// file as it was, when the file cannot be read or the new one cannot be written.
bool StartupUpdateFile(const char* path, const char* backup, StartupKind kind,
                       const std::string& pathDirectory, const std::string& destination);

// The question screen and the updates of one installation (rows 10 to 15). Returns false
// after a failed update, with the final text set.
bool StartupQuestions();

}  // namespace zk
