// One start-up file update as a process of its own, for the tests that kill it at each of its
// file calls:
//   install_startup_update PATH BACKUP env|files PATH-DIRECTORY DESTINATION
// with the drives from ZK_DRIVES. Exit status 0 for a done update, 1 for a failed one.
#include <cstdio>
#include <cstring>

#include "install/startup.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: install_startup_update PATH BACKUP env|files DIRECTORY DESTINATION\n");
        return 2;
    }
    if (zk::PlatFilesInit(nullptr, nullptr) != 0) return 2;
    zk::StartupKind kind =
        std::strcmp(argv[3], "files") == 0 ? zk::StartupKind::Files : zk::StartupKind::Environment;
    return zk::StartupUpdateFile(argv[1], argv[2], kind, argv[4], argv[5]) ? 0 : 1;
}
