// Keys end to end: the built keyview runs in a real terminal under tmux with TERM set to each
// terminal type; keys go in as tmux key names (which tmux turns into its own sequences) and
// as the raw bytes that each terminal type sends, and the codes keyview shows are checked.
// Then the terminal must be sane again after keyview ends, normally or by a signal.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace zk::test {
namespace {

// Drives keyview through a tmux pane and compares the codes on its screen with tables of expected
// ones. A test calls Start once for its terminal type, then Check for each table; Check sends
// keys, waits for keyview's numbered lines and compares them one by one. The running count shown_
// ties a key to its line, so a key that gives no line, or two, puts the later comparisons out of
// step. The ending tests go on to WaitExit and then ExpectSaneTerminal, which reads files that the
// pane's shell writes after keyview has ended.
const std::string kKeyview = std::string(ZK_BIN_DIR) + "/keyview";

// One key: sent by tmux key name, or as raw bytes; what KeyRead and KeyReadMarked give.
struct KeyCase {
    // Used just in failure messages, so two tables may hold the same label.
    const char* label;
    // Set exactly one of name and bytes: Send looks at name first and turns to bytes when it is
    // null.
    const char* name;   // tmux key name, or null
    // Ends at the first NUL, so a key that sends a zero byte cannot be written here. A hex escape
    // takes in all hex digits that follow, which is why Esc and a letter a stand as two joined
    // literals.
    const char* bytes;  // raw bytes, when name is null
    // The high byte is the PC scan code and the low byte the character, or 0 for a key without
    // one: a gives 0x1E61, Up gives 0x4800.
    unsigned read;
    // Equal to read for most keys, but tells apart some that read gives alike: Up and Shift+Up
    // both read 0x4800, while Shift+Up is marked 0x48E0; Enter and the keypad slash are 0x1C0D and
    // 0xE02F.
    unsigned marked;
};

// One line of keyview.
struct Shown {
    unsigned read = 0, marked = 0, chr = 0, scan = 0, status = 0, shift = 0;
};

// A file that cannot be opened gives an empty string, not an error; KeyviewPid relies on this when
// there is no pid file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class KeysEndToEnd : public ::testing::Test {
protected:
    // A skip here also keeps the test body from running, so session_ is not used before Start has
    // made it.
    void SetUp() override {
        if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        if (access(kKeyview.c_str(), X_OK) != 0) GTEST_SKIP() << "keyview was not built";
    }

    // Starts keyview with TERM=term. After it ends, the same pane records stty -a and then
    // reads, for 0.3 s, whatever input is left, so that leaked key bytes show up.
    void Start(const std::string& term) {
        std::string pidFile = dir_ / "pid", stty = dir_ / "stty", leak = dir_ / "leak";
        // The inner sh writes its own pid and then execs keyview, which keeps that pid, so the
        // file names keyview itself. The order after it matters: $? is saved before stty
        // overwrites it, and stty -a runs before the pane is put into non-canonical mode, so it
        // records what keyview left behind. With min 0 time 3 a read returns empty after 0.3 s,
        // which od takes as end of file. The last (exit $s) hands keyview's status on as the
        // pane's own.
        std::string command =
            "sh -c 'echo $$ > " + pidFile + "; exec " + kKeyview + "'; s=$?; " +
            "stty -a > " + stty + " 2>&1; stty -icanon min 0 time 3; od -An -tx1 > " + leak +
            "; stty icanon; (exit $s)";
        session_ = std::make_unique<TmuxSession>(command, std::map<std::string, std::string>{},
                                                 80, 25, term);
        // Waiting for this text means keyview is up before the first key is sent, and that the pid
        // file exists, since it is written before the exec.
        ASSERT_TRUE(session_->WaitFor("F10 twice: quit")) << session_->ScreenText();
        EXPECT_FALSE(CursorShown());  // keyview hides it
        // A new keyview numbers its lines from 1, so the count starts again with it.
        shown_ = 0;
    }

    // Sends the keys (in groups that fit on keyview's screen) and checks what keyview shows.
    void Check(const std::vector<KeyCase>& cases) {
        constexpr std::size_t kGroup = 16;
        for (std::size_t first = 0; first < cases.size(); first += kGroup) {
            std::size_t end = std::min(cases.size(), first + kGroup);
            // A whole group is sent without waiting, so keyview must also split keys that arrive
            // back to back. Two F10 in a row would end it, so no table may place them next to each
            // other, nor may one table end and the next begin with F10.
            for (std::size_t i = first; i < end; ++i) Send(cases[i]);
            std::map<unsigned, Shown> lines = WaitForLines(shown_ + static_cast<unsigned>(end - first));
            for (std::size_t i = first; i < end; ++i) {
                const KeyCase& key = cases[i];
                unsigned number = shown_ + static_cast<unsigned>(i - first) + 1;
                auto it = lines.find(number);
                ASSERT_NE(it, lines.end()) << key.label << ": no line " << number << "\n"
                                           << session_->ScreenText();
                EXPECT_EQ(it->second.read, key.read)
                    << key.label << std::hex << ": KeyRead " << it->second.read << " wanted "
                    << key.read;
                EXPECT_EQ(it->second.marked, key.marked)
                    << key.label << std::hex << ": KeyReadMarked " << it->second.marked
                    << " wanted " << key.marked;
                // The same status is wanted for Shift, Ctrl and Alt keys as for plain ones.
                EXPECT_EQ(it->second.status, 0x40u) << key.label;
            }
            // Moves on by group, not by table, so the next group or the next call of Check carries
            // on the numbering.
            shown_ += static_cast<unsigned>(end - first);
        }
    }

    void Send(const KeyCase& key) {
        if (key.name) session_->SendKeys(key.name);
        else session_->SendBytes(key.bytes);
    }

    // A lone Esc must reach keyview alone: a key right after it would make an Alt key.
    void CheckLoneEsc() {
        // Sent once by name and once as the raw byte. The wait between them keeps the second Esc
        // from arriving while keyview may still be deciding whether the first one begins a
        // sequence.
        session_->SendKeys("Escape");
        std::map<unsigned, Shown> lines = WaitForLines(shown_ + 1);
        ++shown_;
        ASSERT_TRUE(lines.count(shown_)) << session_->ScreenText();
        EXPECT_EQ(lines[shown_].read, 0x011Bu);
        session_->SendBytes("\x1b");
        lines = WaitForLines(shown_ + 1);
        ++shown_;
        ASSERT_TRUE(lines.count(shown_)) << session_->ScreenText();
        EXPECT_EQ(lines[shown_].read, 0x011Bu);
    }

    // Waits until keyview shows line number last, and returns the lines on the screen.
    std::map<unsigned, Shown> WaitForLines(unsigned last) {
        char wanted[16];
        // The number is padded as on keyview's screen, so for 17 the text waited for is "0017
        // read".
        std::snprintf(wanted, sizeof wanted, "%04u  read", last);
        // EXPECT and not ASSERT, since ASSERT needs a function that returns void. After a timeout
        // the lines that did come are still returned, and the caller finds the missing number.
        EXPECT_TRUE(session_->WaitFor(wanted)) << "line " << last << " never came\n"
                                               << session_->ScreenText();
        std::map<unsigned, Shown> lines;
        for (const std::string& row : session_->Capture()) {
            std::size_t at = row.find("  read ");
            // The four digits of the number stand just before the match, so a match nearer the
            // start of the row has no number, and at - 4 would wrap around.
            if (at == std::string::npos || at < 4) continue;
            unsigned number = 0;
            Shown shown;
            // The row counts when all seven fields are read; one that is only partly drawn is left
            // out.
            if (std::sscanf(row.c_str() + at - 4,
                            "%4u  read %4x  marked %4x  chr %2x  scan %2x  st %2x  shift %4x",
                            &number, &shown.read, &shown.marked, &shown.chr, &shown.scan,
                            &shown.status, &shown.shift) == 7)
                lines[number] = shown;
        }
        return lines;
    }

    int KeyviewPid() {
        // Missing or empty text gives 0, which the test on the return line turns into -1.
        int pid = std::atoi(ReadFile(dir_ / "pid").c_str());
        // Only ever signal the keyview this test started.
        std::string comm = ReadFile("/proc/" + std::to_string(pid) + "/comm");
        // Pids of 1 and below are refused because kill gives 0 and negative values a wider
        // meaning, such as a whole process group. comm ends in a newline, so its start is
        // compared; it would still be sh if the exec had not happened.
        return pid > 1 && comm.rfind("keyview", 0) == 0 ? pid : -1;
    }

    bool CursorShown() {
        std::string flag = RunCapture(TmuxCommand() + " display-message -p -t " +
                                      session_->Name() + " '#{cursor_flag}' 2>/dev/null");
        // tmux prints 1 or 0 and a newline, so the start is compared. Errors are discarded, and
        // empty output counts as not shown.
        return flag.rfind("1", 0) == 0;
    }

    // The terminal after keyview (call after WaitExit, when the pane's shell has written its
    // files): echo and canonical input on, cursor shown, and no key bytes left for the shell.
    void ExpectSaneTerminal() {
        std::string stty = ReadFile(dir_ / "stty");
        std::istringstream words(stty);
        // stty -a writes a flag that is off with a leading minus: -echo sets echo to false, isig
        // sets isig to true. Other words, such as speeds and control characters, land in the map
        // too and do no harm.
        std::map<std::string, bool> flags;
        for (std::string word; words >> word;) {
            // A lone ; becomes empty here; word[0] is then the terminating NUL, so it is stored
            // under the empty name.
            if (!word.empty() && word.back() == ';') word.pop_back();
            if (word[0] == '-') flags[word.substr(1)] = false;
            else flags[word] = true;
        }
        // A flag that stty did not list is created as false by the lookup, so it fails like one
        // that is off.
        EXPECT_TRUE(flags["echo"]) << stty;
        EXPECT_TRUE(flags["icanon"]) << stty;
        EXPECT_TRUE(flags["isig"]) << stty;
        EXPECT_TRUE(flags["icrnl"]) << stty;
        EXPECT_TRUE(flags["opost"]) << stty;
        EXPECT_TRUE(CursorShown());
        // od prints leftover input as hex: xyz and Up would appear as 78 79 7a 1b 5b 41.
        EXPECT_EQ(ReadFile(dir_ / "leak"), "") << "key bytes reached the shell";
    }

    // Declared before session_ and so destroyed after it, as the pane's shell writes its files
    // here.
    TempDir dir_;
    // Made in Start and not in SetUp, because TERM differs from test to test.
    std::unique_ptr<TmuxSession> session_;
    // Number of the last keyview line already accounted for; the next key is expected at shown_ +
    // 1.
    unsigned shown_ = 0;
};

// Keys as tmux itself sends them (the same whatever TERM the program has).
const std::vector<KeyCase> kTmuxKeys = {
    {"Up", "Up", nullptr, 0x4800, 0x4800},           {"Down", "Down", nullptr, 0x5000, 0x5000},
    {"Left", "Left", nullptr, 0x4B00, 0x4B00},       {"Right", "Right", nullptr, 0x4D00, 0x4D00},
    {"Home", "Home", nullptr, 0x4700, 0x4700},       {"End", "End", nullptr, 0x4F00, 0x4F00},
    {"PgUp", "PPage", nullptr, 0x4900, 0x4900},      {"PgDn", "NPage", nullptr, 0x5100, 0x5100},
    {"Ins", "IC", nullptr, 0x5200, 0x5200},          {"Del", "DC", nullptr, 0x5300, 0x5300},
    {"Shift+Up", "S-Up", nullptr, 0x4800, 0x48E0},   {"Shift+Down", "S-Down", nullptr, 0x5000, 0x50E0},
    {"Shift+Left", "S-Left", nullptr, 0x4B00, 0x4BE0}, {"Shift+Right", "S-Right", nullptr, 0x4D00, 0x4DE0},
    {"Shift+Home", "S-Home", nullptr, 0x4700, 0x47E0}, {"Shift+End", "S-End", nullptr, 0x4F00, 0x4FE0},
    {"Shift+Del", "S-DC", nullptr, 0x5300, 0x53E0},  {"Shift+Ins", "S-IC", nullptr, 0x5200, 0x52E0},
    {"Ctrl+Up", "C-Up", nullptr, 0x8D00, 0x8D00},    {"Ctrl+Down", "C-Down", nullptr, 0x9100, 0x9100},
    {"Ctrl+Left", "C-Left", nullptr, 0x7300, 0x7300}, {"Ctrl+Right", "C-Right", nullptr, 0x7400, 0x7400},
    {"Ctrl+Home", "C-Home", nullptr, 0x7700, 0x7700}, {"Ctrl+End", "C-End", nullptr, 0x7500, 0x7500},
    {"Ctrl+PgUp", "C-PPage", nullptr, 0x8400, 0x8400}, {"Ctrl+PgDn", "C-NPage", nullptr, 0x7600, 0x7600},
    {"Ctrl+Ins", "C-IC", nullptr, 0x9200, 0x9200},   {"Ctrl+Del", "C-DC", nullptr, 0x9300, 0x9300},
    {"Alt+Up", "M-Up", nullptr, 0x9800, 0x9800},     {"Alt+Down", "M-Down", nullptr, 0xA000, 0xA000},
    {"Alt+Left", "M-Left", nullptr, 0x9B00, 0x9B00}, {"Alt+Right", "M-Right", nullptr, 0x9D00, 0x9D00},
    {"Alt+Home", "M-Home", nullptr, 0x9700, 0x9700}, {"Alt+Del", "M-DC", nullptr, 0xA300, 0xA300},
    {"Shift+F1", "S-F1", nullptr, 0x5400, 0x5400},   {"Ctrl+F1", "C-F1", nullptr, 0x5E00, 0x5E00},
    {"Alt+F1", "M-F1", nullptr, 0x6800, 0x6800},     {"Shift+F5", "S-F5", nullptr, 0x5800, 0x5800},
    {"Ctrl+F10", "C-F10", nullptr, 0x6700, 0x6700},  {"Alt+F12", "M-F12", nullptr, 0x8C00, 0x8C00},
    {"Shift+F11", "S-F11", nullptr, 0x8700, 0x8700}, {"Ctrl+F12", "C-F12", nullptr, 0x8A00, 0x8A00},
    {"F5", "F5", nullptr, 0x3F00, 0x3F00},           {"F6", "F6", nullptr, 0x4000, 0x4000},
    {"F7", "F7", nullptr, 0x4100, 0x4100},           {"F8", "F8", nullptr, 0x4200, 0x4200},
    {"F9", "F9", nullptr, 0x4300, 0x4300},           {"F11", "F11", nullptr, 0x8500, 0x8500},
    {"F12", "F12", nullptr, 0x8600, 0x8600},
    {"keypad minus", "KP-", nullptr, 0x4A2D, 0x4A2D}, {"keypad plus", "KP+", nullptr, 0x4E2B, 0x4E2B},
    {"keypad star", "KP*", nullptr, 0x372A, 0x372A}, {"keypad slash", "KP/", nullptr, 0x1C2F, 0xE02F},
    {"keypad Enter", "KPEnter", nullptr, 0x1C0D, 0x1C0D}, {"keypad 8", "KP8", nullptr, 0x4838, 0x4838},
    {"Alt+A", "M-a", nullptr, 0x1E00, 0x1E00},       {"Alt+Shift+A", "M-A", nullptr, 0x1E00, 0x1E00},
    {"Alt+1", "M-1", nullptr, 0x7800, 0x7800},       {"Ctrl+A", "C-a", nullptr, 0x1E01, 0x1E01},
    {"Ctrl+C", "C-c", nullptr, 0x2E03, 0x2E03},      {"Ctrl+Z", "C-z", nullptr, 0x2C1A, 0x2C1A},
    {"Backspace", "BSpace", nullptr, 0x0E08, 0x0E08}, {"Ctrl+H", "C-h", nullptr, 0x0E08, 0x0E08},
    {"Tab", "Tab", nullptr, 0x0F09, 0x0F09},         {"Shift+Tab", "BTab", nullptr, 0x0F00, 0x0F00},
    {"Enter", "Enter", nullptr, 0x1C0D, 0x1C0D},     {"a", "a", nullptr, 0x1E61, 0x1E61},
    {"Alt+Backspace", "M-BSpace", nullptr, 0x0E00, 0x0E00},
};

// The function keys F1-F4 as tmux sends them; the linux console's keypad uses these letters.
const std::vector<KeyCase> kTmuxF1ToF4 = {
    {"F1", "F1", nullptr, 0x3B00, 0x3B00}, {"F2", "F2", nullptr, 0x3C00, 0x3C00},
    {"F3", "F3", nullptr, 0x3D00, 0x3D00}, {"F4", "F4", nullptr, 0x3E00, 0x3E00},
};

// What xterm sends (and what tmux-256color's terminfo lists).
const std::vector<KeyCase> kXtermBytes = {
    {"Up", nullptr, "\x1b[A", 0x4800, 0x4800},        {"Up (SS3)", nullptr, "\x1bOA", 0x4800, 0x4800},
    {"Down", nullptr, "\x1bOB", 0x5000, 0x5000},      {"Left", nullptr, "\x1bOD", 0x4B00, 0x4B00},
    {"Right", nullptr, "\x1bOC", 0x4D00, 0x4D00},     {"Home", nullptr, "\x1bOH", 0x4700, 0x4700},
    {"End", nullptr, "\x1bOF", 0x4F00, 0x4F00},       {"Home (CSI)", nullptr, "\x1b[H", 0x4700, 0x4700},
    {"PgUp", nullptr, "\x1b[5~", 0x4900, 0x4900},     {"PgDn", nullptr, "\x1b[6~", 0x5100, 0x5100},
    {"Ins", nullptr, "\x1b[2~", 0x5200, 0x5200},      {"Del", nullptr, "\x1b[3~", 0x5300, 0x5300},
    {"F1", nullptr, "\x1bOP", 0x3B00, 0x3B00},        {"F2", nullptr, "\x1bOQ", 0x3C00, 0x3C00},
    {"F3", nullptr, "\x1bOR", 0x3D00, 0x3D00},        {"F4", nullptr, "\x1bOS", 0x3E00, 0x3E00},
    {"F5", nullptr, "\x1b[15~", 0x3F00, 0x3F00},      {"F10", nullptr, "\x1b[21~", 0x4400, 0x4400},
    {"F11", nullptr, "\x1b[23~", 0x8500, 0x8500},     {"F12", nullptr, "\x1b[24~", 0x8600, 0x8600},
    {"Shift+Up", nullptr, "\x1b[1;2A", 0x4800, 0x48E0}, {"Ctrl+Up", nullptr, "\x1b[1;5A", 0x8D00, 0x8D00},
    {"Alt+Up", nullptr, "\x1b[1;3A", 0x9800, 0x9800}, {"Ctrl+Left", nullptr, "\x1b[1;5D", 0x7300, 0x7300},
    {"Shift+PgDn", nullptr, "\x1b[6;2~", 0x5100, 0x51E0}, {"Ctrl+PgUp", nullptr, "\x1b[5;5~", 0x8400, 0x8400},
    {"Shift+F1", nullptr, "\x1b[1;2P", 0x5400, 0x5400}, {"Ctrl+F1", nullptr, "\x1b[1;5P", 0x5E00, 0x5E00},
    {"Alt+F1", nullptr, "\x1b[1;3P", 0x6800, 0x6800}, {"Shift+F12", nullptr, "\x1b[24;2~", 0x8800, 0x8800},
    {"Alt+F5", nullptr, "\x1b[15;3~", 0x6C00, 0x6C00}, {"Ctrl+Shift+F2", nullptr, "\x1b[1;6Q", 0x5F00, 0x5F00},
    {"keypad minus", nullptr, "\x1bOm", 0x4A2D, 0x4A2D}, {"keypad plus", nullptr, "\x1bOk", 0x4E2B, 0x4E2B},
    {"keypad star", nullptr, "\x1bOj", 0x372A, 0x372A}, {"keypad slash", nullptr, "\x1bOo", 0x1C2F, 0xE02F},
    {"keypad Enter", nullptr, "\x1bOM", 0x1C0D, 0x1C0D}, {"keypad 5", nullptr, "\x1bOE", 0x4C00, 0x4C00},
    {"Shift+keypad minus", nullptr, "\x1bO2m", 0x4A2D, 0x8200},
    {"Shift+keypad plus", nullptr, "\x1bO2k", 0x4E2B, 0x3100},
    {"Alt+A", nullptr, "\x1b" "a", 0x1E00, 0x1E00},  {"Alt+Tab", nullptr, "\x1b\t", 0xA500, 0xA500},
    {"Ctrl+A", nullptr, "\x01", 0x1E01, 0x1E01},      {"Backspace 7F", nullptr, "\x7f", 0x0E08, 0x0E08},
    {"Backspace 08", nullptr, "\x08", 0x0E08, 0x0E08}, {"Shift+Tab", nullptr, "\x1b[Z", 0x0F00, 0x0F00},
    {"Enter", nullptr, "\r", 0x1C0D, 0x1C0D},          {"e acute", nullptr, "\xc3\xa9", 0x0082, 0x0082},
    {"box line", nullptr, "\xe2\x94\x82", 0x00B3, 0x00B3},
};

// What screen and tmux list in their terminfo entries beyond xterm's.
const std::vector<KeyCase> kScreenBytes = {
    {"Home", nullptr, "\x1b[1~", 0x4700, 0x4700},  {"End", nullptr, "\x1b[4~", 0x4F00, 0x4F00},
    {"Shift+Home", nullptr, "\x1b[1;2H", 0x4700, 0x47E0}, {"Ctrl+Del", nullptr, "\x1b[3;5~", 0x9300, 0x9300},
    {"F1", nullptr, "\x1bOP", 0x3B00, 0x3B00},     {"F4", nullptr, "\x1bOS", 0x3E00, 0x3E00},
    {"keypad minus", nullptr, "\x1bOm", 0x4A2D, 0x4A2D},
};

// What the linux console sends.
const std::vector<KeyCase> kLinuxBytes = {
    {"Up", nullptr, "\x1b[A", 0x4800, 0x4800},        {"Down", nullptr, "\x1b[B", 0x5000, 0x5000},
    {"Left", nullptr, "\x1b[D", 0x4B00, 0x4B00},      {"Right", nullptr, "\x1b[C", 0x4D00, 0x4D00},
    {"Home", nullptr, "\x1b[1~", 0x4700, 0x4700},     {"End", nullptr, "\x1b[4~", 0x4F00, 0x4F00},
    {"PgUp", nullptr, "\x1b[5~", 0x4900, 0x4900},     {"PgDn", nullptr, "\x1b[6~", 0x5100, 0x5100},
    {"Ins", nullptr, "\x1b[2~", 0x5200, 0x5200},      {"Del", nullptr, "\x1b[3~", 0x5300, 0x5300},
    {"F1", nullptr, "\x1b[[A", 0x3B00, 0x3B00},       {"F2", nullptr, "\x1b[[B", 0x3C00, 0x3C00},
    {"F3", nullptr, "\x1b[[C", 0x3D00, 0x3D00},       {"F4", nullptr, "\x1b[[D", 0x3E00, 0x3E00},
    {"F5", nullptr, "\x1b[[E", 0x3F00, 0x3F00},       {"F6", nullptr, "\x1b[17~", 0x4000, 0x4000},
    {"F10", nullptr, "\x1b[21~", 0x4400, 0x4400},     {"F11", nullptr, "\x1b[23~", 0x8500, 0x8500},
    {"F12", nullptr, "\x1b[24~", 0x8600, 0x8600},     {"Shift+F3", nullptr, "\x1b[25~", 0x5600, 0x5600},
    {"Shift+F10", nullptr, "\x1b[34~", 0x5D00, 0x5D00},
    {"keypad minus", nullptr, "\x1bOS", 0x4A2D, 0x4A2D}, {"keypad plus", nullptr, "\x1bOl", 0x4E2B, 0x4E2B},
    {"keypad star", nullptr, "\x1bOR", 0x372A, 0x372A}, {"keypad slash", nullptr, "\x1bOQ", 0x1C2F, 0xE02F},
    {"keypad Enter", nullptr, "\x1bOM", 0x1C0D, 0x1C0D}, {"keypad 5", nullptr, "\x1b[G", 0x4C00, 0x4C00},
    {"keypad 8", nullptr, "\x1bOx", 0x4838, 0x4838},
    {"Shift+Tab", nullptr, "\x1b\t", 0x0F00, 0x0F00}, {"Alt+A", nullptr, "\x1b" "a", 0x1E00, 0x1E00},
    {"Ctrl+A", nullptr, "\x01", 0x1E01, 0x1E01},      {"Backspace 7F", nullptr, "\x7f", 0x0E08, 0x0E08},
    {"Backspace 08", nullptr, "\x08", 0x0E08, 0x0E08},
};

TEST_F(KeysEndToEnd, Xterm256color) {
    Start("xterm-256color");
    Check(kTmuxKeys);
    Check(kTmuxF1ToF4);
    // Holds two typed characters as well: UTF-8 is turned into code page 437, so e acute (C3 A9)
    // gives 0x82 and the vertical box line (E2 94 82) gives 0xB3, both with a scan code of 0.
    Check(kXtermBytes);
    CheckLoneEsc();
}

TEST_F(KeysEndToEnd, Screen256color) {
    Start("screen-256color");
    Check(kTmuxKeys);
    Check(kTmuxF1ToF4);
    Check(kScreenBytes);
    CheckLoneEsc();
}

TEST_F(KeysEndToEnd, Tmux256color) {
    Start("tmux-256color");
    Check(kTmuxKeys);
    Check(kTmuxF1ToF4);
    Check(kXtermBytes);
    // Both byte tables run here, so Home must be known as SS3 H, CSI H and CSI 1~ within one
    // session.
    Check(kScreenBytes);
    CheckLoneEsc();
}

TEST_F(KeysEndToEnd, Linux) {
    // The same bytes mean other keys here: SS3 S is keypad minus and not F4, SS3 R keypad star and
    // not F3, and Esc Tab is Shift+Tab where xterm has Alt+Tab. That is why kTmuxF1ToF4 is left
    // out of this test.
    Start("linux");
    Check(kTmuxKeys);
    Check(kLinuxBytes);
    CheckLoneEsc();
    // tmux's own F2 (SS3 Q) is the linux console's keypad slash.
    Check({{"tmux F2 on linux", "F2", nullptr, 0x1C2F, 0xE02F}});
}

TEST_F(KeysEndToEnd, TerminalSaneAfterNormalEnd) {
    Start("xterm-256color");
    // A key that is read correctly proves that keyview is handling input before it is told to end.
    Check({{"a", "a", nullptr, 0x1E61, 0x1E61}});
    // Keys typed after the ending F10 F10 never reach the shell.
    session_->SendBytes("\x1b[21~\x1b[21~xyz\x1b[A");
    // Must come before ExpectSaneTerminal: the stty and leak files are written only once keyview
    // has ended.
    EXPECT_EQ(session_->WaitExit(), 0);
    ExpectSaneTerminal();
}

// The parameter is the signal number sent to keyview.
class KeysEndBySignal : public KeysEndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(KeysEndBySignal, TerminalSaneAfterSignal) {
    Start("xterm-256color");
    Check({{"Shift+Up", "S-Up", nullptr, 0x4800, 0x48E0}});
    int pid = KeyviewPid();
    // Ends the test here when KeyviewPid gave -1, so that kill is not called with it.
    ASSERT_GT(pid, 1);
    // Keys still unread, and a sequence half received, when the signal comes.
    session_->SendBytes("qwerty\x1b[1;");
    ASSERT_EQ(kill(pid, GetParam()), 0);
    // A shell reports a child killed by a signal as 128 plus its number, so SIGTERM (15) gives 143
    // and SIGHUP (1) gives 129. A keyview that caught the signal and exited with a status of its
    // own choosing would fail here unless it used the same number.
    EXPECT_EQ(session_->WaitExit(), 128 + GetParam());
    ExpectSaneTerminal();
}

INSTANTIATE_TEST_SUITE_P(Signals, KeysEndBySignal, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& signal) {
                             // Names must differ within the suite, so a third signal in Values
                             // needs its own name here; as written it would be called SIGHUP as
                             // well.
                             return signal.param == SIGTERM ? std::string("SIGTERM")
                                                          : std::string("SIGHUP");
                         });

}  // namespace
}  // namespace zk::test
