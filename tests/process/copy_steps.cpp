// The installer's directories and copy steps as one process, for the kill tests: installs the
// distribution on A: into C:\Z as the installer does after its dialog (DOS, drives from
// ZK_DRIVES), without the pauses for reading the progress line. Exits 0 when every copy step
// ended well, 1 otherwise.
#include <cstdio>

#include "platform/files.h"
#include "tests/support/install_copy_steps.h"

int main() {
    std::string why;
    if (zk::PlatFilesInit(nullptr, nullptr, &why) != 0) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
    }
    std::uint32_t files = 0;
    return zk::test::RunInstallCopySteps(files);
}
