// Every entry of the system's terminfo database (toe -a): the console either takes it for a
// terminal of the screen writer's ESC [ forms, or draws on it with the entry's own strings,
// or refuses it with one line that names it and says what it lacks, and then writes nothing.
// The entries drawn with their own strings get a terminal console on a pty here, in
// process, and every byte it writes, from its modes to its restore, must be one of the
// entry's own strings or a character.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen_writer_terminfo.h"
#include "platform/terminal_console.h"
#include "platform/terminal_env.h"
#include "platform/terminfo_file.h"
#include "tests/platform/terminal_pty.h"

extern "C" {
int setupterm(const char* name, int fd, int* error);
void* set_curterm(void* terminal);
int del_curterm(void* terminal);
char* tigetstr(const char* capname);
int tigetflag(const char* capname);
int tigetnum(const char* capname);
}

namespace zk {
namespace {

std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string ReadHostFileOrEmpty(const std::string& path) {
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

std::vector<std::string> DatabaseNames() {
    std::vector<std::string> names;
    std::string listing = Output("toe -a 2>/dev/null");
    std::size_t at = 0;
    while (at < listing.size()) {
        std::size_t end = listing.find('\n', at);
        if (end == std::string::npos) end = listing.size();
        std::string line = listing.substr(at, end - at);
        at = end + 1;
        std::size_t cut = line.find_first_of(" \t");
        std::string name = line.substr(0, cut);
        if (!name.empty() && (names.empty() || names.back() != name)) names.push_back(name);
    }
    return names;
}

// Sets the library up for name, for the checks of this test that ask it themselves (the
// console reads a plain entry from its file and leaves the library as it was).
bool SetUpLibrary(const std::string& name) {
    int error = 0;
    void* before = set_curterm(nullptr);
    setupterm(name.c_str(), STDOUT_FILENO, &error);
    if (before != nullptr) del_curterm(before);
    return error == 1;  // a hardcopy terminal is set up with an error return
}

bool Present(const char* capability) {
    const char* value = tigetstr(capability);
    return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

// The cells of a sample screen: text, box characters, every attribute class.
std::vector<std::uint8_t> SampleScreen(int variant) {
    std::vector<std::uint8_t> cells;
    const std::uint8_t attrs[] = {0x07, 0x1F, 0x70, 0x0F, 0x4E, 0x9F, 0x30, 0x07};
    for (int i = 0; i < 25 * 80; ++i) {
        int row = i / 80;
        int col = i % 80;
        std::uint8_t chr = static_cast<std::uint8_t>(col == 0 || col == 79 ? 0xB3 : 'a' + (row + col + variant) % 26);
        if ((col + variant) % 7 == 0) chr = ' ';
        cells.push_back(chr);
        cells.push_back(attrs[(row + col / 10 + variant) % 8]);
    }
    return cells;
}

// Whether out is made only of the entry's strings (tokens), NUL padding and characters;
// where it is not, why.
std::string OnlyOwnStrings(const std::string& out, const std::vector<std::string>& tokens) {
    std::vector<std::string> byFirst[256];  // the tokens by their first byte
    for (const std::string& token : tokens) {
        if (!token.empty()) byFirst[static_cast<unsigned char>(token[0])].push_back(token);
    }
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t best = 0;
        for (const std::string& token : byFirst[static_cast<unsigned char>(out[at])]) {
            if (token.size() > best && out.compare(at, token.size(), token) == 0) best = token.size();
        }
        if (best > 0) {
            at += best;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(out[at]);
        if (c == 0 || (c >= 0x20 && c < 0x7F)) {
            ++at;
            continue;
        }
        char hex[64];
        std::snprintf(hex, sizeof hex, "byte 0x%02x at %zu of %zu", c, at, out.size());
        return hex;
    }
    return "";
}

TEST(TerminfoDatabase, EveryEntryIsDrawnByItsOwnStringsOrRefused) {
    std::vector<std::string> names = DatabaseNames();
    if (names.empty()) GTEST_SKIP() << "toe is not installed";
    std::map<std::string, int> kinds;
    for (const std::string& name : names) {
        TerminalSettings settings;
        settings.term = name;
        settings.utf8 = false;
        settings.probeKeyboard = false;
        if (!ReadTerminfo(name, settings)) {
            // The library sets up no generic entry (gn): it reports it as it reports a name
            // it does not know, and the console takes both as an ESC [ terminal.
            EXPECT_NE(Output("infocmp -1 '" + name + "' 2>/dev/null").find("\tgn,"), std::string::npos)
                << name << ": an entry that the library does not set up";
            ++kinds["generic"];
            continue;
        }
        ASSERT_TRUE(SetUpLibrary(name)) << name;
        if (!settings.refusal.empty()) {
            ++kinds["refused"];
            // The console on a terminal: the open fails with its own result and writes
            // nothing to the terminal.
            test::Pty pty;
            TerminalConsole console(pty.Slave(), pty.Slave(), -1, settings);
            EXPECT_EQ(console.Open(), kErrTerminalType) << name;
            console.Bell();
            console.Close();
            EXPECT_EQ(console.BytesWritten(), 0u) << name;
            EXPECT_TRUE(!Present("cup") || tigetflag("hc") > 0 || tigetflag("os") > 0) << name;
            EXPECT_NE(settings.refusal.find("'" + name + "'"), std::string::npos) << settings.refusal;
            EXPECT_EQ(settings.refusal.find('\n'), std::string::npos) << name;
            continue;
        }
        ASSERT_TRUE(Present("cup")) << name;
        if (settings.ansi) {
            ++kinds["ansi"];
            EXPECT_EQ(TerminfoPut(tigetstr("cup"), 4, 9).find("\x1b[5;10H"), 0u) << name;
            continue;
        }
        ++kinds["own"];
        const TerminfoStrings& s = settings.strings;
        std::vector<std::string> tokens;
        for (const std::string* capability : {&s.sgr0, &s.bold, &s.rev, &s.smso}) {
            if (!capability->empty()) tokens.push_back(TerminfoPut(*capability));
        }
        for (int both = 1; both < 4; ++both) {
            tokens.push_back(TerminfoAttributes(s.sgr, (both & 1) != 0, (both & 2) != 0));
        }
        for (int colour = 0; colour < 16 && settings.colour; ++colour) {
            tokens.push_back(TerminfoPut(s.setaf, colour));
            tokens.push_back(TerminfoPut(s.setab, colour));
        }
        for (int row = 0; row < 30; ++row) {
            for (int col = 0; col < (row < 25 ? 80 : 1); ++col) tokens.push_back(TerminfoPut(s.cup, row, col));
        }
        for (const std::string* capability : {&s.smkx, &s.rmkx, &s.civis, &s.cnorm, &s.clear}) {
            if (!capability->empty()) tokens.push_back(TerminfoPut(*capability));
        }
        tokens.push_back("\r\n");  // the line end after the last screen, for the shell's prompt
        // The whole console on a terminal: its modes, two screens, the cursor hidden and
        // shown, a resize, and the restore at the end.
        test::Pty pty;
        TerminalConsole console(pty.Slave(), pty.Slave(), -1, settings);
        // What the console writes, read as it comes: a frame may be larger than the pty
        // holds.
        std::string out;
        std::atomic<bool> done{false};
        std::thread reader([&] {
            char buffer[4096];
            for (;;) {
                pollfd in{pty.Master(), POLLIN, 0};
                if (poll(&in, 1, 1) > 0) {
                    ssize_t n = read(pty.Master(), buffer, sizeof buffer);
                    if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
                } else if (done) {
                    return;
                }
            }
        });
        ASSERT_EQ(console.Open(), 0) << name;
        std::vector<std::uint8_t> first = SampleScreen(0);
        console.WriteCellStr(first.data(), 25 * 80 * 2, 0, 0);
        CursorType hidden{};
        hidden.attr = 0xFFFF;
        console.SetCurType(hidden);
        std::vector<std::uint8_t> second = SampleScreen(3);
        console.WriteCellStr(second.data(), 25 * 80 * 2, 0, 0);
        console.SetCurType(CursorType{});
        console.SetCurPos(12, 40);
        pty.Resize(30, 100);  // a larger terminal: cleared, by blanks where it has no clear
        console.Disturbed();
        console.WriteCellStr(first.data(), 80 * 2, 0, 0);
        console.Close();
        done = true;
        reader.join();
        ASSERT_EQ(out.size(), console.BytesWritten()) << name;
        ASSERT_GT(out.size(), 2000u) << name;
        std::string why = OnlyOwnStrings(out, tokens);
        EXPECT_EQ(why, "") << name << ": not its own string";
    }
    // The database is the whole of it, not a few entries.
    EXPECT_GT(kinds["ansi"], 300) << "ncurses-term is needed";
    EXPECT_GT(kinds["own"], 500);
    EXPECT_GT(kinds["refused"], 200);
    for (const auto& [kind, count] : kinds) RecordProperty(kind, count);
}

}  // namespace
}  // namespace zk

namespace zk {
namespace {

bool SameSettings(const TerminalSettings& a, const TerminalSettings& b, std::string& why) {
    std::vector<std::string> aKeys, bKeys;
    for (const KeyString& key : a.keys) aKeys.push_back(key.name + "=" + key.bytes);
    for (const KeyString& key : b.keys) bKeys.push_back(key.name + "=" + key.bytes);
    const TerminfoStrings& s = a.strings;
    const TerminfoStrings& t = b.strings;
    const bool sameStrings = s.cup == t.cup && s.clear == t.clear && s.sgr0 == t.sgr0 &&
                             s.sgr == t.sgr && s.setaf == t.setaf && s.setab == t.setab &&
                             s.bold == t.bold && s.rev == t.rev && s.smso == t.smso &&
                             s.civis == t.civis && s.cnorm == t.cnorm && s.smkx == t.smkx &&
                             s.rmkx == t.rmkx && s.colours == t.colours &&
                             s.autoMargins == t.autoMargins && s.eatNewline == t.eatNewline;
    why = a.colour != b.colour                     ? "colour"
          : a.backColourErase != b.backColourErase ? "bce"
          : a.refusal != b.refusal                 ? "refusal: " + a.refusal + " / " + b.refusal
          : a.ansi != b.ansi                       ? "ansi"
          : !sameStrings                           ? "strings"
          : aKeys != bKeys                         ? "keys"
                                                   : "";
    return why.empty();
}

// Every entry of the database: what the console takes from the entry's file is what the
// library gives, and the plain entries of the ESC [ forms (most of the common terminals)
// are read from their files without the library.
TEST(TerminfoDatabase, TheFileReaderGivesWhatTheLibraryGives) {
    std::vector<std::string> names = DatabaseNames();
    if (names.empty()) GTEST_SKIP() << "toe is not installed";
    int fromFiles = 0;
    for (const std::string& name : names) {
        TerminalSettings ours;
        ours.term = name;
        TerminalSettings library = ours;
        int libraryColours = -1;
        const bool found = ReadTerminfoThroughLibrary(name, library, &libraryColours);
        EXPECT_EQ(ReadTerminfo(name, ours), found) << name;
        std::string why;
        if (found) {
            EXPECT_TRUE(SameSettings(ours, library, why)) << name << ": " << why;
        }
        EXPECT_EQ(TerminfoColours(name), found ? libraryColours : -1) << name;

        TerminfoFile file;
        if (ReadTerminfoFile(name, file) != TerminfoRead::kFound) continue;
        ASSERT_TRUE(found) << name << ": a file that the library does not set up";
        ASSERT_TRUE(SetUpLibrary(name)) << name;
        for (TerminfoFlag flag : {TerminfoFlag::kAm, TerminfoFlag::kXenl, TerminfoFlag::kHc,
                                  TerminfoFlag::kOs, TerminfoFlag::kBce}) {
            const char* flagName[] = {"", "am", "", "", "xenl", "", "", "hc", "", "", "", "",
                                      "", "", "", "os"};
            const char* capname = flag == TerminfoFlag::kBce ? "bce" : flagName[static_cast<int>(flag)];
            EXPECT_EQ(file.Flag(flag), tigetflag(capname) > 0) << name << " " << capname;
        }
        EXPECT_EQ(file.Number(TerminfoNumber::kColors), std::max(-1, tigetnum("colors"))) << name;
        const struct {
            const char* name;
            std::size_t index;
        } strings[] = {{"cr", 2},    {"csr", 3},   {"clear", 5}, {"el", 6},    {"cup", 10},
                       {"civis", 13}, {"cnorm", 16}, {"bold", 27}, {"rev", 34},  {"smso", 35},
                       {"sgr0", 39}, {"kbs", 55},  {"kf10", 67}, {"kend", 164}, {"kf12", 217},
                       {"ri", 130},  {"sgr", 131}, {"setaf", 359}, {"setab", 360}};
        for (const auto& string : strings) {
            const char* value = tigetstr(string.name);
            std::string expected = value == nullptr || value == reinterpret_cast<const char*>(-1)
                                       ? ""
                                       : value;
            EXPECT_EQ(file.String(string.index), expected) << name << " " << string.name;
        }
        TerminalSettings plain;
        if (ReadTerminfo(name, plain) && plain.ansi && plain.refusal.empty()) ++fromFiles;
    }
    EXPECT_GT(fromFiles, 200) << "the plain entries are read from their files";
    RecordProperty("from files", fromFiles);
}

// A compiled entry cut short anywhere, or with its counts or offsets made wrong, is refused
// whole, never read past its end.
TEST(TerminfoFile, DamagedEntriesAreRefused) {
    std::string bytes = ReadHostFileOrEmpty("/usr/share/terminfo/x/xterm-256color");
    if (bytes.empty()) bytes = ReadHostFileOrEmpty("/lib/terminfo/x/xterm-256color");
    if (bytes.empty()) GTEST_SKIP() << "no xterm-256color entry";
    TerminfoFile entry;
    ASSERT_TRUE(ParseTerminfo(bytes, entry));
    EXPECT_EQ(entry.String(10), "\x1b[%i%p1%d;%p2%dH");
    EXPECT_EQ(entry.Number(TerminfoNumber::kColors), 256);
    const std::size_t standard = 12 + static_cast<std::size_t>(bytes[2] | bytes[3] << 8);
    for (std::size_t length = 0; length < standard; ++length) {
        EXPECT_FALSE(ParseTerminfo(bytes.substr(0, length), entry)) << length;
    }
    struct Damage {
        std::size_t at;
        char value;
    };
    const Damage damages[] = {{0, 0x1B},  // no magic number
                              {3, '\x80'},  // a negative size of the names
                              {11, '\x7F'}};  // a string table beyond the end
    for (const Damage& damage : damages) {
        std::string bad = bytes;
        bad[damage.at] = damage.value;
        EXPECT_FALSE(ParseTerminfo(bad, entry)) << damage.at;
    }
}

TEST(TerminfoFile, SimpleExpansionOrNone) {
    struct Case {
        const char* capability;
        bool simple;
        const char* out;
    };
    const Case cases[] = {
        {"\x1b[%i%p1%d;%p2%dH", true, "\x1b[5;10H"},
        {"\x1b[%p1%d;%p2%dr", true, "\x1b[4;9r"},
        {"\x1b[K$<3>", true, "\x1b[K$<3>"},  // padding stays for the caller to drop
        {"100%%", true, "100%"},
        {"\x1b=%p1%' '%+%c%p2%' '%+%c", false, ""},
        {"\x1b[%p1%{1}%+%dH", false, ""},
        {"%d", false, ""},  // nothing to print
        {"%p3%d", false, ""},
        {"50%", false, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(ExpandSimple(c.capability, 4, 9, out), c.simple) << c.capability;
        if (c.simple) {
            EXPECT_EQ(out, c.out) << c.capability;
        }
    }
}

}  // namespace
}  // namespace zk
