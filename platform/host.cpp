// PlatMain: the program's path, the drive map (A: is the program's own directory), the
// terminal console, the program, and the terminal restored before the status goes back.
#include "platform/host.h"

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/terminal_console.h"

namespace zk {

int PlatMain(int argc, char** argv, ProgramEntry entry) {
    PlatSetProgram(argc > 0 ? argv[0] : nullptr);
    std::string programDir;
    if (const char* path = PlatProgramHostPath(); path != nullptr && *path != '\0') {
        programDir = path;
        std::size_t slash = programDir.find_last_of('/');
        programDir = slash == std::string::npos ? std::string()
                     : slash == 0             ? std::string("/")
                                              : programDir.substr(0, slash);
    }
    std::string why;
    if (PlatFilesInit(nullptr, programDir.empty() ? nullptr : programDir.c_str(), &why) != 0) {
        std::fprintf(stderr, "%s\n", why.empty() ? "the drive map cannot be set up" : why.c_str());
        return 1;
    }
    TerminalConsole console;
    PlatSetConsole(&console);
    int status = entry(argc, argv);
    console.Close();
    PlatSetConsole(nullptr);
    return status;
}

}  // namespace zk
