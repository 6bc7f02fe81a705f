// The terminal matrix: each built program in a real terminal (tmux) under many terminal
// types, locales, a resize and the signals a shell or a desktop sends. Every row starts the
// program, gives it one key (the full-screen programs), takes its way out, and then checks
// the terminal it left: the stty settings as before, the cursor shown, the keypad and cursor
// keys in normal mode, synchronized output ended, and every mode the program set undone in
// the bytes it wrote.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/terminal_models.h"
#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

#ifdef ZK_HAVE_VTERM
#include <vterm.h>
#endif

namespace zk::test {
namespace {

using std::chrono::milliseconds;
// The upper bound of one wait, not a pause: WaitUntil polls and returns as soon as its condition
// holds, so a passing row spends little of it.
constexpr milliseconds kWait{10000};

enum class Program { kSetup, kZkd, kZkcomp, kInstall };
enum class Way {
    kKeyAndOut,     // start, one key, the program's own way out
    kResize,        // start, smaller than 80 x 25, larger, one key, out
    kRefused,       // a terminal type it cannot draw on: one line, a failure, no byte out
    kOwnStrings,    // a terminal of other forms: drawn with its entry's strings, its keys read
    kSignal,        // start, then the signal ends it
    kStopContinue,  // start, SIGTSTP, SIGCONT, one key, out
};
// kAscii demands that no byte is above 0x7F and that a "+-" frame corner was written, kUtf8
// demands at least one box character. kAny is for Zkcomp, whose checks return before this value is
// looked at.
enum class Chars { kUtf8, kAscii, kAny };

// One test case. It holds plain values and pointers to string literals, so the tables can be
// constexpr and the copies gtest makes of a row stay valid.
struct Row {
    // Becomes the last part of the gtest name through RowName, so it must be unique within its
    // table and made of letters, digits or underscores.
    const char* name;
    Program program;
    const char* term;    // nullptr: TERM is not set at all
    const char* locale;  // LANG (LC_ALL and LC_CTYPE are unset)
    Way way;
    // Sent only by kSignal rows and 0 in the others. The expected exit status is derived from it:
    // SIGTERM is 15, so that row must end with 143.
    int signal;
    Chars chars;         // what the bytes written must be
    bool monochrome;     // no colour may be written
    // Prose for people: it goes into the test report as a property and into the trace of a
    // failure. No check is driven by it, so it has to be kept in step with the row by hand.
    const char* checks;
};

constexpr const char* kUtf8 = "C.UTF-8";
constexpr const char* kLangC = "C";

#ifdef ZK_DIST_DIR
constexpr const char* kDistDir = ZK_DIST_DIR;  // the built distribution, with INSTALL.EXE
#else
// Start mentions kDistDir in either build, so the name must exist here too. The empty value is
// never run, because kInstall appears only in the table that ZK_DIST_DIR enables.
constexpr const char* kDistDir = "";  // the build makes none: the installer's rows are left out
#endif

// clang-format off
constexpr Row kRows[] = {
    // Terminal types: each program starts, takes a key and leaves cleanly under each.
    {"SetupXterm256", Program::kSetup, "xterm-256color", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "setup under xterm-256color: menu drawn with UTF-8 frames, Down moves the bar, Esc ends with status 0, modes restored"},
    {"SetupScreen256", Program::kSetup, "screen-256color", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "setup under screen-256color: the screen/tmux key variants work, modes restored"},
    {"SetupTmux256", Program::kSetup, "tmux-256color", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "setup under tmux-256color: modes restored"},
    {"SetupLinux", Program::kSetup, "linux", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "setup under linux: the linux console's key table still reads Down, no cursor shape sent, modes restored"},
    {"SetupRxvt", Program::kSetup, "rxvt-unicode-256color", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "setup under rxvt-unicode-256color: modes restored"},
    {"SetupKitty", Program::kSetup, "xterm-kitty", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "setup under xterm-kitty (the keyboard probe finds no support in tmux): modes restored"},
    {"SetupVt220", Program::kSetup, "vt220", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, true,
     "setup under vt220, a terminal without colours: monochrome only, modes restored"},
    {"SetupDumb", Program::kSetup, "dumb", kUtf8, Way::kRefused, 0, Chars::kAny, true,
     "setup under dumb: refused with one line naming the terminal, a failure status, not one byte to the terminal"},
    {"SetupVt52", Program::kSetup, "vt52", kUtf8, Way::kOwnStrings, 0, Chars::kUtf8, true,
     "setup under vt52: drawn with ESC Y addresses and no ESC [ at all, its ESC B is Down, modes restored"},
    {"SetupAdm3a", Program::kSetup, "adm3a", kLangC, Way::kOwnStrings, 0, Chars::kAscii, true,
     "setup under adm3a: drawn with ESC = addresses and no ESC [ at all, its ^J is Down, modes restored"},
    {"SetupHp2382a", Program::kSetup, "hp2382a", kUtf8, Way::kOwnStrings, 0, Chars::kUtf8, true,
     "setup under hp2382a: drawn with ESC & a addresses and its own attributes, no ESC [ at all, modes restored"},
    // A sample of the database's other families: drawn by the entry's addresses, its Down read.
    {"SetupWy50", Program::kSetup, "wy50", kUtf8, Way::kOwnStrings, 0, Chars::kUtf8, true,
     "setup under wy50: drawn with its own addresses and attributes, no ESC [ at all, its Down read, modes restored"},
    {"SetupH19", Program::kSetup, "h19", kUtf8, Way::kOwnStrings, 0, Chars::kUtf8, true,
     "setup under h19: drawn with its own addresses, no ESC [ at all, its Down read, modes restored"},
    {"SetupUnknownTerm", Program::kSetup, "zk-no-such-terminal", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "setup under a TERM without terminfo: read as xterm, modes restored"},
    {"SetupNoTerm", Program::kSetup, nullptr, kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "setup with TERM unset: modes restored"},
    {"ZkdXterm256", Program::kZkd, "xterm-256color", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "Zkd under xterm-256color: list drawn, Down moves the bar, Esc ends with status 0, modes restored"},
    {"ZkdScreen256", Program::kZkd, "screen-256color", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "Zkd under screen-256color: modes restored"},
    {"ZkdTmux256", Program::kZkd, "tmux-256color", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "Zkd under tmux-256color: modes restored"},
    {"ZkdLinux", Program::kZkd, "linux", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "Zkd under linux: the linux key table still reads Down, modes restored"},
    {"ZkdRxvt", Program::kZkd, "rxvt-unicode-256color", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "Zkd under rxvt-unicode-256color: modes restored"},
    {"ZkdKitty", Program::kZkd, "xterm-kitty", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "Zkd under xterm-kitty: modes restored"},
    {"ZkdVt220", Program::kZkd, "vt220", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, true,
     "Zkd under vt220: monochrome only, modes restored"},
    {"ZkdDumb", Program::kZkd, "dumb", kUtf8, Way::kRefused, 0, Chars::kAny, true,
     "Zkd under dumb: refused with one line naming the terminal, a failure status, not one byte to the terminal"},
    {"ZkdVt52", Program::kZkd, "vt52", kUtf8, Way::kOwnStrings, 0, Chars::kUtf8, true,
     "Zkd under vt52: drawn with ESC Y addresses and no ESC [ at all, its ESC B is Down, modes restored"},
    {"ZkdAdm3a", Program::kZkd, "adm3a", kLangC, Way::kOwnStrings, 0, Chars::kAscii, true,
     "Zkd under adm3a: drawn with ESC = addresses, its ^J is Down, modes restored"},
    {"ZkdTvi925", Program::kZkd, "tvi925", kUtf8, Way::kOwnStrings, 0, Chars::kUtf8, true,
     "Zkd under tvi925: drawn with its own addresses and attributes, no ESC [ at all, its Down read, modes restored"},
    {"ZkdUnknownTerm", Program::kZkd, "zk-no-such-terminal", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "Zkd under a TERM without terminfo: modes restored"},
    {"ZkdNoTerm", Program::kZkd, nullptr, kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "Zkd with TERM unset: modes restored"},
    {"ZkcompXterm256", Program::kZkcomp, "xterm-256color", kUtf8, Way::kKeyAndOut, 0, Chars::kAny, false,
     "Zkcomp under xterm-256color: compiles, writes only its report (no escape sequence), touches no mode"},
    {"ZkcompScreen256", Program::kZkcomp, "screen-256color", kUtf8, Way::kKeyAndOut, 0, Chars::kAny, false,
     "Zkcomp under screen-256color: only its report, no mode touched"},
    {"ZkcompTmux256", Program::kZkcomp, "tmux-256color", kUtf8, Way::kKeyAndOut, 0, Chars::kAny, false,
     "Zkcomp under tmux-256color: only its report, no mode touched"},
    {"ZkcompLinux", Program::kZkcomp, "linux", kUtf8, Way::kKeyAndOut, 0, Chars::kAny, false,
     "Zkcomp under linux: only its report, no mode touched"},
    {"ZkcompRxvt", Program::kZkcomp, "rxvt-unicode-256color", kUtf8, Way::kKeyAndOut, 0, Chars::kAny, false,
     "Zkcomp under rxvt-unicode-256color: only its report, no mode touched"},
    {"ZkcompKitty", Program::kZkcomp, "xterm-kitty", kUtf8, Way::kKeyAndOut, 0, Chars::kAny, false,
     "Zkcomp under xterm-kitty: only its report, no mode touched"},
    {"ZkcompVt220", Program::kZkcomp, "vt220", kUtf8, Way::kKeyAndOut, 0, Chars::kAny, false,
     "Zkcomp under vt220: only its report, no mode touched"},
    {"ZkcompDumb", Program::kZkcomp, "dumb", kUtf8, Way::kKeyAndOut, 0, Chars::kAny, false,
     "Zkcomp under dumb: only its report, no mode touched"},
    {"ZkcompUnknownTerm", Program::kZkcomp, "zk-no-such-terminal", kUtf8, Way::kKeyAndOut, 0, Chars::kAny, false,
     "Zkcomp under a TERM without terminfo: only its report, no mode touched"},
    {"ZkcompNoTerm", Program::kZkcomp, nullptr, kUtf8, Way::kKeyAndOut, 0, Chars::kAny, false,
     "Zkcomp with TERM unset: only its report, no mode touched"},

    // Locales: outside UTF-8 the frames are ASCII and no byte above 0x7F is written.
    {"SetupLangC", Program::kSetup, "xterm-256color", "C", Way::kKeyAndOut, 0, Chars::kAscii, false,
     "setup with LANG=C: ASCII frames, no byte above 0x7F, modes restored"},
    {"SetupLatin1", Program::kSetup, "xterm-256color", "en_US.ISO-8859-1", Way::kKeyAndOut, 0, Chars::kAscii, false,
     "setup in an ISO-8859-1 locale: ASCII frames, no byte above 0x7F, modes restored"},
    {"ZkdLangC", Program::kZkd, "xterm-256color", "C", Way::kKeyAndOut, 0, Chars::kAscii, false,
     "Zkd with LANG=C: ASCII frames, no byte above 0x7F, modes restored"},
    {"ZkdLatin1", Program::kZkd, "xterm-256color", "en_US.ISO-8859-1", Way::kKeyAndOut, 0, Chars::kAscii, false,
     "Zkd in an ISO-8859-1 locale: ASCII frames, no byte above 0x7F, modes restored"},

    // A resize below 80 x 25 and back while the program runs.
    {"SetupResize", Program::kSetup, "xterm-256color", kUtf8, Way::kResize, 0, Chars::kUtf8, false,
     "setup resized to 60 x 20 and to 100 x 30: the notice in the middle, then the screen exactly and nothing else (libvterm), then usable"},
    {"ZkdResize", Program::kZkd, "xterm-256color", kUtf8, Way::kResize, 0, Chars::kUtf8, false,
     "Zkd resized to 60 x 20 and to 100 x 30: the notice in the middle, then the screen exactly and nothing else (libvterm), then usable"},

    // Signals from outside.
    {"SetupSigterm", Program::kSetup, "xterm-256color", kUtf8, Way::kSignal, SIGTERM, Chars::kUtf8, false,
     "setup ended by SIGTERM: dies by the signal, modes restored, cursor shown"},
    {"SetupSighup", Program::kSetup, "xterm-256color", kUtf8, Way::kSignal, SIGHUP, Chars::kUtf8, false,
     "setup ended by SIGHUP: dies by the signal, modes restored"},
    {"SetupSigint", Program::kSetup, "xterm-256color", kUtf8, Way::kSignal, SIGINT, Chars::kUtf8, false,
     "setup ended by SIGINT from outside: dies by the signal, modes restored"},
    {"SetupSigquit", Program::kSetup, "xterm-256color", kUtf8, Way::kSignal, SIGQUIT, Chars::kUtf8, false,
     "setup ended by SIGQUIT: dies by the signal, modes restored"},
    {"SetupStopContinue", Program::kSetup, "xterm-256color", kUtf8, Way::kStopContinue, 0, Chars::kUtf8, false,
     "setup stopped by SIGTSTP gives the shell a cooked terminal with the cursor shown; SIGCONT takes it back, repaints, and it is usable"},
    {"ZkdSigterm", Program::kZkd, "xterm-256color", kUtf8, Way::kSignal, SIGTERM, Chars::kUtf8, false,
     "Zkd ended by SIGTERM: dies by the signal, modes restored, cursor shown"},
    {"ZkdSighup", Program::kZkd, "xterm-256color", kUtf8, Way::kSignal, SIGHUP, Chars::kUtf8, false,
     "Zkd ended by SIGHUP: dies by the signal, modes restored"},
    {"ZkdSigint", Program::kZkd, "xterm-256color", kUtf8, Way::kSignal, SIGINT, Chars::kUtf8, false,
     "Zkd ended by SIGINT from outside: dies by the signal, modes restored"},
    {"ZkdSigquit", Program::kZkd, "xterm-256color", kUtf8, Way::kSignal, SIGQUIT, Chars::kUtf8, false,
     "Zkd ended by SIGQUIT: dies by the signal, modes restored"},
    {"ZkdStopContinue", Program::kZkd, "xterm-256color", kUtf8, Way::kStopContinue, 0, Chars::kUtf8, false,
     "Zkd stopped by SIGTSTP gives the shell a cooked terminal with the cursor shown; SIGCONT takes it back, repaints, and it is usable"},
};

#ifdef ZK_DIST_DIR
// The installer, started from the built distribution (its drive A:) onto an empty C:; its one
// key is Esc at the first prompt (the Exit Redo choice), its way out Esc on that choice.
[[maybe_unused]] constexpr Row kInstallRows[] = {  // run only where the build makes a distribution
    {"InstallXterm256", Program::kInstall, "xterm-256color", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "install under xterm-256color: Esc at the destination offers Exit Redo, Esc ends \"Install was canceled\" with status 0, nothing made on C:, modes restored"},
    {"InstallScreen256", Program::kInstall, "screen-256color", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "install under screen-256color: modes restored"},
    {"InstallTmux256", Program::kInstall, "tmux-256color", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "install under tmux-256color: modes restored"},
    {"InstallLinux", Program::kInstall, "linux", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "install under linux: modes restored"},
    {"InstallRxvt", Program::kInstall, "rxvt-unicode-256color", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "install under rxvt-unicode-256color: modes restored"},
    {"InstallKitty", Program::kInstall, "xterm-kitty", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "install under xterm-kitty: modes restored"},
    {"InstallVt220", Program::kInstall, "vt220", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, true,
     "install under vt220: monochrome only, modes restored"},
    {"InstallDumb", Program::kInstall, "dumb", kUtf8, Way::kRefused, 0, Chars::kAny, true,
     "install under dumb: refused with one line naming the terminal, a failure status, not one byte to the terminal"},
    {"InstallUnknownTerm", Program::kInstall, "zk-no-such-terminal", kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "install under a TERM without terminfo: modes restored"},
    {"InstallNoTerm", Program::kInstall, nullptr, kUtf8, Way::kKeyAndOut, 0, Chars::kUtf8, false,
     "install with TERM unset: modes restored"},
    {"InstallLangC", Program::kInstall, "xterm-256color", "C", Way::kKeyAndOut, 0, Chars::kAscii, false,
     "install with LANG=C: ASCII frames, no byte above 0x7F, modes restored"},
    {"InstallLatin1", Program::kInstall, "xterm-256color", "en_US.ISO-8859-1", Way::kKeyAndOut, 0, Chars::kAscii, false,
     "install in an ISO-8859-1 locale: ASCII frames, no byte above 0x7F, modes restored"},
    {"InstallResize", Program::kInstall, "xterm-256color", kUtf8, Way::kResize, 0, Chars::kUtf8, false,
     "install resized to 60 x 20 and to 100 x 30: the notice in the middle, then the screen exactly and nothing else (libvterm), then usable"},
    {"InstallSigterm", Program::kInstall, "xterm-256color", kUtf8, Way::kSignal, SIGTERM, Chars::kUtf8, false,
     "install ended by SIGTERM: dies by the signal, modes restored, cursor shown"},
    {"InstallSighup", Program::kInstall, "xterm-256color", kUtf8, Way::kSignal, SIGHUP, Chars::kUtf8, false,
     "install ended by SIGHUP: dies by the signal, modes restored"},
    {"InstallSigint", Program::kInstall, "xterm-256color", kUtf8, Way::kSignal, SIGINT, Chars::kUtf8, false,
     "install ended by SIGINT from outside: dies by the signal, modes restored"},
    {"InstallSigquit", Program::kInstall, "xterm-256color", kUtf8, Way::kSignal, SIGQUIT, Chars::kUtf8, false,
     "install ended by SIGQUIT: dies by the signal, modes restored"},
    {"InstallStopContinue", Program::kInstall, "xterm-256color", kUtf8, Way::kStopContinue, 0, Chars::kUtf8, false,
     "install stopped by SIGTSTP gives the shell a cooked terminal; SIGCONT takes it back, repaints, and it is usable"},
};
#endif
// clang-format on

std::string ReadAll(const std::string& path) {
    // Binary mode keeps each byte as written, which the escape sequence checks need. A file that
    // does not exist yet reads as an empty string, and the polling conditions rely on that to
    // treat "absent" and "still empty" alike.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Strips line ends at the back only, so that two outputs of stty compare equal whether or not a
// final newline came along.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Polls every 20 ms until the condition holds, and returns false on timeout so that the caller can
// word the failure. The condition is tried before the clock is read, so it runs at least once. A
// condition that starts a process of its own can stretch the wait beyond the timeout.
template <typename Predicate>
bool WaitUntil(Predicate done, milliseconds timeout = kWait) {
    // The steady clock keeps a change of the system time from shortening or prolonging the wait.
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(milliseconds(20));
    }
    return true;
}

// The process state letter of a pid ('T' stopped), '?' when it is gone.
char ProcessState(int pid) {
    // The line reads "pid (name) state ...", and the name may itself contain spaces or
    // parentheses, so the last ')' is the one that ends it. In "1234 (zk) T 1" it is at index 8
    // and the state letter at index 10.
    std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    std::size_t paren = stat.rfind(')');
    // The test for npos must come first: npos + 2 would wrap around to 1 and pass for a valid
    // index.
    return paren == std::string::npos || paren + 2 >= stat.size() ? '?' : stat[paren + 2];
}

std::string trimmedRow(const std::vector<std::string>& rows, int r) {
    std::string text = static_cast<std::size_t>(r) < rows.size() ? rows[r] : "";
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// True when every mode that the bytes turn on is turned off again after its last use.
bool EndsOff(const std::string& bytes, const std::string& on, const std::string& off) {
    // Compares the last positions and does not count pairs. With the mode turned on at offsets 10
    // and 200, an off at 150 fails and an off at 210 passes. Bytes that never turn the mode on
    // pass as well.
    std::size_t lastOn = bytes.rfind(on);
    if (lastOn == std::string::npos) return true;
    std::size_t lastOff = bytes.rfind(off);
    return lastOff != std::string::npos && lastOff > lastOn;
}

// Whether any SGR in the bytes sets a foreground or background colour.
bool WritesColour(const std::string& bytes) {
    // Walks over every control sequence that starts with ESC [ and inspects the ones ending in
    // 'm'. "ESC[1;31m" is split into 1 and 31, and 31 makes the result true; "ESC[0;7m" yields 0
    // and 7, which are attributes, so the search goes on.
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 2)) {
        std::size_t end = at + 2;
        // Takes digits and semicolons only. A private sequence such as "ESC[?25l" therefore stops
        // at the '?' and is skipped below, since that is not an 'm'.
        while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
            ++end;
        }
        // The length test also covers a recording that breaks off in the middle of a sequence.
        if (end >= bytes.size() || bytes[end] != 'm') continue;
        std::string params = bytes.substr(at + 2, end - at - 2);
        std::size_t start = 0;
        // The comparison includes equality so that an empty parameter list, as in "ESC[m", or one
        // ending in a semicolon still gets its last, empty piece; substr accepts a start equal to
        // the size.
        while (start <= params.size()) {
            std::size_t semi = params.find(';', start);
            std::string piece = params.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
            // An omitted parameter counts as 0, a reset, which is no colour. It must be skipped in
            // any case, because std::stoi throws on an empty string.
            if (!piece.empty()) {
                int value = std::stoi(piece);
                // 38 and 48 introduce an extended colour, and returning on them means the numbers
                // that follow, as in "38;5;7", are never taken for attributes. 39 and 49 are left
                // out because they select the terminal's default colours, which a monochrome
                // program may do.
                if ((value >= 30 && value <= 38) || (value >= 40 && value <= 48) ||
                    (value >= 90 && value <= 97) || (value >= 100 && value <= 107)) {
                    return true;
                }
            }
            if (semi == std::string::npos) break;
            start = semi + 1;
        }
    }
    return false;
}

class TerminalMatrix : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so nothing below needs to ask for tmux
        // again.
        if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        const Row& row = GetParam();
        RecordProperty("checks", row.checks);
        // The directories named here must match the layout made below and the Z variable exported
        // by Start. MAC is where the Zkcomp rows later look for the compiled HELLO.MAC.
        drive_.Write("ZK/Z.ENV", "TOG=1,0,0,,,,1,1,0,1,0,80,1,1,1,,0,,,,,30,0,2,0,1,1,1,,0,0,,,32,16,8,\r\n"
                                 "MAC=C:\\ZK\\MAC\r\nRES=C:\\ZK\r\nTEMP=C:\\ZK\r\n");
        drive_.MakeDir("ZK/MAC");
        // The files in WORK give the directory display several entries, so that Down has a row to
        // move to. HELLO.MMM is at the same time the source that the Zkcomp rows compile.
        drive_.Write("WORK/ALPHA.TXT", "alpha\r\n");
        drive_.Write("WORK/BETA.TXT", "beta\r\n");
        drive_.Write("WORK/GAMMA.TXT", "gamma\r\n");
        drive_.Write("WORK/HELLO.MMM", "\"Hello\"\r\nDown 3\r\n");
    }

    // These files live outside drive_, so the programs under test never find them among their own
    // files.
    std::string Control(const std::string& name) const { return control_ / name; }

    // The handshake has a fixed order: the script saves the stty settings and waits for "go"; the
    // test sees the settings, attaches the recorder and creates "go"; zk_job then starts the
    // program and writes its pid. On return pid_ is valid, but nothing is known yet about the
    // screen.
    void Start() {
        const Row& row = GetParam();
        std::string binary;
        switch (row.program) {
            case Program::kSetup: binary = "setup"; break;
            case Program::kZkd: binary = "Zkd"; break;
            case Program::kZkcomp: binary = "Zkcomp HELLO.MMM"; break;
            case Program::kInstall: break;
        }
        // Only the directory is quoted and the rest is appended bare, so the shell still splits
        // "Zkcomp HELLO.MMM" into program and argument. The installer has its whole path quoted
        // because it is not in the directory of the others.
        std::string program = row.program == Program::kInstall
                                  ? ShellQuote(std::string(kDistDir) + "/INSTALL.EXE")
                                  : ShellQuote(std::string(ZK_BIN_DIR) + "/") + binary;
        // SIGQUIT dumps core by default; without this the rows that end by it could leave a core
        // file behind.
        std::string script = "ulimit -c 0\n";
        // Keeps error messages of the shell and of the program out of the pane, so the screen text
        // and the recorded bytes hold only what goes to standard output or to the terminal itself.
        script += "exec 2>>" + ShellQuote(Control("stderr")) + "\n";
        // LC_ALL and LC_CTYPE take precedence over LANG, so values inherited from the machine
        // running the tests would override the row's locale.
        script += "unset LC_ALL LC_CTYPE LC_MESSAGES\n";
        script += "export LANG=" + ShellQuote(row.locale) + "\n";
        // tmux sets TERM for its panes, so leaving it out of the script would not give a program
        // without TERM; it has to be unset explicitly.
        script += row.term != nullptr ? "export TERM=" + ShellQuote(row.term) + "\n" : "unset TERM\n";
        // Both drive letters lead to the same temporary directory. The single quotes around C:\ZK
        // keep the shell from treating the backslash as an escape.
        script += "export ZK_DRIVES=" + ShellQuote("C=" + drive_.Path() + ":Z=" + drive_.Path()) + " Z='C:\\ZK'\n";
        // The programs start in WORK, which is what lets Zkcomp find HELLO.MMM by its bare name.
        script += "cd " + ShellQuote(drive_ / "WORK") + "\n";
        // Must be taken before the program runs, as this is the reference for the comparison at
        // the end. Its appearance also tells the test that the script has got this far.
        script += "stty -g > " + ShellQuote(Control("before.stty")) + "\n";
        // The output is recorded from the program's first byte on.
        script += "while [ ! -e " + ShellQuote(Control("go")) + " ]; do sleep 0.01; done\n";
        // The program runs as a shell's foreground job, in a process group of its own.
        script += ShellQuote(ZK_JOB) + " " + ShellQuote(Control("pid")) + " " + ShellQuote(Control("fg")) +
                  " " + program + "\n";
        // Saved at once, since the stty command that follows would replace $?. The script ends
        // with it, so WaitExit sees the program's own status, or 128 plus the signal, as zk_job
        // reports it.
        script += "status=$?\n";
        script += "stty -g > " + ShellQuote(Control("after.stty")) + "\n";
        script += "exit $status\n";
        // With the script in a file, only its path has to pass through the quoting of the tmux
        // command.
        WriteHostFile(Control("run.sh"), script);
        session_ = std::make_unique<TmuxSession>("sh " + ShellQuote(Control("run.sh")));
        // Waits for content and not for existence: the shell creates the file for the redirection
        // before stty has written to it.
        ASSERT_TRUE(WaitUntil([&] { return !ReadAll(Control("before.stty")).empty(); }));
        // Has to be in place before "go" is created. Attached later, it could miss the sequences
        // that turn modes on, and EndsOff would pass without having seen them.
        session_->PipeOutput(Control("output"));
        WriteHostFile(Control("go"), "");
        // The file exists for a moment before the number is in it, so an empty one counts as not
        // ready; std::stoi would throw on it.
        ASSERT_TRUE(WaitUntil([&] { return !Trimmed(ReadAll(Control("pid"))).empty(); }));
        // This is the program itself and not zk_job, because the forked child keeps its pid across
        // execvp. Signals sent to it therefore reach the program directly.
        pid_ = std::stoi(ReadAll(Control("pid")));
    }

    // Waits for the program's first full screen.
    void WaitDrawn() {
        // These two are for Zkd and are replaced below for the others. Waiting for a second text
        // besides the title makes it less likely that a key is sent, or a reference screen taken,
        // while the drawing is still going on.
        const char* first = "Zk directory display";
        const char* last = "Esc";
        if (GetParam().program == Program::kSetup) {
            first = "Setup 2.0";
            last = "Save settings";
        } else if (GetParam().program == Program::kInstall) {
            first = "Install 2.0";
            last = "Where do you want Zk installed?";
        }
        ASSERT_TRUE(session_->WaitFor(first, kWait)) << session_->ScreenText();
        ASSERT_TRUE(session_->WaitFor(last, kWait)) << session_->ScreenText();
    }

    // The bar's row and the row below it, with their attributes.
    std::pair<std::string, std::string> BarRows() {
        // Zero-based screen rows: the bar starts on the fourth line in setup and on the third in
        // Zkd. A change to either layout above the list has to be followed here.
        std::size_t bar = GetParam().program == Program::kSetup ? 3 : 2;
        // The attributes are needed because moving the bar changes the colours or highlighting of
        // a row but not its text.
        std::vector<std::string> rows = session_->Capture(true);
        // With bar at 3, at least five rows are needed. A shorter capture gives two empty strings,
        // which OneKey may compare like any others.
        if (rows.size() <= bar + 1) return {};
        return {rows[bar], rows[bar + 1]};
    }

    // One key, seen to act: Down moves the bar (both rows are painted anew); for the
    // installer Esc at the first prompt brings the Exit Redo choice.
    void OneKey() {
        // The installer has no bar at its first prompt, so another visible reaction stands for the
        // key having been read.
        if (GetParam().program == Program::kInstall) {
            session_->SendKeys("Escape");
            EXPECT_TRUE(session_->WaitFor("Exit Redo", kWait)) << session_->ScreenText();
            return;
        }
        // Taken before the key is sent; otherwise a fast program could already have moved the bar
        // and the change would go unseen.
        auto before = BarRows();
        session_->SendKeys("Down");
        EXPECT_TRUE(WaitUntil([&] {
            auto now = BarRows();
            // Both rows must differ: the old one loses the bar and the one below gains it.
            // Accepting a single change could stop at a half-painted screen.
            return now.first != before.first && now.second != before.second;
        })) << "the bar did not move\n"
            << session_->ScreenText();
    }

    // The program's own way out: Esc, and the screen it leaves.
    void WayOut() {
        // For the installer this is the second Esc, answering the choice that OneKey brought up,
        // so WayOut relies on OneKey having run before.
        session_->SendKeys("Escape");
        EXPECT_EQ(session_->WaitExit(kWait), 0);
        if (GetParam().program == Program::kSetup) {
            EXPECT_NE(session_->ScreenText().find("The Z.ENV file was not updated"), std::string::npos)
                << session_->ScreenText();
        } else if (GetParam().program == Program::kInstall) {
            EXPECT_NE(session_->ScreenText().find("Install was canceled"), std::string::npos)
                << session_->ScreenText();
            // Z is the destination directory offered by default, relative to the temporary drive,
            // so finding it would mean that the installer created something before the user
            // agreed.
            EXPECT_FALSE(drive_.Exists("Z")) << "a canceled installation made its directory";
        } else {
            EXPECT_NE(session_->ScreenText().find("Zk directory display"), std::string::npos);
        }
    }

    // The terminal after the program ended.
    void CheckTerminalAfter() {
        const Row& row = GetParam();
        std::string before = ReadAll(Control("before.stty"));
        ASSERT_TRUE(WaitUntil([&] { return !ReadAll(Control("after.stty")).empty(); }));
        EXPECT_EQ(ReadAll(Control("after.stty")), before) << "stty settings changed";
        if (row.way == Way::kRefused) {
            EXPECT_EQ(ReadAll(Control("output")), "") << "bytes went to the terminal";
            return;
        }
        if (row.way == Way::kOwnStrings) {
            CheckOwnStrings();
            return;
        }
        EXPECT_EQ(session_->Format("#{cursor_flag}"), "1") << "cursor left hidden";
        EXPECT_EQ(session_->Format("#{keypad_flag}"), "0") << "keypad left in application mode";
        EXPECT_EQ(session_->Format("#{keypad_cursor_flag}"), "0") << "cursor keys left in application mode";
        std::string bytes = ReadAll(Control("output"));
        EXPECT_TRUE(EndsOff(bytes, "\x1b[?2026h", "\x1b[?2026l")) << "synchronized output left on";
        EXPECT_TRUE(EndsOff(bytes, "\x1b=", "\x1b>")) << "keypad mode left on";
        EXPECT_TRUE(EndsOff(bytes, "\x1b[>1u", "\x1b[<u")) << "keyboard protocol left pushed";
        EXPECT_TRUE(EndsOff(bytes, "\x1b[?25l", "\x1b[?25h")) << "cursor left hidden";
        EXPECT_TRUE(EndsOff(bytes, "\x1b[2 q", "\x1b[0 q")) << "cursor shape left changed";
        if (row.program == Program::kZkcomp) {
            EXPECT_NE(bytes.find("macro compiled to"), std::string::npos) << bytes;
            EXPECT_EQ(bytes.find('\x1b'), std::string::npos) << "Zkcomp wrote an escape sequence";
            EXPECT_TRUE(drive_.Exists("ZK/MAC/HELLO.MAC"));
            return;
        }
        if (row.chars == Chars::kAscii) {
            std::size_t high = 0;
            while (high < bytes.size() && static_cast<unsigned char>(bytes[high]) <= 0x7F) ++high;
            EXPECT_EQ(high, bytes.size()) << "a byte above 0x7F outside UTF-8, at " << high;
            EXPECT_NE(bytes.find("+-"), std::string::npos) << "no ASCII frame";
        } else if (row.chars == Chars::kUtf8) {
            EXPECT_NE(bytes.find("\xe2\x94"), std::string::npos) << "no UTF-8 box character";
        }
        if (row.monochrome) {
            EXPECT_FALSE(WritesColour(bytes)) << "colour on a terminal without";
        }
    }

    // The family model of the row's terminal type, if it has one.
    static bool ModelOf(const char* term, test::Family& family) {
        std::string name = term;
        if (name == "vt52") family = test::Family::kVt52;
        else if (name == "adm3a") family = test::Family::kAdm3a;
        else if (name == "hp2382a") family = test::Family::kHp;
        else return false;
        return true;
    }

    // A terminal of other forms (tmux cannot show it): the program's bytes fed into the
    // family's model, which must know every sequence in them and show the program's last
    // screen; no ESC [ form at all.
    void CheckOwnStrings() {
        const Row& row = GetParam();
        std::string bytes = ReadAll(Control("output"));
        EXPECT_EQ(bytes.find("\x1b["), std::string::npos) << "an ESC [ form went to " << row.term;
        // The lead-in of the entry's cursor addresses (what two of them have in common).
        std::string one = RunCapture("tput -T " + std::string(row.term) + " cup 1 2");
        std::string other = RunCapture("tput -T " + std::string(row.term) + " cup 3 4");
        std::size_t common = 0;
        while (common < one.size() && common < other.size() && one[common] == other[common]) ++common;
        ASSERT_GT(common, 0u);
        std::size_t addresses = 0;
        for (std::size_t at = bytes.find(one.substr(0, common)); at != std::string::npos;
             at = bytes.find(one.substr(0, common), at + 1)) {
            ++addresses;
        }
        EXPECT_GT(addresses, 10u) << "the entry's cursor addresses are not used";
        if (row.chars == Chars::kAscii) {
            std::size_t high = 0;
            while (high < bytes.size() && static_cast<unsigned char>(bytes[high]) <= 0x7F) ++high;
            EXPECT_EQ(high, bytes.size()) << "a byte above 0x7F outside UTF-8, at " << high;
        }
        test::Family family;
        if (!ModelOf(row.term, family)) return;
        bool margins = RunCapture("tput -T " + std::string(row.term) + " am; echo $?").find('0') == 0;
        test::FamilyScreen screen(family, 25, 80, margins);
        ASSERT_TRUE(screen.Feed(bytes)) << screen.Error();
        std::string shown;
        for (int r = 0; r < 25; ++r) shown += screen.RowText(r) + "\n";
        const char* last = row.program == Program::kSetup ? "The Z.ENV file was not updated" : "Zk directory display";
        EXPECT_NE(shown.find(last), std::string::npos) << shown;
    }

    // Waits until the program has written nothing more for a moment; the bytes so far.
    std::string QuietOutput() {
        std::string bytes = ReadAll(Control("output"));
        for (int tries = 0; tries < 100; ++tries) {
            std::this_thread::sleep_for(milliseconds(100));
            std::string now = ReadAll(Control("output"));
            if (now == bytes) break;
            bytes = now;
        }
        return bytes;
    }

    // Members are destroyed in reverse order, so the session object goes before the two
    // directories that its script and recorder use.
    TempDir drive_;
    TempDir control_;
    // Created by Start, because the script must be written first; it is null until then, and the
    // helpers use it without checking.
    std::unique_ptr<TmuxSession> session_;
    // Must be set by Start before any kill: passed to kill, -1 addresses every process the caller
    // may signal.
    int pid_ = -1;
};

// gtest prints a row by its name; a failure says what the row checks.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

TEST_P(TerminalMatrix, LeavesTheTerminalAsItFoundIt) {
    const Row& row = GetParam();
    SCOPED_TRACE(row.checks);
    ASSERT_NO_FATAL_FAILURE(Start());
    if (row.program == Program::kZkcomp) {
        EXPECT_EQ(session_->WaitExit(kWait), 0);
        CheckTerminalAfter();
        return;
    }
    if (row.way == Way::kRefused) {
        EXPECT_NE(session_->WaitExit(kWait), 0);
        // The first line is the console's (a program may add its own failure's line).
        std::string errors = ReadAll(Control("stderr"));
        EXPECT_EQ(errors.substr(0, errors.find('\n')),
                  "terminal type '" + std::string(row.term) + "' cannot place the cursor: its terminfo entry has no cup");
        CheckTerminalAfter();
        return;
    }
    if (row.way == Way::kOwnStrings) {
        // tmux is no such terminal: the bytes tell what was drawn.
        const char* last = row.program == Program::kSetup ? "Save settings" : "Esc";
        ASSERT_TRUE(WaitUntil([&] { return ReadAll(Control("output")).find(last) != std::string::npos; }));
        std::size_t drawn = QuietOutput().size();
        std::string down = RunCapture("tput -T " + std::string(row.term) + " kcud1");
        session_->SendBytes(down);
        EXPECT_TRUE(WaitUntil([&] { return ReadAll(Control("output")).size() > drawn; }))
            << "the entry's Down key moved nothing";
        QuietOutput();
        session_->SendKeys("Escape");
        EXPECT_EQ(session_->WaitExit(kWait), 0);
        CheckTerminalAfter();
        return;
    }
    ASSERT_NO_FATAL_FAILURE(WaitDrawn());
    switch (row.way) {
        case Way::kKeyAndOut:
            OneKey();
            WayOut();
            break;
        case Way::kResize: {
            std::vector<std::string> full = session_->Capture();
            std::string before = QuietOutput();
            session_->Resize(60, 20);
            ASSERT_TRUE(WaitUntil([&] { return session_->Format("#{window_width}x#{window_height}") == "60x20"; }));
            const std::string notice = "terminal too small: 80x25 needed, 60x20 now";
            ASSERT_TRUE(WaitUntil([&] { return session_->ScreenText().find(notice) != std::string::npos; }))
                << "no notice while too small:\n" << session_->ScreenText();
            std::string small = QuietOutput();
            session_->Resize(100, 30);
            ASSERT_TRUE(WaitUntil([&] { return session_->Format("#{window_width}x#{window_height}") == "100x30"; }));
            ASSERT_TRUE(WaitUntil([&] { return session_->ScreenText().find(notice) == std::string::npos; }))
                << "the notice stayed:\n" << session_->ScreenText();
            std::string large = QuietOutput();
#ifdef ZK_HAVE_VTERM
            // The oracle: a terminal of each size in turn, fed the bytes written at that size.
            VTerm* vt = vterm_new(25, 80);
            vterm_set_utf8(vt, 1);
            VTermScreen* screen = vterm_obtain_screen(vt);
            vterm_screen_reset(screen, 1);
            auto rowText = [&](int r, int columns) {
                std::string text;
                for (int c = 0; c < columns; ++c) {
                    VTermScreenCell cell;
                    vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
                    char32_t ch = cell.chars[0] == 0 ? U' ' : cell.chars[0];
                    // As UTF-8, to compare with tmux's rows.
                    if (ch < 0x80) {
                        text += static_cast<char>(ch);
                    } else if (ch < 0x800) {
                        text += static_cast<char>(0xC0 | (ch >> 6));
                        text += static_cast<char>(0x80 | (ch & 0x3F));
                    } else {
                        text += static_cast<char>(0xE0 | (ch >> 12));
                        text += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
                        text += static_cast<char>(0x80 | (ch & 0x3F));
                    }
                }
                while (!text.empty() && text.back() == ' ') text.pop_back();
                return text;
            };
            auto trimmed = [](std::string text) {
                while (!text.empty() && text.back() == ' ') text.pop_back();
                return text;
            };
            vterm_input_write(vt, before.data(), before.size());
            for (int r = 0; r < 25; ++r) EXPECT_EQ(rowText(r, 80), trimmed(full[r])) << "before, row " << r;
            vterm_set_size(vt, 20, 60);
            vterm_input_write(vt, small.data() + before.size(), small.size() - before.size());
            for (int r = 0; r < 20; ++r) {
                EXPECT_EQ(rowText(r, 60), r == 10 ? std::string(8, ' ') + notice : "") << "too small, row " << r;
            }
            vterm_set_size(vt, 30, 100);
            vterm_input_write(vt, large.data() + small.size(), large.size() - small.size());
            for (int r = 0; r < 30; ++r) {
                EXPECT_EQ(rowText(r, 100), r < 25 ? trimmed(full[r]) : "") << "larger, row " << r;
            }
            vterm_free(vt);
#endif
            std::vector<std::string> now = session_->Capture();
            for (int r = 0; r < 25; ++r) EXPECT_EQ(trimmedRow(now, r), trimmedRow(full, r)) << "row " << r;
            EXPECT_NE(ProcessState(pid_), '?');
            OneKey();
            WayOut();
            break;
        }
        case Way::kRefused:
        case Way::kOwnStrings:
            break;  // handled above
        case Way::kSignal:
            ASSERT_EQ(kill(pid_, row.signal), 0);
            EXPECT_EQ(session_->WaitExit(kWait), 128 + row.signal);
            break;
        case Way::kStopContinue: {
            std::string tty = session_->Format("#{pane_tty}");
            std::string before = Trimmed(ReadAll(Control("before.stty")));
            ASSERT_EQ(kill(pid_, SIGTSTP), 0);
            ASSERT_TRUE(WaitUntil([&] { return ProcessState(pid_) == 'T'; }));
            EXPECT_TRUE(WaitUntil([&] { return Trimmed(RunCapture("stty -g < " + ShellQuote(tty))) == before; }))
                << "the stopped program left the terminal raw";
            EXPECT_EQ(session_->Format("#{cursor_flag}"), "1");
            EXPECT_EQ(session_->Format("#{keypad_flag}"), "0");
            std::size_t written = ReadAll(Control("output")).size();
            // Like the shell's fg: the job gets the terminal and SIGCONT.
            WriteHostFile(Control("fg"), "");
            EXPECT_TRUE(WaitUntil([&] { return Trimmed(RunCapture("stty -g < " + ShellQuote(tty))) != before; }))
                << "the continued program did not take the terminal back";
            // A whole screen repainted (blanks erased by count), not a mode change or two.
            EXPECT_TRUE(WaitUntil([&] { return ReadAll(Control("output")).size() > written + 400; }))
                << "no repaint after SIGCONT";
            OneKey();
            WayOut();
            break;
        }
    }
    CheckTerminalAfter();
}

// Gives readable names such as Rows/TerminalMatrix.LeavesTheTerminalAsItFoundIt/SetupXterm256 in
// place of gtest's running numbers, so a single row can be picked with a filter.
std::string RowName(const ::testing::TestParamInfo<Row>& row) { return row.param.name; }

// ValuesIn copies the table, and each row becomes a separate test with its own fixture.
INSTANTIATE_TEST_SUITE_P(Rows, TerminalMatrix, ::testing::ValuesIn(kRows), RowName);
#ifdef ZK_DIST_DIR
// The guard must be the same as the one around kInstallRows. The different prefix keeps these
// tests apart from the other table's and lets them be filtered as a group.
INSTANTIATE_TEST_SUITE_P(InstallRows, TerminalMatrix, ::testing::ValuesIn(kInstallRows), RowName);
#endif

}  // namespace
}  // namespace zk::test
