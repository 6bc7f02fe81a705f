// A compiled terminfo entry read from the database's files without ncurses' library: the
// part of the terminal's settings that every start needs, for the entries that are plain
// (found where the library finds them, read whole, of the ESC [ forms). Whatever this reader
// is not sure of (an environment that changes the library's search, a file it cannot read
// whole, a capability string beyond the simple forms) it leaves to the library, which then
// decides as it always has: the reader only ever gives what the library would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk {

// The standard capabilities the console reads, by their place in the compiled format (the
// order of the terminfo capability tables).
enum class TerminfoFlag : std::uint16_t { kAm = 1, kXenl = 4, kGn = 6, kHc = 7, kOs = 15, kBce = 28 };
enum class TerminfoNumber : std::uint16_t { kColors = 13 };

struct TerminfoFile {
    std::vector<std::int8_t> flags;
    std::vector<std::int32_t> numbers;
    std::vector<std::int32_t> offsets;  // into table; negative: absent or cancelled
    std::string table;

    bool Flag(TerminfoFlag flag) const;
    // The value, -1 when absent or cancelled.
    std::int32_t Number(TerminfoNumber number) const;
    // The string at the capability's place, empty when absent or cancelled.
    std::string String(std::size_t index) const;
};

enum class TerminfoRead {
    kFound,     // entry holds the file the library would read
    kUnsure,    // leave it to the library (not found here, not readable, another search)
};

// The entry of term from the database, searched as the library searches it: $TERMINFO,
// ~/.terminfo, then the system's directories (TERMINFO_DIRS, a set-id program and the
// environment's command character are left to the library).
TerminfoRead ReadTerminfoFile(const std::string& term, TerminfoFile& entry);

// Parses the bytes of a compiled entry (the 16-bit and the 32-bit number formats); false
// when they are not one whole entry.
bool ParseTerminfo(const std::string& bytes, TerminfoFile& entry);

// A capability with the parameters first and second applied, when it uses only the simple
// operations (%i, %p1, %p2, %d, %%); false for any other, which the library must expand.
bool ExpandSimple(const std::string& capability, int first, int second, std::string& out);

}  // namespace zk
