// The installer's directories and copy steps as one process, for the kill tests: installs the
// distribution on A: into C:\Z as the installer does after its dialog (DOS, drives from
// ZK_DRIVES), without the pauses for reading the progress line. Exits 0 when every copy step
// ended well, 1 otherwise.
#include <cstdio>

#include "install/install.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tests/support/memory_console.h"
#include "toolkit/toolkit.h"

int main() {
    std::string why;
    if (zk::PlatFilesInit(nullptr, nullptr, &why) != 0) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
    }
    zk::MemoryConsole console;
    zk::PlatSetConsole(&console);
    std::uint8_t* copy = nullptr;
    std::uint16_t length = 0;
    if (zk::ScrOpen(&copy, &length, 0) != 0) return 2;
    zk::InstallState& state = zk::Install();
    state.major = 5;
    state.sourceDrive = 'A';
    state.typed = state.destination = "C:\\Z";
    state.directoryPauseMs = 0;
    state.filePauseMs = 0;
    if (zk::DosAllocSeg(zk::kInstallBufferSize, &state.copyBuffer, 0) != 0) return 2;
    state.bufferSize = static_cast<std::uint16_t>(zk::kInstallBufferSize);
    bool ok = zk::InstallDirectories() && zk::InstallCopyFiles();
    if (!ok) std::fprintf(stderr, "%s\n", state.finalText.c_str());
    zk::InstallReset();
    zk::PlatSetConsole(nullptr);
    return ok ? 0 : 1;
}
