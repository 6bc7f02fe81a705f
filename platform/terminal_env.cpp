// What the terminal console learns of its environment: the terminal's colours from its
// compiled terminfo entry, the locale's character set, ESCDELAY and whether the line is a
// remote one.
#include "platform/terminal_env.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/split.h"

namespace zk {

namespace {

std::uint16_t ReadU16(const std::string& data, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) |
                                      (static_cast<unsigned char>(data[at + 1]) << 8));
}

// The header of a compiled terminfo entry: the size of its numbers (2 bytes in the legacy
// format, 4 in the extended-number one) and the sizes of its first sections.
struct EntryHeader {
    std::size_t numberSize = 0;
    std::size_t namesSize = 0;
    std::size_t boolCount = 0;
    std::size_t numberCount = 0;
};
constexpr std::size_t kHeaderSize = 12;

// False when data is no compiled terminfo entry.
bool ReadHeader(const std::string& data, EntryHeader& header) {
    if (data.size() < kHeaderSize) return false;
    std::uint16_t magic = ReadU16(data, 0);
    header.numberSize = magic == 0x011A ? 2 : magic == 0x021E ? 4 : 0;
    if (header.numberSize == 0) return false;
    header.namesSize = ReadU16(data, 2);
    header.boolCount = ReadU16(data, 4);
    header.numberCount = ReadU16(data, 6);
    return true;
}

// The colours number of a compiled terminfo entry, -1 when absent or unreadable.
int ColoursFromEntry(const std::string& data) {
    constexpr std::size_t kColoursIndex = 13;
    EntryHeader header;
    if (!ReadHeader(data, header)) return -1;
    if (header.numberCount <= kColoursIndex) return 0;
    std::size_t numbers = kHeaderSize + header.namesSize + header.boolCount;
    numbers += numbers & 1;  // the numbers start on an even offset
    std::size_t at = numbers + kColoursIndex * header.numberSize;
    if (at + header.numberSize > data.size()) return -1;
    std::int32_t value = static_cast<std::int16_t>(ReadU16(data, at));
    if (header.numberSize == 4) {
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadU16(data, at)) |
                                          (static_cast<std::uint32_t>(ReadU16(data, at + 2)) << 16));
    }
    return value < 0 ? 0 : static_cast<int>(value);
}

// Whether a compiled terminfo entry states bce (boolean 28 in the standard order).
bool BackColourEraseFromEntry(const std::string& data) {
    constexpr std::size_t kBceIndex = 28;
    EntryHeader header;
    if (!ReadHeader(data, header)) return false;
    std::size_t at = kHeaderSize + header.namesSize + kBceIndex;
    return header.boolCount > kBceIndex && at < data.size() && data[at] == 1;
}

// A whole small file. Plain reads: a C++ file stream would set up the stream library's locale
// machinery, some hundreds of kilobytes of resident pages in every program's start.
bool ReadFile(const std::string& path, std::string& data) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    data.clear();
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            return n == 0;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
}

// The compiled terminfo entry of term, searched as the terminfo library searches: TERMINFO,
// ~/.terminfo, TERMINFO_DIRS (an empty part for the system's directories), then those.
bool ReadTerminfoEntry(const std::string& term, std::string& data) {
    if (term.empty() || term.find('/') != std::string::npos || term[0] == '.') return false;
    std::vector<std::string> dirs;
    if (const char* own = std::getenv("TERMINFO"); own != nullptr && *own != '\0') {
        dirs.emplace_back(own);
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        dirs.push_back(std::string(home) + "/.terminfo");
    }
    const char* system[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo",
                            "/usr/lib/terminfo"};
    if (const char* list = std::getenv("TERMINFO_DIRS"); list != nullptr && *list != '\0') {
        for (std::string& dir : SplitList(list, ':')) {
            if (dir.empty()) {
                dirs.insert(dirs.end(), std::begin(system), std::end(system));
            } else {
                dirs.push_back(std::move(dir));
            }
        }
    }
    dirs.insert(dirs.end(), std::begin(system), std::end(system));
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
    for (const std::string& dir : dirs) {
        if (ReadFile(dir + "/" + term[0] + "/" + term, data) ||
            ReadFile(dir + "/" + hex + "/" + term, data)) {
            return true;
        }
    }
    return false;
}

}  // namespace

int TerminfoColours(const std::string& term) {
    std::string data;
    return ReadTerminfoEntry(term, data) ? ColoursFromEntry(data) : -1;
}

bool TerminfoBackColourErase(const std::string& term) {
    std::string data;
    return ReadTerminfoEntry(term, data) && BackColourEraseFromEntry(data);
}

bool LocaleIsUtf8() {
    auto isUtf8 = [](std::string name) {
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
    };
    // A private locale object, so the program's own locale (the C locale) stays as it is.
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale != static_cast<locale_t>(nullptr)) {
        bool utf8 = isUtf8(nl_langinfo_l(CODESET, locale));
        freelocale(locale);
        return utf8;
    }
    // The locale is named but not installed: believe its name.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return isUtf8(value);
    }
    return false;
}

TerminalSettings TerminalSettings::FromEnvironment() {
    TerminalSettings settings;
    const char* term = std::getenv("TERM");
    settings.term = term != nullptr ? term : "";
    const char* noColour = std::getenv("NO_COLOR");
    std::string entry;
    int colours = -1;
    if (ReadTerminfoEntry(settings.term, entry)) {
        colours = ColoursFromEntry(entry);
        settings.backColourErase = BackColourEraseFromEntry(entry);
    }
    settings.colour = !(noColour != nullptr && *noColour != '\0') && settings.term != "dumb" &&
                      !(colours >= 0 && colours < 8);
    settings.utf8 = LocaleIsUtf8();
    bool ssh = std::getenv("SSH_CONNECTION") != nullptr || std::getenv("SSH_TTY") != nullptr;
    settings.escTimeoutMs = ssh ? 100 : 25;
    settings.probeTimeoutMs = ssh ? 300 : 100;
    if (const char* delay = std::getenv("ESCDELAY"); delay != nullptr && *delay != '\0') {
        char* end = nullptr;
        long ms = std::strtol(delay, &end, 10);
        if (*end == '\0' && ms >= 0) settings.escTimeoutMs = static_cast<std::uint32_t>(std::min(ms, 5000L));
    }
    settings.probeKeyboard = settings.term != "dumb";
    return settings;
}

}  // namespace zk
