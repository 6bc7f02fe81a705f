// The terminal console: raw mode, the size check, the keyboard probe, transfers through the
// screen writer, key reading through the decoder, and the restore on every way out.
#include "platform/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/screen_writer_terminfo.h"
#include "platform/terminal_restore.h"

namespace zk {

namespace {

constexpr std::uint16_t kColumns = 80;
constexpr std::uint16_t kMinRows = 25;
constexpr std::uint16_t kMaxRows = 200;
constexpr std::uint16_t kHidden = 0xFFFF;

constexpr char kSyncBegin[] = "\x1b[?2026h";
constexpr char kSyncEnd[] = "\x1b[?2026l";
constexpr char kKeypadOn[] = "\x1b=";
constexpr char kKittyPush[] = "\x1b[>1u";  // disambiguate keys; popped by CSI < u
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";

std::uint32_t NowMs() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Milliseconds from now until deadline, 0 when it has passed (the clock wraps).
int MsUntil(std::uint32_t deadline, std::uint32_t now) {
    auto left = static_cast<std::int32_t>(deadline - now);
    return left > 0 ? left : 0;
}

void AppendNumber(unsigned value, std::string& out) { out += std::to_string(value); }

// Removes the first reply ESC [ ? digits-and-semicolons final from bytes; true if found.
bool TakeReply(std::string& bytes, char final) {
    for (std::size_t start = bytes.find("\x1b[?"); start != std::string::npos;
         start = bytes.find("\x1b[?", start + 1)) {
        std::size_t end = start + 3;
        while (end < bytes.size() &&
               ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
            ++end;
        }
        if (end < bytes.size() && bytes[end] == final) {
            bytes.erase(start, end + 1 - start);
            return true;
        }
    }
    return false;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

TerminalConsole::TerminalConsole()
    : TerminalConsole(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO,
                      TerminalSettings::FromEnvironment()) {}

TerminalConsole::TerminalConsole(int inFd, int outFd, int errFd, TerminalSettings settings)
    : inFd_(inFd),
      outFd_(outFd),
      errFd_(errFd),
      settings_(std::move(settings)),
      decoder_(TermKindFromName(settings_.term.c_str()), settings_.escTimeoutMs) {
    const std::string& term = settings_.term;
    knowsShape_ = settings_.ansi && !(term.empty() || term == "dumb" ||
                                      StartsWith(term, "linux") || StartsWith(term, "vt"));
    if (!settings_.keys.empty()) {
        std::vector<KeyDecoder::KeyString> keys;
        for (const KeyString& key : settings_.keys) keys.push_back({key.name, key.bytes});
        decoder_.SetKeyStrings(keys);
    }
    if (settings_.ansi) {
        controls_ = Controls{kSyncBegin, kSyncEnd,    kKeypadOn, "\x1b>",
                             kHideCursor, kShowCursor, "\x1b[m",  "\x1b[H\x1b[2J"};
    } else {
        // Synchronized output is an ESC [ extension that no such entry announces.
        const TerminfoStrings& s = settings_.strings;
        controls_ = Controls{"",
                             "",
                             TerminfoPut(s.smkx),
                             TerminfoPut(s.rmkx),
                             TerminfoPut(s.civis),
                             TerminfoPut(s.cnorm),
                             TerminfoPut(s.sgr0),
                             TerminfoPut(s.clear)};
    }
}

TerminalConsole::~TerminalConsole() { Close(); }

void TerminalConsole::Fail(Result code, const std::string& message) {
    failed_ = code;
    std::string line = message + "\n";
    WriteRaw(errFd_, line.data(), line.size());
}

Result TerminalConsole::Open() {
    if (open_) return 0;
    if (failed_ != 0) return failed_;
    if (isatty(inFd_) == 0 || isatty(outFd_) == 0) {
        Fail(kErrInvalidHandle, "not a terminal");
        return failed_;
    }
    if (!settings_.refusal.empty()) {
        Fail(kErrTerminalType, settings_.refusal);
        return failed_;
    }
    winsize size{};
    unsigned rows = 0;
    unsigned columns = 0;
    if (ioctl(outFd_, TIOCGWINSZ, &size) == 0) {
        rows = size.ws_row;
        columns = size.ws_col;
    }
    if (rows == 0 || columns == 0) {  // a line that does not know its size: ask the shell's
        const char* lines = std::getenv("LINES");
        const char* cols = std::getenv("COLUMNS");
        if (lines != nullptr) rows = static_cast<unsigned>(std::atoi(lines));
        if (cols != nullptr) columns = static_cast<unsigned>(std::atoi(cols));
    }
    if (rows < kMinRows || columns < kColumns) {
        Fail(kErrGeneralFailure, "terminal too small: 80x25 needed, " + std::to_string(columns) +
                                     "x" + std::to_string(rows) + " found");
        return failed_;
    }
    termios saved{};
    if (tcgetattr(inFd_, &saved) != 0) {
        Fail(kErrInvalidHandle, "not a terminal");
        return failed_;
    }
    if (!writer_) {  // the rows stay as first found: the programs size their copy once
        rows_ = static_cast<std::uint16_t>(std::min<unsigned>(rows, kMaxRows));
        if (settings_.ansi) {
            writer_ = std::make_unique<ScreenWriter>(rows_, kColumns, settings_.colour,
                                                     settings_.utf8, settings_.backColourErase);
        } else {
            auto terminfo = std::make_unique<TerminfoWriter>(rows_, kColumns, settings_.colour,
                                                             settings_.utf8, settings_.strings);
            terminfo_ = terminfo.get();
            writer_ = std::move(terminfo);
        }
        std::size_t cells = static_cast<std::size_t>(rows_) * kColumns;
        copy_.assign(cells * 2, 0);
        for (std::size_t i = 0; i < cells; ++i) {
            copy_[2 * i] = ' ';
            copy_[2 * i + 1] = 0x07;
        }
        codes_.assign(cells, 0);
        written_.assign(cells, false);
    } else {
        Disturbed();  // the shell has written since the last close
    }
    terminalRows_ = static_cast<std::uint16_t>(std::min<unsigned>(rows, 0xFFFF));
    terminalColumns_ = static_cast<std::uint16_t>(std::min<unsigned>(columns, 0xFFFF));
    writer_->SetTerminalSize(terminalRows_, terminalColumns_);

    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    {
        SignalHold hold;
        saved_ = saved;
        open_ = true;
        RestoreAttach(this, inFd_, outFd_, saved, raw);
        BuildRestore();
        tcsetattr(inFd_, TCSANOW, &raw);
    }

    if (settings_.probeKeyboard) {
        // The keyboard protocol query, then a primary device attributes request that every
        // terminal answers: a protocol reply before the attributes means support. The
        // answer is taken only when the console next writes or reads (SettleProbe), so that
        // the terminal's round trip overlaps what the program does before its first frame
        // (a directory read); the bytes on the terminal come in the same order as if the
        // console had waited here.
        WriteAll("\x1b[?u\x1b[c");
        probeDeadline_ = NowMs() + settings_.probeTimeoutMs;
        probePending_ = true;
    } else {
        WriteModes();
    }
    return 0;
}

void TerminalConsole::WriteModes(bool withNextWrite) {
    std::string modes = controls_.keypadOn;
    if (kitty_) modes += kKittyPush;
    if (cursorType_.attr == kHidden) modes += controls_.hideCursor;
    modes += CursorShapeSequence();
    if (withNextWrite) {
        pending_ = modes;
    } else {
        WriteAll(modes);
    }
    BuildRestore();
    if (!typedAhead_.empty()) {
        decoder_.Feed(typedAhead_.data(), typedAhead_.size(), NowMs());
        typedAhead_.clear();
    }
}

void TerminalConsole::SettleProbe(bool withNextWrite) {
    if (!probePending_) return;
    probePending_ = false;
    kitty_ = Probe();
    WriteModes(withNextWrite);
}

void TerminalConsole::FlushPending() {
    if (!pending_.empty()) WriteAll("");
}

bool TerminalConsole::Probe() {
    std::string bytes;
    bool kitty = false;
    for (;;) {
        if (!kitty) kitty = TakeReply(bytes, 'u');
        if (TakeReply(bytes, 'c')) break;
        // Past the deadline the poll still takes what has come: a program whose work
        // before its first frame outlasted the timeout finds the answer waiting.
        int left = MsUntil(probeDeadline_, NowMs());
        pollfd in{inFd_, POLLIN, 0};
        int ready = poll(&in, 1, left);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[256];
        ssize_t n = read(inFd_, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    typedAhead_ += bytes;  // keys typed during the probe are kept
    return kitty;
}

std::string TerminalConsole::CursorShapeSequence() const {
    if (!knowsShape_) return "";
    CursorType standard{};
    if (cursorType_.start == standard.start && cursorType_.end == standard.end) {
        return shapeChanged_ ? "\x1b[0 q" : "";
    }
    // A shape that starts in the upper half of the cell is a block, else an underline.
    return cursorType_.start * 2 <= cursorType_.end ? "\x1b[2 q" : "\x1b[4 q";
}

std::string TerminalConsole::RestoreBytes() const {
    std::string restore = controls_.syncEnd;
    restore += controls_.reset;
    if (kitty_) restore += "\x1b[<u";
    restore += controls_.keypadOff;
    if (shapeChanged_) restore += "\x1b[0 q";
    int row = -1;
    int col = 0;
    if (cursorPlaced_) {
        row = cursorRow_;
        col = cursorCol_;
    } else if (lowestPaintedRow_ >= 0) {
        // The program drew but never placed the cursor: below what it drew.
        row = std::min(lowestPaintedRow_ + 1, rows_ - 1);
    }
    if (row >= 0) restore += CursorTo(static_cast<unsigned>(row), static_cast<unsigned>(col));
    restore += controls_.showCursor;
    // As the DOS command interpreter did before its prompt: a cursor left inside a row gets
    // a line end, so the shell's prompt starts on the row below and overwrites nothing.
    if (row >= 0 && col != 0) restore += "\r\n";
    return restore;
}

void TerminalConsole::BuildRestore() {
    if (!RestoreServes(this)) return;
    std::string resume = controls_.keypadOn;
    if (kitty_) resume += kKittyPush;
    if (cursorType_.attr == kHidden) resume += controls_.hideCursor;
    if (shapeChanged_) resume += CursorShapeSequence();
    RestoreSetBytes(RestoreBytes(), resume);
}

void TerminalConsole::Close() {
    if (!open_) return;
    SettleProbe();
    SignalHold hold;
    RestoreDetach(this);
    // The leftover input goes with TCSAFLUSH, so no key bytes reach the shell.
    WriteAll(RestoreBytes());
    tcsetattr(inFd_, TCSAFLUSH, &saved_);
    open_ = false;
    decoder_.Clear();
}

void TerminalConsole::WriteAll(const std::string& text) {
    std::string joined;
    if (!pending_.empty()) {
        joined = std::move(pending_);
        pending_.clear();
        joined += text;
    }
    const std::string& bytes = joined.empty() ? text : joined;
    if (bytes.empty()) return;
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = write(outFd_, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd out{outFd_, POLLOUT, 0};
                poll(&out, 1, 100);
                continue;
            }
            break;  // the terminal is gone; SIGHUP or the next read ends the program
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    bytesWritten_ += bytes.size() - left;
    ++writes_;
}

void TerminalConsole::Disturbed() {
    if (!writer_) return;
    writer_->Forget();
    // A resize may have made the terminal larger or smaller than the screen: the writer
    // scrolls the whole terminal and erases to its last column only while they match.
    // A resize also makes the terminal move or drop what it showed: the repaint clears it
    // first, so that nothing stale stays outside the screen or in the cells never written.
    winsize size{};
    if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row != 0 && size.ws_col != 0) {
        if (size.ws_row != terminalRows_ || size.ws_col != terminalColumns_) clearDue_ = true;
        terminalRows_ = size.ws_row;
        terminalColumns_ = size.ws_col;
        writer_->SetTerminalSize(size.ws_row, size.ws_col);
    }
    repaintDue_ = true;
}

bool TerminalConsole::TooSmall() const {
    return terminalRows_ < rows_ || terminalColumns_ < kColumns;
}

std::string TerminalConsole::CursorTo(unsigned row, unsigned col) const {
    if (terminfo_ != nullptr) {
        return terminfo_->CursorAddress(static_cast<std::uint16_t>(row),
                                        static_cast<std::uint16_t>(col));
    }
    std::string cup = "\x1b[";
    AppendNumber(row + 1, cup);
    cup += ';';
    AppendNumber(col + 1, cup);
    cup += 'H';
    return cup;
}

void TerminalConsole::ResumeIfNeeded() {
    if (!RestoreServes(this)) return;
    RestoreReenterIfInFront();
    if (RestoreTakeDisturbance()) Disturbed();
}

void TerminalConsole::Repaint(std::string& body) {
    // After a disturbance the writer knows no cell, so this paints every cell the program
    // has written; cells it never wrote keep whatever the terminal shows.
    repaintDue_ = false;
    if (clearDue_) {
        body += controls_.reset;
        if (!controls_.clear.empty()) {
            body += controls_.clear;
        } else {
            // A terminal without a clear (a few entries of other forms): blanks over all of
            // it, short of the last cell, which would scroll one that wraps at once.
            for (unsigned row = 0; row < terminalRows_; ++row) {
                body += CursorTo(row, 0);
                body.append(terminalColumns_ - (row + 1u == terminalRows_ ? 1u : 0u), ' ');
            }
        }
        writer_->Forget();
        clearDue_ = false;
    }
    if (TooSmall()) {
        // Nothing of the screen fits: a notice in the middle of the terminal until it does,
        // and then a clear and a repaint of the whole screen.
        std::string notice = "terminal too small: 80x" + std::to_string(rows_) + " needed, " +
                             std::to_string(terminalColumns_) + "x" +
                             std::to_string(terminalRows_) + " now";
        if (notice.size() >= terminalColumns_) notice.resize(terminalColumns_ - 1u);
        body += CursorTo(terminalRows_ / 2u,
                         static_cast<unsigned>(terminalColumns_ - notice.size()) / 2u);
        body += notice;
        clearDue_ = true;
        return;
    }
    std::size_t cells = written_.size();
    for (std::size_t i = 0; i < cells;) {
        if (!written_[i]) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < cells && written_[end]) ++end;
        writer_->PaintCodes(i, &copy_[2 * i], &codes_[i], end - i, body);
        i = end;
    }
}

void TerminalConsole::Frame(std::string& body) {
    // Synchronized output holds back the terminal's redraw until a frame is complete, so that
    // a light bar that moves, a window that opens or a repaint never shows half done. A frame
    // that writes one row at most (a scroll and the row that came in, a typed character)
    // cannot show anything torn: at worst a terminal draws that row in two steps, as it draws
    // typed text. The frame goes out in one write of the size of a row, and terminals without
    // the mode ignore the pair anyway, so the pair's 16 bytes (a quarter of such a frame) buy
    // nothing there.
    const bool sync = writer_->TakeRowsWritten() > 1;
    if (body.empty()) return;
    std::string frame = sync ? controls_.syncBegin : "";
    frame += body;
    if (cursorType_.attr != kHidden && cursorPlaced_ && !TooSmall()) {
        writer_->MoveCursor(cursorRow_, cursorCol_, frame);
    }
    if (sync) frame += controls_.syncEnd;
    WriteAll(frame);
}

Result TerminalConsole::GetMode(VideoMode& mode) {
    if (Result r = Open()) return r;
    mode = VideoMode{};
    mode.type = settings_.colour ? 0x01 : 0x00;
    mode.colourBits = settings_.colour ? 4 : 1;
    mode.columns = kColumns;
    mode.rows = rows_;
    mode.vres = static_cast<std::uint16_t>(rows_ * 16);
    return 0;
}

Result TerminalConsole::WriteCellStr(const std::uint8_t* cells, std::uint16_t len,
                                     std::uint16_t row, std::uint16_t col) {
    return WriteCellCodes(cells, nullptr, len, row, col);
}

Result TerminalConsole::WriteCellCodes(const std::uint8_t* cells, const char32_t* codes,
                                       std::uint16_t len, std::uint16_t row, std::uint16_t col) {
    if (Result r = Open()) return r;
    SettleProbe(true);
    ResumeIfNeeded();
    std::size_t offset = (static_cast<std::size_t>(row) * kColumns + col) * 2;
    std::string body;
    if (offset < copy_.size() && col < kColumns) {
        std::size_t count = std::min<std::size_t>(len, copy_.size() - offset);
        std::copy(cells, cells + count, copy_.begin() + static_cast<std::ptrdiff_t>(offset));
        std::size_t firstCell = offset / 2;
        std::size_t endCell = (offset + count + 1) / 2;
        std::fill(written_.begin() + static_cast<std::ptrdiff_t>(firstCell),
                  written_.begin() + static_cast<std::ptrdiff_t>(endCell), true);
        for (std::size_t i = firstCell; i < endCell; ++i) {
            codes_[i] = codes != nullptr && i - firstCell < len / 2u ? codes[i - firstCell] : 0;
        }
        lowestPaintedRow_ =
            std::max(lowestPaintedRow_, static_cast<int>((endCell - 1) / kColumns));
        if (repaintDue_) Repaint(body);
        if (!TooSmall()) {
            writer_->PaintCodes(firstCell, &copy_[2 * firstCell], &codes_[firstCell],
                                endCell - firstCell, body);
        }
    } else if (repaintDue_) {
        Repaint(body);
    }
    Frame(body);
    FlushPending();
    if (!cursorPlaced_) BuildRestore();
    return 0;
}

Result TerminalConsole::ReadCellStr(std::uint8_t* cells, std::uint16_t& len, std::uint16_t row,
                                    std::uint16_t col) {
    if (Result r = Open()) {
        len = 0;
        return r;
    }
    std::size_t offset = (static_cast<std::size_t>(row) * kColumns + col) * 2;
    if (offset >= copy_.size() || col >= kColumns) {
        len = 0;
        return 0;
    }
    std::size_t count = std::min<std::size_t>(len, copy_.size() - offset);
    std::copy(copy_.begin() + static_cast<std::ptrdiff_t>(offset),
              copy_.begin() + static_cast<std::ptrdiff_t>(offset + count), cells);
    len = static_cast<std::uint16_t>(count);
    return 0;
}

Result TerminalConsole::SetCurPos(std::uint16_t row, std::uint16_t col) {
    if (Result r = Open()) return r;
    SettleProbe(true);
    if (row >= rows_ || col >= kColumns) {
        FlushPending();
        return kErrInvalidParameter;
    }
    cursorPlaced_ = true;
    cursorRow_ = row;
    cursorCol_ = col;
    if (cursorType_.attr != kHidden && !TooSmall()) {
        std::string move;
        writer_->MoveCursor(row, col, move);
        WriteAll(move);
    }
    FlushPending();
    BuildRestore();
    return 0;
}

Result TerminalConsole::GetCurPos(std::uint16_t& row, std::uint16_t& col) {
    if (Result r = Open()) return r;
    row = cursorRow_;
    col = cursorCol_;
    return 0;
}

Result TerminalConsole::GetCurType(CursorType& type) {
    if (Result r = Open()) return r;
    type = cursorType_;
    return 0;
}

Result TerminalConsole::SetCurType(const CursorType& type) {
    if (Result r = Open()) return r;
    SettleProbe(true);
    bool wasHidden = cursorType_.attr == kHidden;
    bool hide = type.attr == kHidden;
    std::string before = CursorShapeSequence();
    cursorType_ = type;
    std::string bytes;
    std::string shape = CursorShapeSequence();
    if (shape != before || (!shapeChanged_ && !shape.empty())) {
        bytes += shape;
        shapeChanged_ = !shape.empty() && shape != "\x1b[0 q";
    }
    if (hide && !wasHidden) bytes += controls_.hideCursor;
    if (!hide && wasHidden) {
        if (cursorPlaced_) writer_->MoveCursor(cursorRow_, cursorCol_, bytes);
        bytes += controls_.showCursor;
    }
    WriteAll(bytes);  // with the modes, when they are still to go
    BuildRestore();
    return 0;
}

void TerminalConsole::ReadInput() {
    for (;;) {
        pollfd in{inFd_, POLLIN, 0};
        int ready = poll(&in, 1, 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        char buffer[512];
        ssize_t n = read(inFd_, buffer, sizeof buffer);
        if (n > 0) {
            decoder_.Feed(buffer, static_cast<std::size_t>(n), NowMs());
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // The terminal hung up: end as the hangup signal would; a program that ignores
        // that signal reads Esc from now on, so its dialogs end.
        struct sigaction hangup {};
        sigaction(SIGHUP, nullptr, &hangup);
        if (hangup.sa_handler != SIG_IGN) raise(SIGHUP);
        KeyRecord esc{};
        esc.chr = 0x1B;
        esc.scan = 0x01;
        esc.status = kKeyComplete;
        esc.time = NowMs();
        escOnHangup_ = esc;
        hungUp_ = true;
        return;
    }
}

Result TerminalConsole::CharIn(KeyRecord& key, std::uint16_t wait) {
    key = KeyRecord{};
    if (Result r = Open()) return r;
    SettleProbe();
    for (;;) {
        ResumeIfNeeded();
        if (repaintDue_) {  // resized or continued while waiting: repaint at once
            std::string body;
            Repaint(body);
            Frame(body);
        }
        ReadInput();
        if (decoder_.Pop(key)) return 0;
        std::uint32_t now = NowMs();
        if (decoder_.Pending() && MsUntil(decoder_.Deadline(), now) == 0) {
            decoder_.Timeout(now);
            if (decoder_.Pop(key)) return 0;
        }
        if (hungUp_) {
            key = escOnHangup_;
            return 0;
        }
        if (wait == kIoNoWait) {
            key = KeyRecord{};
            return 0;
        }
        // Resize and continue signals are let in only inside ppoll, so one that comes just
        // before the wait cannot leave the screen unrepainted until the next key.
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, SIGWINCH);
        sigaddset(&wake, SIGCONT);
        sigset_t before;
        sigprocmask(SIG_BLOCK, &wake, &before);
        if (!RestoreWakePending()) {
            pollfd in{inFd_, POLLIN, 0};
            timespec limit{};
            bool timed = decoder_.Pending();
            if (timed) {
                int ms = MsUntil(decoder_.Deadline(), now);
                limit.tv_sec = ms / 1000;
                limit.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
            }
            ppoll(&in, 1, timed ? &limit : nullptr, &before);
        }
        sigprocmask(SIG_SETMASK, &before, nullptr);
    }
}

Result TerminalConsole::Peek(KeyRecord& key) {
    key = KeyRecord{};
    if (Result r = Open()) return r;
    SettleProbe();
    ReadInput();
    std::uint32_t now = NowMs();
    if (decoder_.Pending() && MsUntil(decoder_.Deadline(), now) == 0) decoder_.Timeout(now);
    if (const KeyRecord* front = decoder_.Front()) {
        key = *front;
    } else if (hungUp_) {
        key = escOnHangup_;
    }
    return 0;
}

Result TerminalConsole::FlushKeys() {
    if (Result r = Open()) return r;
    SettleProbe();
    ReadInput();
    decoder_.Clear();
    tcflush(inFd_, TCIFLUSH);
    return 0;
}

void TerminalConsole::Bell() {
    // A terminal of a type the console refused gets nothing at all.
    if (failed_ == kErrTerminalType) return;
    SettleProbe();
    if (open_ || isatty(outFd_) != 0) WriteAll("\a");
}

}  // namespace zk
