// The terminal's restore on every way out that is not a Close: the signals that end the
// program (the terminal is restored, then the signal's default action runs), a stop and the
// continue after it (restored before the stop, raw mode again after), the resize, and the
// exit hook. One terminal console at a time is the one they serve.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <string>

namespace zk {

class TerminalConsole;

// While one lives, the signals that the handlers take are held back; they arrive when it ends.
// Everything the handlers read is changed under one.
class SignalHold {
public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

private:
    sigset_t before_;
};

// Writes all of bytes to fd, as far as the descriptor takes them; safe in a signal handler.
void WriteRaw(int fd, const char* bytes, std::size_t length);

// Makes console the one the handlers serve: the descriptors of its terminal, the modes to
// restore (saved) and to set again after a stop (raw). Installs the handlers and, the first
// time, the exit hook that closes the console. Call under a SignalHold.
void RestoreAttach(TerminalConsole* console, int inFd, int outFd, const termios& saved,
                   const termios& raw);
// Removes the handlers when console is the one they serve. Call under a SignalHold.
void RestoreDetach(const TerminalConsole* console);
// Whether the handlers serve console.
bool RestoreServes(const TerminalConsole* console);
// The bytes written at a restore (they undo every mode and show the cursor) and at the
// return from a stop (they set the modes again).
void RestoreSetBytes(const std::string& restore, const std::string& resume);

// Whether a resize or a continue has come since the last call: the next transfer repaints.
bool RestoreTakeDisturbance();
// Whether a resize or a continue is waiting to be seen, or raw mode waits for the program to
// be in front again (it was continued in the background).
bool RestoreWakePending();
// Sets raw mode again when the program was continued in the background and is now in front.
void RestoreReenterIfInFront();

}  // namespace zk
