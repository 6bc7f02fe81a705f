// The terminal is given back as it was on every way out: a program on a pty (run as a shell
// runs a job) is killed by each signal that ends a program, stopped and continued, ends
// through exit, abort or PlatMain; afterwards the pty's modes equal the ones before, the output ends with the
// show-cursor sequence, and typed-ahead input is gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/terminal_console.h"
#include "tests/platform/terminal_pty.h"

namespace zk {
namespace {

using test::EndsWith;
using test::Pty;
using test::SameModes;
using test::WaitUntil;

// The program leaves its cursor at column 7: a line end follows, for the shell's prompt (CR
// LF, which the terminal's output processing may write as CR CR LF).
constexpr char kShowCursorLineEnd[] = "\x1b[?25h\r\n";
bool EndsWithLineEnd(std::string output, const std::string& ending) {
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
    std::string bare = ending;
    bare.erase(std::remove(bare.begin(), bare.end(), '\r'), bare.end());
    return output.size() >= bare.size() && output.compare(output.size() - bare.size(), bare.size(), bare) == 0;
}
// The last frame of DrawAndWait (one row, so without the synchronized-output pair; it goes
// out in one write): once it has arrived the program waits.
constexpr char kReady[] = "\x1b[10Hr";

// A program on the pty: a session leader that waits for it, the program itself in its own
// foreground process group, with the pty as standard input, output and error. The leader
// exits with the program's status, or 128 + the signal that ended it.
class Job {
public:
    Job(Pty& pty, std::function<void()> body) {
        int pidPipe[2];
        if (pipe(pidPipe) != 0) return;
        leader_ = fork();
        if (leader_ == 0) {
            close(pty.Master());
            setsid();
            ioctl(pty.Slave(), TIOCSCTTY, 0);
            int go[2];
            if (pipe(go) != 0) _exit(90);
            pid_t job = fork();
            if (job == 0) {
                setpgid(0, 0);
                char ready;
                if (read(go[0], &ready, 1) != 1) _exit(91);
                rlimit noCore{0, 0};
                setrlimit(RLIMIT_CORE, &noCore);
                // A foreground job of an interactive shell: the ending signals have their
                // default action even when the test runs in a background job, which starts
                // with SIGINT and SIGQUIT ignored (the console would rightly leave them so).
                for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) signal(sig, SIG_DFL);
                dup2(pty.Slave(), 0);
                dup2(pty.Slave(), 1);
                dup2(pty.Slave(), 2);
                body();
                _exit(0);
            }
            setpgid(job, job);
            signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(pty.Slave(), job);
            if (write(go[1], "g", 1) != 1) _exit(92);
            if (write(pidPipe[1], &job, sizeof job) != sizeof job) _exit(93);
            int status = 0;
            waitpid(job, &status, 0);
            _exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
        }
        close(pidPipe[1]);
        if (read(pidPipe[0], &pid_, sizeof pid_) != sizeof pid_) pid_ = -1;
        close(pidPipe[0]);
    }
    ~Job() {
        if (leader_ > 0 && !ended_) {
            if (pid_ > 0) kill(pid_, SIGKILL);
            Wait();
        }
    }

    pid_t Pid() const { return pid_; }
    // The leader's exit status: the program's status or 128 + its signal; -1 on failure.
    int Wait() {
        int status = 0;
        if (waitpid(leader_, &status, 0) != leader_ || !WIFEXITED(status)) return -1;
        ended_ = true;
        return WEXITSTATUS(status);
    }
    // The program's process state letter from /proc ('S' sleeping, 'T' stopped ...).
    char State() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::size_t paren = text.rfind(')');
        return paren == std::string::npos || paren + 2 >= text.size() ? '?' : text[paren + 2];
    }

private:
    pid_t leader_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
};

// The program of most cases: opens the console, draws, hides the cursor and gives it a
// block shape, places it, then waits for a signal.
void DrawAndWait() {
    TerminalSettings settings;
    settings.term = "xterm-256color";
    settings.probeKeyboard = false;
    static TerminalConsole* console = new TerminalConsole(0, 1, 2, settings);
    if (console->Open() != 0) _exit(70);
    std::uint8_t cells[] = {'r', 0x1F, 'u', 0x1F, 'n', 0x1F};
    console->WriteCellStr(cells, sizeof cells, 2, 4);
    CursorType type;
    console->GetCurType(type);
    type.start = 0;
    type.attr = 0xFFFF;
    console->SetCurType(type);
    console->SetCurPos(5, 7);
    console->WriteCellStr(cells, 2, 9, 0);  // a frame that marks the program as ready
}

void CheckRestored(const std::string& output, const termios& before, Pty& pty) {
    EXPECT_TRUE(SameModes(pty.Modes(), before));
    EXPECT_TRUE(EndsWithLineEnd(output, kShowCursorLineEnd)) << output;
    std::string restore = output.substr(output.rfind("\x1b[?2026l\x1b[m"));
    EXPECT_NE(restore.find("\x1b>"), std::string::npos);     // keypad back to normal
    EXPECT_NE(restore.find("\x1b[0 q"), std::string::npos);  // the terminal's cursor shape
    EXPECT_NE(restore.find("\x1b[6;8H"), std::string::npos); // where the program put it
    int pending = -1;
    ASSERT_EQ(ioctl(pty.Slave(), FIONREAD, &pending), 0);
    EXPECT_EQ(pending, 0) << "typed-ahead input left for the shell";
}

class TerminalRestoreOnSignal : public ::testing::TestWithParam<int> {};

TEST_P(TerminalRestoreOnSignal, ModesBackCursorShownInputDrained) {
    int sig = GetParam();
    Pty pty(25, 80, false);
    ASSERT_TRUE(pty.Ok());
    termios before = pty.Modes();
    Job job(pty, [sig] {
        signal(sig, SIG_DFL);  // as a shell's foreground job starts, whatever the test inherited
        DrawAndWait();
        for (;;) pause();
    });
    ASSERT_GT(job.Pid(), 0);
    std::string output = pty.ReadUntil(kReady, 5000);
    ASSERT_NE(output.find(kReady), std::string::npos) << output;
    EXPECT_FALSE(SameModes(pty.Modes(), before));
    pty.Send("typed ahead\r");
    ASSERT_TRUE(pty.WaitForInput(12));
    kill(job.Pid(), sig);
    EXPECT_EQ(job.Wait(), 128 + sig);
    output += pty.ReadQuiet(50);
    CheckRestored(output, before, pty);
}

// Every signal whose default action ends the program (all but KILL, which cannot be caught),
// the first and the last real-time signal among them.
INSTANTIATE_TEST_SUITE_P(Signals, TerminalRestoreOnSignal,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT,
                                           SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGPIPE,
                                           SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,
                                           SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN,
                                           SIGRTMAX),
                         [](const ::testing::TestParamInfo<int>& signal) {
                             const char* name = sigabbrev_np(signal.param);
                             return name != nullptr ? std::string(name)
                                                    : "RT" + std::to_string(signal.param);
                         });

TEST(TerminalRestore, IgnoredSignalsStayIgnored) {
    // A program started with a signal ignored keeps it ignored while the console is open; the
    // file services ignore SIGXFSZ, so a write beyond the file-size limit stays a short write.
    Pty pty(25, 80, false);
    termios before = pty.Modes();
    char pattern[] = "/tmp/zk_restore.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string directory = pattern;
    Job job(pty, [&directory] {
        signal(SIGUSR1, SIG_IGN);
        signal(SIGXFSZ, SIG_DFL);
        if (PlatFilesInit(("C=" + directory).c_str(), nullptr) != 0) _exit(71);
        DrawAndWait();
        kill(getpid(), SIGUSR1);
        kill(getpid(), SIGXFSZ);
        rlimit small{1, 1};
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(72);
        int fd = open((directory + "/big").c_str(), O_WRONLY | O_CREAT, 0600);
        bool shortWrite = write(fd, "0123456789", 10) == 1 && write(fd, "x", 1) < 0 && errno == EFBIG;
        std::exit(shortWrite ? 5 : 6);
    });
    EXPECT_EQ(job.Wait(), 5);
    CheckRestored(pty.ReadQuiet(50), before, pty);
    std::remove((directory + "/big").c_str());
    rmdir(directory.c_str());
}

TEST(TerminalRestore, StopAndContinue) {
    Pty pty(25, 80, false);
    ASSERT_TRUE(pty.Ok());
    termios before = pty.Modes();
    Job job(pty, [] {
        DrawAndWait();
        for (;;) pause();
    });
    std::string output = pty.ReadUntil(kReady, 5000);
    ASSERT_NE(output.find(kReady), std::string::npos) << output;
    kill(job.Pid(), SIGTSTP);
    ASSERT_TRUE(WaitUntil([&] { return job.State() == 'T'; })) << job.State();
    output += pty.ReadQuiet(30);
    // Stopped: the shell gets its terminal back.
    EXPECT_TRUE(SameModes(pty.Modes(), before));
    EXPECT_TRUE(EndsWithLineEnd(output, kShowCursorLineEnd));
    kill(job.Pid(), SIGCONT);
    ASSERT_TRUE(WaitUntil([&] { return (pty.Modes().c_lflag & ICANON) == 0; }));
    std::string resumed = pty.ReadUntil("\x1b[?25l", 1000);
    EXPECT_NE(resumed.find("\x1b="), std::string::npos);    // keypad mode again
    EXPECT_NE(resumed.find("\x1b[2 q"), std::string::npos); // and the block cursor
    kill(job.Pid(), SIGTERM);
    EXPECT_EQ(job.Wait(), 128 + SIGTERM);
    output = resumed + pty.ReadQuiet(50);
    CheckRestored(output, before, pty);
}

TEST(TerminalRestore, ExitWithoutClose) {
    Pty pty(25, 80, false);
    termios before = pty.Modes();
    Job job(pty, [] {
        DrawAndWait();
        std::exit(4);
    });
    EXPECT_EQ(job.Wait(), 4);
    CheckRestored(pty.ReadQuiet(50), before, pty);
}

TEST(TerminalRestore, Abort) {
    Pty pty(25, 80, false);
    termios before = pty.Modes();
    Job job(pty, [] {
        DrawAndWait();
        std::abort();
    });
    EXPECT_EQ(job.Wait(), 128 + SIGABRT);
    CheckRestored(pty.ReadQuiet(50), before, pty);
}

int DrawingProgram(int, char**) {
    VideoMode mode;
    if (VioGetMode(&mode, 0) != 0) return 9;
    std::uint8_t cells[] = {'o', 0x70, 'k', 0x70};
    VioWrtCellStr(cells, sizeof cells, 1, 1, 0);
    VioSetCurPos(5, 7, 0);
    return 3;
}

void RunPlatMain() {
    char name[] = "/usr/bin/program";
    char* argv[] = {name, nullptr};
    _exit(PlatMain(1, argv, DrawingProgram, 9));  // 9: the status of a failed start
}

TEST(TerminalRestore, PlatMainReturnsTheStatusWithTheTerminalRestored) {
    Pty pty(25, 80, false);
    termios before = pty.Modes();
    Job job(pty, RunPlatMain);
    EXPECT_EQ(job.Wait(), 3);
    std::string output = pty.ReadQuiet(50);
    EXPECT_NE(output.find("ok"), std::string::npos);
    EXPECT_TRUE(SameModes(pty.Modes(), before));
    EXPECT_TRUE(EndsWithLineEnd(output, "\x1b[6;8H\x1b[?25h\r\n")) << output;
}

TEST(TerminalRestore, PlatMainOnASmallTerminal) {
    Pty pty(20, 72, false);
    termios before = pty.Modes();
    Job job(pty, RunPlatMain);
    EXPECT_EQ(job.Wait(), 9);  // the program's own failure path
    std::string output = pty.ReadQuiet(50);
    EXPECT_EQ(output, "terminal too small: 80x25 needed, 72x20 found\r\n");
    EXPECT_TRUE(SameModes(pty.Modes(), before));
}

TEST(TerminalRestore, PlatMainWithABadDriveMap) {
    Pty pty(25, 80, false);
    termios before = pty.Modes();
    Job job(pty, [] {
        // The entry named in the message holds a sequence that would retitle the window: it
        // is shown, never sent.
        setenv("ZK_DRIVES", "C=/no/such/directory/\x1b]0;owned\x07/at/all", 1);
        RunPlatMain();
    });
    EXPECT_EQ(job.Wait(), 9);
    std::string output = pty.ReadQuiet(50);
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_NE(output.find("/no/such/directory/"), std::string::npos) << output;
    EXPECT_NE(output.find("]0;owned"), std::string::npos) << output;
    EXPECT_NE(output.find("/at/all"), std::string::npos) << output;
    // The terminal was never touched, and no byte of the entry acts on it.
    EXPECT_EQ(output.find_first_of("\x1b\x07"), std::string::npos);
    EXPECT_TRUE(SameModes(pty.Modes(), before));
}

}  // namespace
}  // namespace zk
