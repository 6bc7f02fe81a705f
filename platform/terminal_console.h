// The terminal console: the PC console on a Linux terminal. The screen is a copy of cells
// drawn through the screen writer (only cells that changed, one write per transfer); keys
// come from the key decoder. Open puts the terminal into raw mode with the application
// keypad; every way out (Close, destructor, exit, the signals that end the program, a stop
// signal sent from outside) undoes it and shows the cursor again. Raw mode makes Ctrl+C and
// Ctrl+Z keys like any other: they reach the program and raise no signal.
#pragma once

#include <termios.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/keydecoder.h"
#include "platform/screen_writer.h"
#include "platform/terminal_env.h"

namespace zk {

// The result of a failed Open for a terminal whose type it cannot draw on (TERM=dumb, an
// entry without cursor addressing); the other failures are 6 (not a terminal) and 31 (too
// small).
constexpr Result kErrTerminalType = 21;

class TerminalWriter;
class TerminfoWriter;

class TerminalConsole : public Console {
public:
    // The process's own terminal: standard input, output and error, settings from the
    // environment.
    TerminalConsole();
    // Any terminal (tests use a pseudo-terminal): input and output descriptors, where the
    // one-line error of a failed Open goes, and the settings.
    TerminalConsole(int inFd, int outFd, int errFd, TerminalSettings settings);
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    Result Open() override;
    void Close() override;
    Result GetMode(VideoMode& mode) override;
    Result WriteCellStr(const std::uint8_t* cells, std::uint16_t len, std::uint16_t row,
                        std::uint16_t col) override;
    Result WriteCellCodes(const std::uint8_t* cells, const char32_t* codes, std::uint16_t len,
                          std::uint16_t row, std::uint16_t col) override;
    Result ReadCellStr(std::uint8_t* cells, std::uint16_t& len, std::uint16_t row,
                       std::uint16_t col) override;
    Result SetCurPos(std::uint16_t row, std::uint16_t col) override;
    Result GetCurPos(std::uint16_t& row, std::uint16_t& col) override;
    Result GetCurType(CursorType& type) override;
    Result SetCurType(const CursorType& type) override;
    Result CharIn(KeyRecord& key, std::uint16_t wait) override;
    Result Peek(KeyRecord& key) override;
    Result FlushKeys() override;
    void Bell() override;

    // Makes the next transfer a full repaint from the copy, as after a resize.
    void Disturbed();

    // Figures for tests and the benchmark.
    const TerminalSettings& Settings() const { return settings_; }
    bool IsOpen() const { return open_; }
    // Whether the keyboard protocol is on; false until the probe's answer has been taken.
    bool KittyKeys() const { return kitty_; }
    // Whether the probe's answer is still to be taken (at the next write or read).
    bool ProbePending() const { return probePending_; }
    std::uint64_t BytesWritten() const { return bytesWritten_; }
    std::uint64_t Writes() const { return writes_; }

private:
    void Fail(Result code, const std::string& message);
    // Waits for the probe's answer (until its deadline) and takes what came before it.
    bool Probe();
    // Takes the probe's answer if it is pending, then writes the console's modes: done
    // before anything else reaches the terminal or is read from it. withNextWrite: the
    // modes go out with the caller's own bytes, in one write (the caller ends with
    // FlushPending, so they never wait past its call).
    void SettleProbe(bool withNextWrite = false);
    void WriteModes(bool withNextWrite = false);
    void FlushPending();
    void WriteAll(const std::string& bytes);
    void Repaint(std::string& body);
    void Frame(std::string& body);
    void ReadInput();
    void ResumeIfNeeded();
    // Whether the terminal is smaller than the screen now (after a resize).
    bool TooSmall() const;
    // The cursor address of (row, col) in the terminal's own form.
    std::string CursorTo(unsigned row, unsigned col) const;
    std::string CursorShapeSequence() const;
    // The bytes that undo every mode, put the cursor where the program left it and show it.
    std::string RestoreBytes() const;
    // Hands the restore and resume bytes to the signal handlers.
    void BuildRestore();

    int inFd_;
    int outFd_;
    int errFd_;
    TerminalSettings settings_;
    bool open_ = false;
    termios saved_{};              // the terminal's modes before Open
    Result failed_ = 0;
    bool kitty_ = false;
    bool probePending_ = false;    // the probe is written, its answer not yet taken
    std::uint32_t probeDeadline_ = 0;
    std::string pending_;          // bytes that go out at the start of the next write
    bool knowsShape_ = true;  // the terminal takes DECSCUSR

    std::uint16_t rows_ = 25;
    std::vector<std::uint8_t> copy_;
    std::vector<char32_t> codes_;  // a code point for each cell of copy_
    std::vector<bool> written_;    // cells the program has written since open
    std::unique_ptr<TerminalWriter> writer_;
    TerminfoWriter* terminfo_ = nullptr;  // the writer, when it is the terminfo one
    // The terminal's own strings for the console's modes: the ESC [ forms, or the entry's.
    struct Controls {
        std::string syncBegin, syncEnd, keypadOn, keypadOff, hideCursor, showCursor, reset,
            clear;
    } controls_;
    std::uint16_t terminalRows_ = 0;     // the terminal's size as last seen
    std::uint16_t terminalColumns_ = 0;
    bool clearDue_ = false;        // resized: the next repaint clears the terminal first
    int lowestPaintedRow_ = -1;
    bool repaintDue_ = false;      // the next transfer paints every written cell

    bool cursorPlaced_ = false;    // the program has set the cursor position
    std::uint16_t cursorRow_ = 0;
    std::uint16_t cursorCol_ = 0;
    CursorType cursorType_{};
    bool shapeChanged_ = false;    // a DECSCUSR other than the terminal's default is active

    KeyDecoder decoder_;
    std::string typedAhead_;       // bytes read while probing that were keys
    bool hungUp_ = false;          // the terminal has gone: every read gives Esc
    KeyRecord escOnHangup_{};

    std::uint64_t bytesWritten_ = 0;
    std::uint64_t writes_ = 0;
};

}  // namespace zk
