// The installer's directories and copy steps as InstallMain runs them after its dialog
// (destination C:\Z, DOS, the 48 KB buffer with the verify), without the pauses for reading
// the progress line, on a memory console: the kill tests' driver and the installer's
// benchmark run them as a process of their own. Needs the install library.
#pragma once

#include <cstdint>
#include <cstdio>

#include "install/install.h"
#include "platform/console.h"
#include "platform/process.h"
#include "tests/support/memory_console.h"
#include "toolkit/toolkit.h"

namespace zk::test {

// Runs them on the drives the file services have now. Returns 0 when every step ended well,
// 1 when one failed (its final text goes to standard error), 2 when the run could not be set
// up; files gets the number of files copied.
inline int RunInstallCopySteps(std::uint32_t& files) {
    MemoryConsole console;
    PlatSetConsole(&console);
    std::uint8_t* copy = nullptr;
    std::uint16_t length = 0;
    InstallState& state = Install();
    int result = 2;
    if (ScrOpen(&copy, &length, 0) == 0 &&
        DosAllocSeg(kInstallBufferSize, &state.copyBuffer, 0) == 0) {
        state.major = 5;
        state.source = "A:";
        state.typed = state.destination = "C:\\Z";
        state.directoryPauseMs = 0;
        state.filePauseMs = 0;
        state.bufferSize = static_cast<std::uint16_t>(kInstallBufferSize);
        bool ok = InstallDirectories() && InstallCopyFiles();
        if (!ok) std::fprintf(stderr, "copy steps: %s\n", state.finalText.c_str());
        result = ok ? 0 : 1;
    }
    files = state.filesCopied;
    InstallReset();
    PlatSetConsole(nullptr);
    return result;
}

}  // namespace zk::test
