// One file update of the installer as a process of its own, for the tests that kill it at
// each of its file calls, with the drives from ZK_DRIVES:
//   install_startup_update PATH BACKUP env|files DIRECTORY DESTINATION   a start-up file
//   install_startup_update zenv DESTINATION                             DESTINATION\Z.ENV
// Exit status 0 for a done update, 1 for a failed one.
#include <cstdio>
#include <cstring>

#include "install/install.h"
#include "install/startup.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    bool settings = argc == 3 && std::strcmp(argv[1], "zenv") == 0;
    if (argc != 6 && !settings) {
        std::fprintf(stderr,
                     "usage: install_startup_update PATH BACKUP env|files DIRECTORY DESTINATION\n"
                     "       install_startup_update zenv DESTINATION\n");
        return 2;
    }
    if (zk::PlatFilesInit(nullptr, nullptr) != 0) return 2;
    if (settings) {
        zk::Install().destination = argv[2];
        return zk::InstallUpdateSettings() ? 0 : 1;
    }
    zk::StartupKind kind =
        std::strcmp(argv[3], "files") == 0 ? zk::StartupKind::Files : zk::StartupKind::Environment;
    return zk::StartupUpdateFile(argv[1], argv[2], kind, argv[4], argv[5]) ? 0 : 1;
}
