// Zkcomp never opens the screen: it needs only the program's path and the drive map.
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/process.h"
#include "zkcomp/zkcomp.h"

int main(int argc, char** argv) {
    zk::PlatSetProgram(argv[0]);
    std::string programDir;
    if (const char* host = zk::PlatProgramHostPath()) {
        programDir = host;
        programDir.erase(programDir.find_last_of('/') == std::string::npos
                             ? 0
                             : programDir.find_last_of('/'));
    }
    std::string why;
    if (zk::PlatFilesInit(nullptr, programDir.empty() ? nullptr : programDir.c_str(), &why) != 0) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    return zk::ZkcompMain(argc, argv);
}
