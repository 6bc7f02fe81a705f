// Arbitrary Z.ENV bytes through SettingsLoad and SettingsSave: the load must succeed, and
// the file written must be well formed (CR LF lines of known keys, none over 253
// characters) and read back as itself.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "setup/settings.h"
#include "setup/setup.h"
#include "tests/support/memory_console.h"
#include "toolkit/toolkit.h"

namespace {

// Host path of the temporary directory, set once in LLVMFuzzerInitialize and shared by every run
// in the process.
std::string directory;

void Check(bool condition) {
    // The trap kills the process, which the fuzzer records as a crash on the current input.
    if (!condition) __builtin_trap();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    // The stream closes on return, so the bytes are on disk before the load opens the file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Compares prefixes without regard to case, so "tab=4" passes through "TAB=". An empty line
// matches no key and fails.
bool KnownLine(const std::string& line) {
    static const char* const keys[] = {"COLORS=", "TOG=", "SKIP=", "TAB=", "BEEP=", "KBD=",
                                       "QPATH=", "BAK=", "MACS=", "MAC=", "RES=", "TEMP=",
                                       "COMP.", "TAB.", "PATH.", "QREF."};
    for (const char* key : keys) {
        std::size_t length = std::strlen(key);
        if (line.size() >= length && strncasecmp(line.c_str(), key, length) == 0) return true;
    }
    return false;
}

void CheckWellFormed(const std::string& content) {
    // An empty file fails here too. The CR LF at the end lets the loop stop exactly at the size:
    // "TAB=4\r\n" gives end 5, then start 7.
    Check(content.size() >= 2 && content.compare(content.size() - 2, 2, "\r\n") == 0);
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find("\r\n", start);
        Check(end != std::string::npos);
        std::string line = content.substr(start, end - start);
        // The length 3 keeps the NUL in the set. A lone CR or LF is caught here, since lines are
        // split only at the pair.
        Check(line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
        Check(line.size() <= zk::kSettingsLineMax);
        Check(KnownLine(line));
        start = end + 2;
    }
}

std::string LoadAndSave(const std::string& path) {
    // Resetting first keeps the second pass from reusing settings of the first, so it depends on
    // the file alone.
    zk::SetupReset();
    Check(zk::SettingsLoad() == 0);
    zk::SettingsSave();
    Check(zk::Setup().SaveCount == 1);
    return ReadFile(path);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/fuzz_setup.XXXXXX";
    // mkdtemp writes the final name into pattern, which must therefore be a writable array.
    directory = mkdtemp(pattern);
    std::string zk = directory + "/ZK";
    mkdir(zk.c_str(), 0755);
    // Static because the platform layer is given its address and uses it after this function
    // returns.
    static zk::MemoryConsole console;
    zk::PlatSetConsole(&console);
    // Every drive a program reaches without a list is the temporary directory.
    zk::PlatFilesInit(("A=" + directory + ":C=" + directory + ":Z=" + directory).c_str(), nullptr);
    setenv("Z", "C:\\ZK", 1);
    std::uint8_t* copy = nullptr;
    std::uint16_t length = 0;
    zk::ScrOpen(&copy, &length, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = directory + "/ZK/Z.ENV";
    WriteFile(path, data, size);
    std::string saved = LoadAndSave(path);
    CheckWellFormed(saved);
    // This load reads what the first save wrote. The comparison is with that output, not the
    // input, which a save may rewrite.
    Check(LoadAndSave(path) == saved);
    return 0;
}
