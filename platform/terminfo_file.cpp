// The terminfo database's compiled entries read directly, as ncurses' library reads them.
#include "platform/terminfo_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#ifndef ZK_TERMINFO_SYSTEM_DIRS
#define ZK_TERMINFO_SYSTEM_DIRS "/etc/terminfo:/lib/terminfo:/usr/share/terminfo"
#endif

namespace zk {

namespace {

constexpr std::size_t kMaxEntryBytes = 32768;  // the library's own limit for an entry
// Octal: 0432 is 0x11A, so with the low byte stored first a 16-bit entry begins with the bytes 1A
// 01; 01036 below is 0x21E, the bytes 1E 02.
constexpr int kMagic16 = 0432;                 // numbers in 16 bits
constexpr int kMagic32 = 01036;                // numbers in 32 bits
constexpr std::size_t kCommandCharacter = 9;   // cmdch: a prototype the library rewrites

// Reads two bytes, low byte first, as a signed number: FF FF gives -1 and FE FF gives -2, the
// marks ParseTerminfo looks for among the string offsets. The caller must have checked that at + 1
// lies inside bytes.
int Short(const std::string& bytes, std::size_t at) {
    auto low = static_cast<unsigned char>(bytes[at]);
    auto high = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

std::int32_t Long(const std::string& bytes, std::size_t at) {
    // Built from the fourth byte down to the first, so the byte at the lowest place ends up as the
    // low one. The arithmetic is unsigned until the final cast, which turns FF FF FF FF into -1.
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return static_cast<std::int32_t>(value);
}

// The whole file, when it is a regular file of an entry's size at most; false otherwise.
bool ReadWhole(const std::string& path, std::string& bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bytes.clear();
    char buffer[4096];
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        // The size is tested before the append, so bytes never grows past the limit; a file of
        // exactly 32768 bytes still passes. A failed read, also one cut short by a signal, refuses
        // the file.
        if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > kMaxEntryBytes) {
            ok = false;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    // Both ways out of the loop pass here, so the descriptor is closed on failure too.
    close(fd);
    return ok;
}

bool IsDirectory(const std::string& path) {
    struct stat status {};
    // stat follows symbolic links, so a link to a directory counts as one.
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

bool TerminfoFile::Flag(TerminfoFlag flag) const {
    auto index = static_cast<std::size_t>(flag);
    // Entries may store fewer flags than the standard table has, so a place past the end reads as
    // not set. The bytes were stored signed: a cancelled flag is negative and fails the same test
    // as an absent one.
    return index < flags.size() && flags[index] > 0;
}

std::int32_t TerminfoFile::Number(TerminfoNumber number) const {
    auto index = static_cast<std::size_t>(number);
    // A place past the end and a negative stored number both give -1, so callers have one value to
    // test for.
    return index < numbers.size() && numbers[index] >= 0 ? numbers[index] : -1;
}

std::string TerminfoFile::String(std::size_t index) const {
    if (index >= offsets.size() || offsets[index] < 0) return "";
    // Copies from the offset to the next NUL. This stays inside the table only because
    // ParseTerminfo accepts an offset after it has found a NUL behind it; keep that check if
    // offsets are ever filled elsewhere.
    return std::string(table.c_str() + offsets[index]);
}

bool ParseTerminfo(const std::string& bytes, TerminfoFile& entry) {
    // The header is six 16-bit numbers, 12 bytes, and all of them are read before any other size
    // check.
    if (bytes.size() < 12) return false;
    const int magic = Short(bytes, 0);
    if (magic != kMagic16 && magic != kMagic32) return false;
    const int nameSize = Short(bytes, 2);
    const int boolCount = Short(bytes, 4);
    const int numCount = Short(bytes, 6);
    const int strCount = Short(bytes, 8);
    const int tableSize = Short(bytes, 10);
    // The counts are signed in the file. A negative one must be refused before the casts below,
    // which would turn it into a huge size.
    if (nameSize < 1 || boolCount < 0 || numCount < 0 || strCount < 0 || tableSize < 0) {
        return false;
    }
    const std::size_t numberBytes = magic == kMagic32 ? 4 : 2;
    std::size_t at = 12 + static_cast<std::size_t>(nameSize);
    const std::size_t flagsAt = at;
    at += static_cast<std::size_t>(boolCount);
    // For example a name of 25 bytes puts the flags at 37; with 38 flags the numbers would start
    // at 75 and are moved to 76.
    if (at % 2 != 0) ++at;  // the numbers start on an even byte
    const std::size_t numbersAt = at;
    at += static_cast<std::size_t>(numCount) * numberBytes;
    const std::size_t offsetsAt = at;
    at += static_cast<std::size_t>(strCount) * 2;
    const std::size_t tableAt = at;
    at += static_cast<std::size_t>(tableSize);
    // The place only grows from section to section, so this one test covers the flags, numbers,
    // offsets and table. Each count is at most 32767, so the sum cannot overflow. Bytes after the
    // table are accepted and left unread.
    if (at > bytes.size()) return false;

    // The entry is overwritten from here on. A bad string offset further down still returns false,
    // so on failure the caller must not use what the entry holds.
    entry.flags.assign(static_cast<std::size_t>(boolCount), 0);
    for (std::size_t i = 0; i < entry.flags.size(); ++i) {
        entry.flags[i] = static_cast<std::int8_t>(bytes[flagsAt + i]);
    }
    entry.numbers.assign(static_cast<std::size_t>(numCount), -1);
    for (std::size_t i = 0; i < entry.numbers.size(); ++i) {
        std::size_t place = numbersAt + i * numberBytes;
        entry.numbers[i] = numberBytes == 4 ? Long(bytes, place) : Short(bytes, place);
    }
    entry.table.assign(bytes, tableAt, static_cast<std::size_t>(tableSize));
    entry.offsets.assign(static_cast<std::size_t>(strCount), -1);
    for (std::size_t i = 0; i < entry.offsets.size(); ++i) {
        int offset = Short(bytes, offsetsAt + i * 2);
        // Absent and cancelled strings are both kept as -1, which String() reads as empty.
        if (offset == -1 || offset == -2) {
            entry.offsets[i] = -1;
            continue;
        }
        // A string must start in the table and end there with its NUL.
        if (offset < 0 || static_cast<std::size_t>(offset) >= entry.table.size() ||
            entry.table.find('\0', static_cast<std::size_t>(offset)) == std::string::npos) {
            return false;
        }
        entry.offsets[i] = offset;
    }
    return true;
}

// The first readable file that carries the name decides: if it does not parse, the answer is
// kUnsure and later directories are not tried, since a search by the library could stop at that
// same file.
TerminfoRead ReadTerminfoFile(const std::string& term, TerminfoFile& entry) {
    // Names the library refuses or looks up in ways of its own.
    if (term.empty() || term == "." || term == ".." || term.find('/') != std::string::npos ||
        term.size() > 255) {
        return TerminfoRead::kUnsure;
    }
    // A set-id program ignores the user's variables; TERMINFO_DIRS has pieces of its own.
    if (getuid() != geteuid() || getgid() != getegid()) return TerminfoRead::kUnsure;
    // Being set is enough, even to an empty value.
    if (std::getenv("TERMINFO_DIRS") != nullptr) return TerminfoRead::kUnsure;

    std::vector<std::string> directories;
    if (const char* own = std::getenv("TERMINFO"); own != nullptr && *own != '\0') {
        directories.emplace_back(own);
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        directories.push_back(std::string(home) + "/.terminfo");
    }
    const std::string system = ZK_TERMINFO_SYSTEM_DIRS;
    // Splits at the colons and drops empty pieces. With "/a:/b" the pieces start at 0 and 3; after
    // the second one the place becomes 6, past the size of 5, and the loop ends.
    for (std::size_t at = 0; at <= system.size();) {
        std::size_t end = system.find(':', at);
        if (end == std::string::npos) end = system.size();
        if (end > at) directories.push_back(system.substr(at, end - at));
        at = end + 1;
    }

    char hex[3];
    // The cast keeps a first byte above 0x7F from being extended to a negative number; the result
    // is two digits and the NUL, which fill the buffer.
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
    for (const std::string& directory : directories) {
        if (!IsDirectory(directory)) continue;
        // The database is laid out with either the first letter or its hexadecimal code as
        // subdirectory, so "xterm" is looked for under x and then under 78.
        for (const std::string& leaf : {std::string(1, term[0]), std::string(hex)}) {
            const std::string path = directory + "/" + leaf + "/" + term;
            if (access(path.c_str(), R_OK) != 0) continue;
            std::string bytes;
            if (!ReadWhole(path, bytes) || !ParseTerminfo(bytes, entry)) {
                return TerminfoRead::kUnsure;
            }
            // The library rewrites an entry with a command character; it reports a generic
            // entry (gn) as it reports a name it does not know.
            if (!entry.String(kCommandCharacter).empty() || entry.Flag(TerminfoFlag::kGn)) {
                return TerminfoRead::kUnsure;
            }
            return TerminfoRead::kFound;
        }
    }
    return TerminfoRead::kUnsure;
}

bool ExpandSimple(const std::string& capability, int first, int second, std::string& out) {
    out.clear();
    // A copy that %i may raise. For example ESC [ %i%p1%d;%p2%dH with 4 and 9 becomes ESC [ 5;10H:
    // %i makes them 5 and 10, each %p pushes one, each %d pops and prints it.
    int params[2] = {first, second};
    std::vector<int> stack;
    for (std::size_t i = 0; i < capability.size(); ++i) {
        char c = capability[i];
        if (c != '%') {
            out += c;
            continue;
        }
        // A lone '%' at the end has no operation, so the string is refused.
        if (++i >= capability.size()) return false;
        switch (capability[i]) {
            case '%': out += '%'; break;
            case 'i': ++params[0]; ++params[1]; break;
            case 'p':
                if (i + 1 >= capability.size() || (capability[i + 1] != '1' && capability[i + 1] != '2')) {
                    return false;
                }
                // The index moves on to the digit, so the loop does not copy it to the output; '1'
                // and '2' become the places 0 and 1.
                stack.push_back(params[capability[++i] - '1']);
                break;
            case 'd':
                if (stack.empty()) return false;
                out += std::to_string(stack.back());
                stack.pop_back();
                break;
            // On any false return, out may already hold the part expanded so far and must be
            // thrown away.
            default: return false;
        }
    }
    return true;
}

}  // namespace zk
