// Arbitrary bytes as a macro set file and as a query path definition: the set reads as ten
// fields at most; the set editor's split and join, and the definition editor's, give a text
// within its limits that splits and joins back to itself.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "setup/listgrid.h"
#include "setup/macrosets.h"
#include "setup/settings.h"
#include "setup/setup.h"
#include "tests/support/memory_console.h"
#include "toolkit/toolkit.h"

namespace {

std::string directory;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

std::size_t Count(const std::string& text, char c) {
    std::size_t n = 0;
    for (char each : text) n += each == c;
    return n;
}

// Split and join as an editor does; the result must survive a second round unchanged.
std::string RoundTrip(const std::string& text, char separator, std::uint16_t maximum,
                      std::uint16_t capacity) {
    zk::WorkingList list;
    zk::SplitToList(list.list, text.c_str(), separator, maximum, capacity);
    for (const zk::StringListEntry* entry = list.list.first; entry; entry = entry->next) {
        Check(std::string(entry->text).size() <= 5u + maximum);
    }
    std::string joined = text;
    zk::JoinFromList(list.list, joined, separator);
    // A piece is joined while the text stays within 252 characters; the separator after the
    // last one makes a line of 253 at most, the longest line Z.ENV holds.
    Check(joined.size() <= 253);
    return joined;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/fuzz_lists.XXXXXX";
    directory = mkdtemp(pattern);
    mkdir((directory + "/ZK").c_str(), 0755);
    mkdir((directory + "/ZK/MAC").c_str(), 0755);
    static zk::MemoryConsole console;
    zk::PlatSetConsole(&console);
    // Every drive a program reaches without a list is the temporary directory.
    zk::PlatFilesInit(("A=" + directory + ":C=" + directory + ":Z=" + directory).c_str(), nullptr);
    zk::SettingsSetLine(zk::kFixedMac, "MAC=C:\\ZK\\MAC");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(directory + "/ZK/MAC/FUZZ.SET", std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    const std::string line = zk::ReadMacroSetFile("FUZZ.SET");
    Check(Count(line, ',') >= 9 && Count(line, ',') <= 10);
    Check(line.find(",,") == std::string::npos);
    // The set editor splits and joins the whole line as the value of "=" and the line.
    const std::string set = RoundTrip("=" + line, ',', 8, 16);
    Check(set.size() <= 1 + 10 * 9);  // ten fields of eight characters, each with its comma
    Check(RoundTrip(set, ',', 8, 16) == set);

    // The definition is a line of Z.ENV: no CR, LF or NUL, at most 253 characters.
    std::string definition = "PATH.X=" + bytes.substr(0, 246);
    for (char& c : definition) {
        if (c == '\r' || c == '\n' || c == '\0') c = ';';
    }
    const std::string joined = RoundTrip(definition, ';', 64, 70);
    Check(RoundTrip(joined, ';', 64, 70) == joined);
    return 0;
}
