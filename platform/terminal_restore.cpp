// The terminal's restore from the signal handlers and the exit hook. Everything the
// handlers touch is in one state, filled before they are installed and changed only while
// they are held back.
#include "platform/terminal_restore.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/terminal_console.h"

namespace zk {

namespace {

// The signals whose default action ends the program: the terminal is restored, then the
// signal's default action runs. The faults of the program itself are taken over always (the
// kernel ends a program whose fault signal is ignored anyway); the others, and the real-time
// signals, are left alone when they are ignored, as a program started under nohup or in the
// background has them, and as the file services have SIGXFSZ (a write beyond the file-size
// limit is a short write).
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS};
constexpr int kIgnorableEndSignals[] = {
    SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
    SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int kOtherSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

// Calls each(sig, fault) for every signal that ends the program.
template <typename Each>
void ForEachEndSignal(Each each) {
    for (int sig : kFaultSignals) each(sig, true);
    for (int sig : kIgnorableEndSignals) each(sig, false);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) each(sig, false);
}

// Every signal the handlers take: held back while their state changes, and while one of them
// runs. Made once (the first call is the console's open, never a handler).
const sigset_t& HandledSignals() {
    static const sigset_t handled = [] {
        sigset_t set;
        sigemptyset(&set);
        ForEachEndSignal([&](int sig, bool) { sigaddset(&set, sig); });
        for (int sig : kOtherSignals) sigaddset(&set, sig);
        return set;
    }();
    return handled;
}

// A byte string that a signal handler may write: filled while signals can arrive, so there
// are two and the handler reads the one that is complete.
struct SafeBytes {
    char bytes[2][256];
    std::size_t length[2] = {0, 0};
    volatile std::sig_atomic_t current = 0;

    void Set(const std::string& text) {
        int next = 1 - current;
        std::size_t n = std::min(text.size(), sizeof bytes[0]);
        std::memcpy(bytes[next], text.data(), n);
        length[next] = n;
        current = next;
    }
};

// Everything the signal handlers touch. One console at a time is active.
struct HandlerState {
    volatile std::sig_atomic_t active = 0;
    volatile std::sig_atomic_t disturbed = 0;   // the next transfer repaints
    volatile std::sig_atomic_t reenterLater = 0;  // continued in the background
    int inFd = -1;
    int outFd = -1;
    termios saved{};
    termios raw{};
    SafeBytes restore;  // undoes every mode and shows the cursor
    SafeBytes resume;   // sets the modes again after a stop
    struct sigaction previous[NSIG];
    bool installed[NSIG] = {};
    TerminalConsole* console = nullptr;
};

HandlerState handlerState;

// Async-signal-safe: the prebuilt restore bytes and the saved terminal modes. TCSAFLUSH also
// throws away input that the program did not read, so no key bytes reach the shell.
void RestoreTerminal() {
    int which = handlerState.restore.current;
    WriteRaw(handlerState.outFd, handlerState.restore.bytes[which], handlerState.restore.length[which]);
    tcsetattr(handlerState.inFd, TCSAFLUSH, &handlerState.saved);
}

void ReenterTerminal() {
    if (tcgetpgrp(handlerState.inFd) != getpgrp()) {
        handlerState.reenterLater = 1;  // in the background: wait until we are in front again
        return;
    }
    tcsetattr(handlerState.inFd, TCSANOW, &handlerState.raw);
    int which = handlerState.resume.current;
    WriteRaw(handlerState.outFd, handlerState.resume.bytes[which], handlerState.resume.length[which]);
    handlerState.reenterLater = 0;
}

// Sets the handler of sig; previous, when given, gets the one it had.
int SetAction(int sig, void (*handler)(int), int flags, struct sigaction* previous = nullptr) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = HandledSignals();
    action.sa_flags = flags;
    return sigaction(sig, &action, previous);
}

void OnEndSignal(int sig) {
    int savedErrno = errno;
    if (handlerState.active) {
        handlerState.active = 0;
        RestoreTerminal();
    }
    SetAction(sig, SIG_DFL, 0);
    raise(sig);  // delivered with the default action as soon as the handler returns
    errno = savedErrno;
}

void OnContinue(int);

void OnStop(int) {
    int savedErrno = errno;
    if (handlerState.active) RestoreTerminal();
    SetAction(SIGTSTP, SIG_DFL, 0);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigaddset(&stop, SIGCONT);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);  // stops here; SIGCONT's handler re-enters raw mode
    SetAction(SIGTSTP, OnStop, SA_RESTART);
    errno = savedErrno;
}

void OnContinue(int) {
    int savedErrno = errno;
    if (handlerState.active) ReenterTerminal();
    handlerState.disturbed = 1;
    errno = savedErrno;
}

void OnResize(int) { handlerState.disturbed = 1; }

// Called with the handled signals held back (SignalHold): each handler is set in the call
// that reads the one before it, and a signal that was ignored gets its SIG_IGN back before
// it can arrive (a pending one is then discarded, as it would have been).
void InstallHandlers() {
    auto install = [](int sig, void (*handler)(int), int flags, bool keepIgnored) {
        struct sigaction& previous = handlerState.previous[sig];
        if (SetAction(sig, handler, flags, &previous) != 0) return;
        if (keepIgnored && previous.sa_handler == SIG_IGN) {
            sigaction(sig, &previous, nullptr);
            return;
        }
        handlerState.installed[sig] = true;
    };
    ForEachEndSignal([&](int sig, bool fault) { install(sig, OnEndSignal, 0, !fault); });
    install(SIGTSTP, OnStop, SA_RESTART, true);  // ignored: no job control, never stopped
    install(SIGCONT, OnContinue, SA_RESTART, false);
    install(SIGWINCH, OnResize, SA_RESTART, false);
}

void RemoveHandlers() {
    for (int sig = 1; sig < NSIG; ++sig) {
        if (!handlerState.installed[sig]) continue;
        sigaction(sig, &handlerState.previous[sig], nullptr);
        handlerState.installed[sig] = false;
    }
}


void CloseAtExit() {
    if (handlerState.console != nullptr) handlerState.console->Close();
}

}  // namespace

void WriteRaw(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

SignalHold::SignalHold() {
    sigset_t handled = HandledSignals();
    sigprocmask(SIG_BLOCK, &handled, &before_);
}

SignalHold::~SignalHold() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

void RestoreAttach(TerminalConsole* console, int inFd, int outFd, const termios& saved,
                   const termios& raw) {
    handlerState.inFd = inFd;
    handlerState.outFd = outFd;
    handlerState.saved = saved;
    handlerState.raw = raw;
    handlerState.disturbed = 0;
    handlerState.reenterLater = 0;
    handlerState.console = console;
    InstallHandlers();
    handlerState.active = 1;
    static bool atExitSet = false;
    if (!atExitSet) {
        std::atexit(CloseAtExit);
        atExitSet = true;
    }
}

void RestoreDetach(const TerminalConsole* console) {
    if (handlerState.console != console) return;
    handlerState.active = 0;
    RemoveHandlers();
    handlerState.console = nullptr;
}

bool RestoreServes(const TerminalConsole* console) { return handlerState.console == console; }

void RestoreSetBytes(const std::string& restore, const std::string& resume) {
    handlerState.restore.Set(restore);
    handlerState.resume.Set(resume);
}

bool RestoreTakeDisturbance() {
    if (!handlerState.disturbed) return false;
    handlerState.disturbed = 0;
    return true;
}

bool RestoreWakePending() { return handlerState.disturbed || handlerState.reenterLater; }

void RestoreReenterIfInFront() {
    if (handlerState.reenterLater && tcgetpgrp(handlerState.inFd) == getpgrp()) {
        SignalHold hold;
        ReenterTerminal();
    }
}

}  // namespace zk
