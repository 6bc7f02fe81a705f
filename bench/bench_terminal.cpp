// The bytes that the built programs write to a terminal for one key, as whole processes in a
// pseudo-terminal of 80 x 25 with TERM=xterm-256color:
//   (a) setup's main menu, Down: the bar moves one entry. Against its floor (the two rows of
//       the bar repainted in their new colours, each with one cursor move and one colour
//       change) and against dialog's menu of the same entries in the same run.
//   (b) Zkd's text viewer, Down on the bottom row: the text scrolls by one line. Against its
//       floor (one scroll of the screen, the new row's text in its colour, the cursor put
//       back), counted from the state the terminal is in before the key: the cursor on the
//       bottom row at column 0, the colours those of the text.
// Every figure is the median over the moves of one run. Prints one ROW line per measure.
//   bench_terminal [directory of the programs]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/terminal_env.h"

namespace fs = std::filesystem;

namespace {

using zk::bench::Median;

using Clock = std::chrono::steady_clock;

// A program on the slave side of a new pseudo-terminal, as a session leader.
class Terminal {
public:
    Terminal(const std::vector<std::string>& argv, const std::string& directory,
             const std::vector<std::string>& env) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (chdir(directory.c_str()) != 0) _exit(126);
            for (const std::string& setting : env) putenv(const_cast<char*>(setting.c_str()));
            std::vector<char*> args;
            for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~Terminal() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    bool Ok() const { return pid_ > 0 && master_ >= 0; }

    void Send(const std::string& bytes) {
        ssize_t written = write(master_, bytes.data(), bytes.size());
        (void)written;  // a program that has ended reads nothing; its figures show it
    }
    // Reads until nothing came for quietMs; answers the device attributes request that the
    // programs' keyboard probe sends, as a terminal would.
    std::string ReadQuiet(int quietMs) {
        std::string bytes;
        auto end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end) {
            pollfd in{master_, POLLIN, 0};
            if (poll(&in, 1, quietMs) <= 0) break;
            char buffer[8192];
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
            if (bytes.find("\x1b[c") != std::string::npos && !answered_) {
                Send("\x1b[?62;22c");
                answered_ = true;
            }
        }
        return bytes;
    }
    // Reads until the bytes hold marker (or 5 s passed), then whatever follows at once.
    std::string ReadUntil(const std::string& marker) {
        std::string bytes;
        auto end = Clock::now() + std::chrono::seconds(5);
        while (bytes.find(marker) == std::string::npos && Clock::now() < end) {
            pollfd in{master_, POLLIN, 0};
            if (poll(&in, 1, 100) <= 0) continue;
            char buffer[8192];
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes + ReadQuiet(20);
    }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    bool answered_ = false;
};

std::size_t CupBytes(int row, int col) {  // rows and columns from 0
    return std::string("\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H").size();
}

// The shortest colour change to a foreground and background of the PC palette: ESC [ fg ; bg m.
constexpr std::size_t kSgrBytes = 8;

void Row(const char* measure, double ours, const char* peer, double peerValue, double target) {
    if (peerValue <= 0) {  // nothing measured: no verdict can be yes
        std::printf("ROW|%s|%.0f bytes|%s|-|-|<= %.2f|no\n", measure, ours, peer, target);
        return;
    }
    double ratio = ours / peerValue;
    std::printf("ROW|%s|%.0f bytes|%s|%.0f bytes|%.2f|<= %.2f|%s\n", measure, ours, peer, peerValue,
                ratio, target, ratio <= target ? "yes" : "no");
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path bin = argc > 1 ? fs::path(argv[1]) : fs::path(argv[0]).parent_path() / ".." / "bin";
    std::error_code error;
    bin = fs::canonical(bin, error);
    if (error || access((bin / "setup").c_str(), X_OK) != 0 || access((bin / "Zkd").c_str(), X_OK) != 0) {
        std::fprintf(stderr, "bench_terminal: no setup and Zkd in %s; build them first\n", bin.c_str());
        return 1;
    }
    char pattern[] = "/tmp/bench_terminal.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    fs::path root = pattern;
    fs::create_directories(root / "ZK" / "MAC");
    WriteFile(root / "ZK" / "Z.ENV", "MAC=C:\\ZK\\MAC\r\nRES=C:\\ZK\r\nTEMP=C:\\ZK\r\n");
    // Lines of different words and lengths, so that a line moved up by one row differs from
    // the one it replaces all along (as in real text).
    const char* vocabulary[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf",
                                "hotel", "india", "juliet", "kilo", "lima", "mike", "november"};
    std::vector<std::string> lines;
    std::string text;
    unsigned seed = 12345;
    for (int line = 0; line < 200; ++line) {
        std::string words;
        std::size_t length = static_cast<std::size_t>(30 + (line * 7) % 45);
        while (words.size() < length) {
            seed = seed * 1103515245u + 12345u;
            words += vocabulary[(seed >> 16) % 14];
            words += ' ';
        }
        words.resize(length);
        lines.push_back(words);
        text += words + "\r\n";
    }
    WriteFile(root / "TEXT.TXT", text);
    const std::vector<std::string> env = {"ZK_DRIVES=C=" + root.string(), "Z=C:\\ZK",
                                          "TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    int status = 0;

    // (a) setup's main menu: Down from Keyboard to Temp Directory, one move at a time.
    std::vector<double> setupBytes, floorBytes;
    {
        Terminal terminal({(bin / "setup").string()}, root.string(), env);
        if (!terminal.Ok()) return 1;
        terminal.ReadQuiet(300);
        for (int move = 0; move < 12; ++move) {
            terminal.Send("\x1b[B");
            setupBytes.push_back(static_cast<double>(terminal.ReadUntil("\x1b[?2026l").size()));
            // Entry position move on row 3 + move, the bar lands on the row below; 17 cells
            // each from column 6, ASCII labels.
            int from = 3 + move;
            floorBytes.push_back(static_cast<double>(CupBytes(from, 6) + kSgrBytes + 17 +
                                                     CupBytes(from + 1, 6) + kSgrBytes + 17));
        }
        terminal.Send("\x1b");
        terminal.ReadQuiet(200);
    }
    double setupMedian = Median(setupBytes);
    double setupFloor = Median(floorBytes);
    std::printf("(a) setup's menu, one Down: %.0f bytes; floor %.0f bytes\n", setupMedian, setupFloor);
    Row("setup menu bar move (terminal bytes)", setupMedian, "floor", setupFloor, 1.25);

    // The same menu in dialog: fourteen entries, Down through them.
    if (access("/usr/bin/dialog", X_OK) == 0) {
        std::vector<std::string> args = {"dialog", "--no-shadow", "--menu", "Setup", "20", "30", "14"};
        for (const char* label : {"Keyboard", "Display", "Printer", "Auto-Indent", "Tabs & margins",
                                  "Query", "Search", "Macro sets", "Compilers", "Memory usage",
                                  "Auto-save", "Backup files", "Temp Directory", "Save settings"}) {
            args.push_back(label);
            args.push_back("");
        }
        std::vector<double> dialogBytes;
        Terminal terminal(args, root.string(), env);
        if (!terminal.Ok()) return 1;
        terminal.ReadQuiet(500);
        // dialog turns on the application cursor keys, in which a terminal sends Down as SS3 B.
        for (int move = 0; move < 12; ++move) {
            terminal.Send("\x1bOB");
            dialogBytes.push_back(static_cast<double>(terminal.ReadQuiet(150).size()));
        }
        double dialogMedian = Median(dialogBytes);
        std::printf("    dialog's menu, one Down: %.0f bytes\n", dialogMedian);
        Row("setup menu bar move vs dialog (terminal bytes)", setupMedian, "dialog", dialogMedian, 1.0);
    } else {
        std::printf("NOTE|dialog is not installed: setup's menu is not measured against it\n");
    }

    // (b) Zkd's text viewer: to the bottom row, then Down scrolls one line at a time.
    std::vector<double> scrollBytes, scrollFloor;
    const bool bce = zk::TerminfoBackColourErase("xterm-256color");
    {
        Terminal terminal({(bin / "Zkd").string(), "TEXT.TXT"}, root.string(), env);
        if (!terminal.Ok()) return 1;
        terminal.ReadQuiet(300);
        terminal.Send("a");
        terminal.ReadQuiet(300);
        for (int row = 0; row < 24; ++row) {
            terminal.Send("\x1b[B");
            terminal.ReadQuiet(30);
        }
        for (int scroll = 0; scroll < 12; ++scroll) {
            terminal.Send("\x1b[B");
            scrollBytes.push_back(static_cast<double>(terminal.ReadQuiet(100).size()));
            // Line 25 + scroll comes in on the bottom row. The least that shows it: a line
            // feed (the cursor is on the bottom row, at column 0, where it stays), the line's
            // text (the colours are the text's already: the viewer's rows are all in them),
            // the rest of the row erased (CSI K) unless the row that scrolled in is blank in
            // those colours already, as on a terminal with bce, and a CR back to column 0.
            // Blanks at the line's end need no writing: the row is blank there.
            const std::string& line = lines[static_cast<std::size_t>(25 + scroll)];
            std::size_t length = line.find_last_not_of(' ') + 1;
            std::size_t floor = 1 /* LF */ + length + (length < 80 && !bce ? 3 : 0) + 1 /* CR */;
            scrollFloor.push_back(static_cast<double>(floor));
        }
        terminal.Send("\x1b");
        terminal.ReadQuiet(100);
        terminal.Send("\x1b");
        terminal.ReadQuiet(100);
    }
    double scrollMedian = Median(scrollBytes);
    double scrollFloorMedian = Median(scrollFloor);
    std::printf("(b) Zkd's text viewer, one line scrolled: %.0f bytes; floor %.0f bytes\n", scrollMedian,
                scrollFloorMedian);
    Row("Zkd text viewer one-line scroll (terminal bytes)", scrollMedian, "floor", scrollFloorMedian, 1.25);
    if (scrollMedian > 1.25 * scrollFloorMedian || setupMedian > 1.25 * setupFloor) status = 1;

    fs::remove_all(root, error);
    return status;
}
