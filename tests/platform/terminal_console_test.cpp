// The terminal console on a pseudo-terminal: opening and its failures, raw mode and its
// restore, transfers, the cursor, keys, the keyboard probe, and the settings it reads from
// the environment.
#include "platform/terminal_console.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "tests/platform/terminal_pty.h"
#include "tests/support/tempdir.h"

namespace zk {
namespace {

using test::Cells;
using test::EndsWith;
using test::Pty;
using test::SameModes;
using test::WaitUntil;

// Whether the thread task of this process is blocked in ppoll, the terminal console's wait
// for a key.
bool BlockedInPpoll(pid_t task) {
    // For a blocked thread this kernel file starts with the system call number. For a running one
    // it holds the word "running", so the extraction fails and the answer is false, as it is when
    // the file cannot be opened.
    std::ifstream file("/proc/self/task/" + std::to_string(task) + "/syscall");
    long number = -1;
    return static_cast<bool>(file >> number) && number == SYS_ppoll;
}

// With the probe off, Open sends no query and waits for no reply, so tests that compare output
// byte for byte see only the console's own sequences.
TerminalSettings QuietSettings(const std::string& term = "xterm-256color") {
    TerminalSettings settings;
    settings.term = term;
    settings.probeKeyboard = false;
    return settings;
}

// Captures what a console writes to its error descriptor.
class ErrorPipe {
public:
    ErrorPipe() {
        if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
        // The write end stays open in this same process, so a blocking read would hang once the
        // pipe is empty. Non-blocking, it fails instead and ends the loop in Read.
        fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    }
    ~ErrorPipe() {
        close(fds_[0]);
        close(fds_[1]);
    }
    int WriteEnd() const { return fds_[1]; }
    std::string Read() {
        std::string text;
        char buffer[512];
        ssize_t n;
        while ((n = read(fds_[0], buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

private:
    int fds_[2];
};

// The length passed on is in bytes, two per character (character, then attribute), so "Hello"
// makes 10. It must fit 16 bits, which limits text to 32767 characters.
Result Write(TerminalConsole& console, const std::string& text, std::uint16_t row,
             std::uint16_t col, std::uint8_t attr = 0x07) {
    std::vector<std::uint8_t> cells = Cells(text, attr);
    return console.WriteCellStr(cells.data(), static_cast<std::uint16_t>(cells.size()), row, col);
}

// A console on a fresh 80 x 25 pty whose output the test reads byte for byte.
class TerminalTest : public ::testing::Test {
protected:
    // A second call destroys the earlier console and builds the new one on the same pty. It leaves
    // read_ alone, so a test that goes on to call Output must first set read_ back to 0.
    TerminalConsole& Make(TerminalSettings settings = QuietSettings()) {
        console_.emplace(pty_.Slave(), pty_.Slave(), errors_.WriteEnd(), std::move(settings));
        return *console_;
    }
    // What the console wrote since the last call.
    std::string Output() {
        // The console's own byte counter says exactly how much to read, so no timeout has to
        // decide where the output ends, and an unchanged counter yields an empty string. Make must
        // have run first, and read_ must not exceed the counter, since the unsigned difference
        // would wrap.
        std::uint64_t written = console_->BytesWritten();
        std::string bytes = pty_.ReadCount(static_cast<std::size_t>(written - read_));
        read_ = written;
        return bytes;
    }

    Pty pty_;
    ErrorPipe errors_;
    // Declared after the pty and the error pipe, so it is destroyed before them and its
    // descriptors are still open while it shuts down.
    std::optional<TerminalConsole> console_;
    std::uint64_t read_ = 0;
};

TEST(TerminalOpen, RefusesSmallTerminalsWithOneLine) {
    struct Case {
        unsigned short columns;
        unsigned short rows;
    };
    // 79x25 and 80x24 each miss the limit by one, and 200x10 shows that extra width does not make
    // up for missing rows. Pty takes rows first, the reverse of the order in Case.
    for (Case c : {Case{72, 20}, Case{79, 25}, Case{80, 24}, Case{200, 10}}) {
        Pty pty(c.rows, c.columns);
        ErrorPipe errors;
        termios before = pty.Modes();
        TerminalConsole console(pty.Slave(), pty.Slave(), errors.WriteEnd(), QuietSettings());
        EXPECT_NE(console.Open(), 0);
        VideoMode mode;
        EXPECT_NE(console.GetMode(mode), 0);  // every service fails, silently after the first
        std::string expected = "terminal too small: 80x25 needed, " + std::to_string(c.columns) +
                               "x" + std::to_string(c.rows) + " found\n";
        // The comparison is exact, so a second message from the failed GetMode would show up here.
        EXPECT_EQ(errors.Read(), expected);
        // A refused terminal must be left as found: same modes, no byte counted as written, and
        // none arriving at the other end.
        EXPECT_TRUE(SameModes(pty.Modes(), before));
        EXPECT_EQ(console.BytesWritten(), 0u);
        EXPECT_EQ(pty.ReadQuiet(10), "");
    }
}

TEST(TerminalOpen, RefusesWhatIsNotATerminal) {
    // A pipe gives valid, open descriptors that have no terminal modes, so the refusal comes from
    // their kind and not from a bad descriptor.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ErrorPipe errors;
    TerminalConsole console(fds[0], fds[1], errors.WriteEnd(), QuietSettings());
    EXPECT_NE(console.Open(), 0);
    KeyRecord key;
    EXPECT_NE(console.CharIn(key, 1), 0);
    EXPECT_EQ(errors.Read(), "not a terminal\n");
    close(fds[0]);
    close(fds[1]);
}

// A terminal type that the console cannot draw on: its one line, the open's own result, and
// not one byte to the terminal.
TEST(TerminalOpen, RefusesATerminalThatCannotPlaceTheCursor) {
    Pty pty;
    ErrorPipe errors;
    termios before = pty.Modes();
    TerminalSettings settings = QuietSettings("dumb");
    settings.refusal = "terminal type 'dumb' cannot place the cursor: its terminfo entry has no cup";
    TerminalConsole console(pty.Slave(), pty.Slave(), errors.WriteEnd(), settings);
    EXPECT_EQ(console.Open(), kErrTerminalType);
    VideoMode mode;
    EXPECT_EQ(console.GetMode(mode), kErrTerminalType);
    console.Bell();
    console.Close();
    EXPECT_EQ(errors.Read(), settings.refusal + "\n");
    EXPECT_TRUE(SameModes(pty.Modes(), before));
    EXPECT_EQ(console.BytesWritten(), 0u);
    EXPECT_EQ(pty.ReadQuiet(10), "");
}

TEST(TerminalOpen, RowsFollowTheTerminalWithinLimits) {
    struct Case {
        unsigned short columns;
        unsigned short rows;
        std::uint16_t expected;
    };
    // 60 rows are taken as they are and 250 are cut to 200, while the width is reported as 80 even
    // on 132 columns.
    for (Case c : {Case{80, 25, 25}, Case{132, 60, 60}, Case{80, 250, 200}}) {
        Pty pty(c.rows, c.columns);
        TerminalConsole console(pty.Slave(), pty.Slave(), -1, QuietSettings());
        ASSERT_EQ(console.Open(), 0);
        VideoMode mode;
        ASSERT_EQ(console.GetMode(mode), 0);
        EXPECT_EQ(mode.rows, c.expected);
        EXPECT_EQ(mode.columns, 80);
        // The rows stay as found at open: the programs size their copy once.
        pty.Resize(static_cast<unsigned short>(c.rows + 5), c.columns);
        ASSERT_EQ(console.GetMode(mode), 0);
        // The pty now has 30, 65 or 255 rows, yet the answer must still be 25, 60 or 200. A caller
        // that sized its buffer from the first answer would otherwise overrun or misplace rows.
        EXPECT_EQ(mode.rows, c.expected);
    }
}

TEST_F(TerminalTest, ModeReportsColourOrMonochrome) {
    VideoMode mode;
    // No Open comes first: GetMode has to succeed on a console that was only constructed.
    ASSERT_EQ(Make().GetMode(mode), 0);
    EXPECT_EQ(mode.type & 0x01, 0x01);
    EXPECT_EQ(mode.colourBits, 4);
    TerminalSettings mono = QuietSettings();
    mono.colour = false;
    // The same VideoMode is reused, so GetMode must overwrite both fields: bit 0 of type goes from
    // 1 to 0 and colourBits from 4 to 1.
    ASSERT_EQ(Make(mono).GetMode(mode), 0);
    EXPECT_EQ(mode.type & 0x01, 0);
    EXPECT_EQ(mode.colourBits, 1);
}

TEST_F(TerminalTest, RawModeWhileOpenAndTheSameModesAfterClose) {
    termios before = pty_.Modes();
    TerminalConsole& console = Make();
    ASSERT_EQ(console.Open(), 0);
    EXPECT_EQ(console.Open(), 0);  // idempotent
    termios raw = pty_.Modes();
    // Without ICANON bytes arrive before a line end, and without ISIG Ctrl+C arrives as byte 0x03.
    // Clearing ICRNL keeps Enter as 0x0D, and clearing IXON lets Ctrl+S and Ctrl+Q through.
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(Output(), "\x1b=");  // application keypad; nothing cleared, no other screen
    console.Close();
    console.Close();
    EXPECT_TRUE(SameModes(pty_.Modes(), before));
    std::string restore = Output();
    // This switches the keypad back to numeric, undoing the sequence sent by Open. The next check
    // wants the colours reset, and the last one wants the visible cursor to be the final thing
    // sent.
    EXPECT_NE(restore.find("\x1b>"), std::string::npos);
    EXPECT_NE(restore.find("\x1b[m"), std::string::npos);
    EXPECT_TRUE(EndsWith(restore, "\x1b[?25h")) << restore;
}

TEST_F(TerminalTest, CloseDrainsInputThatWasNotRead) {
    TerminalConsole& console = Make();
    ASSERT_EQ(console.Open(), 0);
    pty_.Send("left over\n");
    // All 10 bytes must have reached the terminal's input queue before Close runs. Otherwise some
    // could arrive after the drain and be counted as pending.
    ASSERT_TRUE(pty_.WaitForInput(10));
    console.Close();
    int pending = -1;
    ASSERT_EQ(ioctl(pty_.Slave(), FIONREAD, &pending), 0);
    EXPECT_EQ(pending, 0);
}

TEST_F(TerminalTest, OneWritePerTransferAndNothingWhenNothingChanged) {
    TerminalConsole& console = Make();
    ASSERT_EQ(console.Open(), 0);
    // Discards what Open wrote, so that the next comparison starts at the transfer.
    Output();
    std::uint64_t writes = console.Writes();
    ASSERT_EQ(Write(console, "Hello", 3, 10, 0x1F), 0);
    EXPECT_EQ(console.Writes(), writes + 1);
    // Positions are 0-based in the interface and 1-based in the sequence, so 3,10 becomes 4;11.
    // Attribute 0x1F splits into foreground 15, bright white (97), and background 1, blue (44).
    EXPECT_EQ(Output(), "\x1b[4;11H\x1b[0;97;44mHello");  // one row: no synchronized pair
    ASSERT_EQ(Write(console, "Hello", 3, 10, 0x1F), 0);
    EXPECT_EQ(console.Writes(), writes + 1);
    EXPECT_EQ(Output(), "");
    ASSERT_EQ(Write(console, "Help!", 3, 10, 0x1F), 0);
    // Only the cells from the first difference on are sent. After "Hello" the terminal cursor
    // stands at column 15 and the first changed cell is column 13, hence two steps left. The
    // attribute is unchanged, so no colour sequence is needed.
    EXPECT_EQ(Output(), "\x1b[2Dp!");
    // The copy keeps what was written; a write past the screen is cut.
    std::uint8_t cells[10];
    // The length goes in as the room in bytes and comes back as the bytes filled in. Five cells
    // fill all 10, which puts the "!" of the fifth cell at index 8.
    std::uint16_t length = sizeof cells;
    ASSERT_EQ(console.ReadCellStr(cells, length, 3, 10), 0);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(cells[0], 'H');
    EXPECT_EQ(cells[1], 0x1F);
    EXPECT_EQ(cells[8], '!');
    length = 10;
    // Only columns 78 and 79 are left on the last row, so two cells, or 4 bytes, come back
    // although 10 were asked for.
    ASSERT_EQ(console.ReadCellStr(cells, length, 24, 78), 0);
    EXPECT_EQ(length, 4);
    ASSERT_EQ(Write(console, "abcdef", 24, 77), 0);
    EXPECT_NE(Output().find("abc"), std::string::npos);
    // Row 25 is one past the last row. The call still succeeds and draws nothing.
    ASSERT_EQ(Write(console, "abcdef", 25, 0), 0);
    EXPECT_EQ(Output(), "");
}

TEST_F(TerminalTest, FramesOfMoreThanOneRowAreSynchronized) {
    TerminalConsole& console = Make();
    ASSERT_EQ(console.Open(), 0);
    Output();
    // Two rows in one transfer (a run that wraps from row 3 into row 4): the pair.
    ASSERT_EQ(Write(console, std::string(78, 'a') + "bcde", 3, 0), 0);
    std::string twoRows = Output();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_TRUE(twoRows.rfind("\x1b[?2026h", 0) == 0) << twoRows;
    EXPECT_TRUE(EndsWith(twoRows, "\x1b[?2026l")) << twoRows;
    // One row, however many cells: no pair.
    ASSERT_EQ(Write(console, std::string(80, 'z'), 10, 0, 0x1F), 0);
    std::string oneRow = Output();
    EXPECT_EQ(oneRow.find("\x1b[?2026"), std::string::npos) << oneRow;
    EXPECT_NE(oneRow.find(std::string(80, 'z')), std::string::npos);
    // Only this transfer's rows count: the next one-row change has none either.
    ASSERT_EQ(Write(console, "c", 4, 1), 0);
    EXPECT_EQ(Output(), "\x1b[5;2H\x1b[mc");
    // A transfer that repaints after a disturbance is a frame of many rows.
    raise(SIGWINCH);
    ASSERT_EQ(Write(console, "d", 4, 1), 0);
    std::string repaint = Output();
    EXPECT_TRUE(repaint.rfind("\x1b[?2026h", 0) == 0) << repaint;
    EXPECT_TRUE(EndsWith(repaint, "\x1b[?2026l")) << repaint;
}

TEST_F(TerminalTest, CursorPositionVisibilityAndShape) {
    TerminalConsole& console = Make();
    ASSERT_EQ(console.Open(), 0);
    Output();
    ASSERT_EQ(console.SetCurPos(4, 9), 0);
    EXPECT_EQ(Output(), "\x1b[5;10H");
    // Valid rows are 0 to 24 and valid columns 0 to 79. The rejected calls must leave the position
    // alone, as the 4,9 read back below shows.
    EXPECT_EQ(console.SetCurPos(25, 0), kErrInvalidParameter);
    EXPECT_EQ(console.SetCurPos(0, 80), kErrInvalidParameter);
    std::uint16_t row = 0;
    std::uint16_t col = 0;
    ASSERT_EQ(console.GetCurPos(row, col), 0);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(col, 9);

    // A visible cursor returns to its place after a transfer.
    ASSERT_EQ(Write(console, "ab", 0, 0), 0);
    EXPECT_EQ(Output(), "\x1b[H\x1b[mab\x1b[5;10H");

    CursorType type;
    ASSERT_EQ(console.GetCurType(type), 0);
    CursorType hidden = type;
    // An attr of 0xFFFF hides the cursor. The copy in type keeps the visible setting for showing
    // it again later.
    hidden.attr = 0xFFFF;
    ASSERT_EQ(console.SetCurType(hidden), 0);
    EXPECT_EQ(Output(), "\x1b[?25l");
    ASSERT_EQ(console.SetCurPos(7, 0), 0);
    EXPECT_EQ(Output(), "");  // hidden: nothing to show yet
    ASSERT_EQ(Write(console, "cd", 0, 2), 0);
    // While the cursor is hidden, no move back follows the text. The colour is still 0x07 from the
    // previous transfer, so it is not sent again either.
    EXPECT_EQ(Output(), "\x1b[1;3Hcd");
    ASSERT_EQ(console.SetCurType(type), 0);
    // The position set while hidden is sent only now, and before the cursor is shown, so that it
    // does not flash at the old place. Row 7, column 0 becomes 8H because a column of 1 may be
    // left out.
    EXPECT_EQ(Output(), "\x1b[8H\x1b[?25h");

    CursorType block = type;
    // The start line picks the shape: 0 gives the steady block (2 q), and 7, further down, gives
    // the steady underline (4 q).
    block.start = 0;
    ASSERT_EQ(console.SetCurType(block), 0);
    EXPECT_EQ(Output(), "\x1b[2 q");
    CursorType line = type;
    line.start = 7;
    ASSERT_EQ(console.SetCurType(line), 0);
    EXPECT_EQ(Output(), "\x1b[4 q");
    console.Close();
    std::string restore = Output();
    EXPECT_NE(restore.find("\x1b[0 q"), std::string::npos);    // the terminal's own shape
    EXPECT_NE(restore.find("\x1b[8;1H\x1b[?25h"), std::string::npos);  // where it was put
}

TEST_F(TerminalTest, ShapeIsLeftAloneWhereTheTerminalDoesNotKnowIt) {
    TerminalConsole& console = Make(QuietSettings("linux"));
    ASSERT_EQ(console.Open(), 0);
    Output();
    CursorType block;
    block.start = 0;
    // The request still succeeds, so callers need no special case for this terminal. The output
    // checked at the end covers both this call and Close: neither may set or reset a shape.
    ASSERT_EQ(console.SetCurType(block), 0);
    console.Close();
    EXPECT_EQ(Output().find(" q"), std::string::npos);
}

TEST_F(TerminalTest, CloseEndsWithALineEndUnlessTheCursorIsAtColumnZero) {
    // At column 0 the next prompt can start where the cursor is. At any other column a line end
    // must follow, or the prompt would continue the drawn line.
    struct Case {
        std::uint16_t row;
        std::uint16_t col;
        const char* ending;
    } cases[] = {{23, 79, "\x1b[24;80H\x1b[?25h\r\n"},
                 {24, 1, "\x1b[25;2H\x1b[?25h\r\n"},
                 {24, 0, "\x1b[25;1H\x1b[?25h"},
                 {3, 0, "\x1b[4;1H\x1b[?25h"}};
    for (const Case& each : cases) {
        SCOPED_TRACE(std::to_string(each.row) + "," + std::to_string(each.col));
        TerminalConsole& console = Make();
        read_ = 0;  // a new console counts its bytes from 0
        ASSERT_EQ(console.Open(), 0);
        ASSERT_EQ(console.SetCurPos(each.row, each.col), 0);
        // Takes away the bytes of Open and SetCurPos, so the ending compared below can come only
        // from Close.
        Output();
        console.Close();
        EXPECT_TRUE(EndsWith(Output(), each.ending));
    }
}

TEST_F(TerminalTest, CloseWithoutAPlacedCursorGoesBelowTheDrawing) {
    TerminalConsole& console = Make();
    ASSERT_EQ(console.Open(), 0);
    ASSERT_EQ(Write(console, std::string(200, '-'), 0, 0), 0);  // rows 0 to 2
    Output();
    console.Close();
    // 200 characters fill rows 0 and 1 and 40 cells of row 2, so the first free row is 3, sent as
    // 4. Column 0 needs no line end.
    EXPECT_TRUE(EndsWith(Output(), "\x1b[4;1H\x1b[?25h"));
}

TEST_F(TerminalTest, DisturbanceRepaintsEveryWrittenCell) {
    TerminalConsole& console = Make();
    ASSERT_EQ(console.Open(), 0);
    ASSERT_EQ(Write(console, "first", 1, 0), 0);
    ASSERT_EQ(Write(console, "second", 9, 40, 0x4E), 0);
    Output();
    raise(SIGWINCH);
    ASSERT_EQ(Write(console, "x", 20, 0), 0);
    std::string repaint = Output();
    EXPECT_NE(repaint.find("first"), std::string::npos);
    // Attributes must survive the repaint: 0x4E is foreground 14, bright yellow (93), on
    // background 4, red (41).
    EXPECT_NE(repaint.find("\x1b[93;41msecond"), std::string::npos) << repaint;
    EXPECT_NE(repaint.find("x"), std::string::npos);
    // Cells never written are not painted: rows 2 to 8 hold no blanks from the copy.
    EXPECT_EQ(repaint.find("\x1b[3H"), std::string::npos);
    // One repaint settles the disturbance. The copy matches the screen again, so writing the same
    // "x" sends nothing.
    ASSERT_EQ(Write(console, "x", 20, 0), 0);
    EXPECT_EQ(Output(), "");
}

// A resize below the screen's size: one notice in the middle of the terminal and nothing of
// the screen; back to a size that holds it: the terminal cleared and every written cell
// painted again. The same for a terminal that grows: nothing stale stays outside the screen.
TEST_F(TerminalTest, ShrinkShowsANoticeUntilTheScreenFitsAgain) {
    TerminalConsole& console = Make();
    ASSERT_EQ(console.Open(), 0);
    ASSERT_EQ(Write(console, "first", 1, 0), 0);
    ASSERT_EQ(Write(console, "second", 9, 40, 0x4E), 0);
    Output();
    pty_.Resize(20, 60);
    raise(SIGWINCH);
    ASSERT_EQ(Write(console, "third", 12, 0), 0);
    EXPECT_EQ(Output(), "\x1b[m\x1b[H\x1b[2J\x1b[11;9Hterminal too small: 80x25 needed, 60x20 now");
    // Transfers and cursor moves while too small write nothing.
    ASSERT_EQ(Write(console, "fourth", 13, 0), 0);
    ASSERT_EQ(console.SetCurPos(5, 5), 0);
    EXPECT_EQ(Output(), "");
    // Still too small: 80 x 24. A notice that does not fit the row is cut.
    pty_.Resize(24, 30);
    raise(SIGWINCH);
    ASSERT_EQ(Write(console, "x", 0, 0), 0);
    EXPECT_EQ(Output(), "\x1b[m\x1b[H\x1b[2J\x1b[13;1Hterminal too small: 80x25 nee");
    pty_.Resize(30, 100);
    raise(SIGWINCH);
    ASSERT_EQ(Write(console, "y", 0, 1), 0);
    std::string repaint = Output();
    EXPECT_EQ(repaint.rfind("\x1b[?2026h\x1b[m\x1b[H\x1b[2J", 0), 0u) << repaint;
    for (const char* text : {"xy", "first", "second", "third", "fourth"}) {
        EXPECT_NE(repaint.find(text), std::string::npos) << text << " in " << repaint;
    }
    EXPECT_EQ(repaint.find("too small"), std::string::npos);
    // Growing clears too; a disturbance without a new size (a resume) does not.
    pty_.Resize(40, 120);
    raise(SIGWINCH);
    ASSERT_EQ(Write(console, "z", 0, 2), 0);
    EXPECT_EQ(Output().rfind("\x1b[?2026h\x1b[m\x1b[H\x1b[2J", 0), 0u);
    raise(SIGWINCH);
    ASSERT_EQ(Write(console, "w", 0, 3), 0);
    std::string same = Output();
    EXPECT_EQ(same.find("\x1b[2J"), std::string::npos) << same;
    EXPECT_NE(same.find("first"), std::string::npos) << same;
}

TEST_F(TerminalTest, RepaintsAtOnceWhenResizedWhileWaitingForAKey) {
    TerminalConsole& console = Make();
    ASSERT_EQ(console.Open(), 0);
    ASSERT_EQ(Write(console, "shown", 2, 0), 0);
    Output();
    // Both identities of the main thread are needed: pthread_kill takes the pthread handle, while
    // the /proc path takes the kernel's thread id.
    pthread_t main = pthread_self();
    auto mainTask = static_cast<pid_t>(syscall(SYS_gettid));
    std::thread helper([&] {
        // The resize comes once the console waits for a key, not before its wait.
        EXPECT_TRUE(WaitUntil([&] { return BlockedInPpoll(mainTask); }));
        // The signal is aimed at the waiting thread. Sent to the whole process, it could be
        // handled by the helper and leave the wait undisturbed.
        pthread_kill(main, SIGWINCH);
        // The repaint is awaited before any key is sent, which proves that it came during the wait
        // and not after CharIn returned.
        std::string repaint = pty_.ReadUntil("shown", 2000);
        EXPECT_NE(repaint.find("shown"), std::string::npos);
        // This ends the blocking CharIn below. The checks above are EXPECT and not ASSERT because
        // an early return from the helper would skip the key and leave the main thread waiting.
        pty_.Send("q");
    });
    KeyRecord key;
    ASSERT_EQ(console.CharIn(key, 0), 0);
    helper.join();
    EXPECT_EQ(key.chr, 'q');
    EXPECT_EQ(key.scan, 0x10);
}

TEST_F(TerminalTest, KeysArriveAsKeyRecords) {
    TerminalConsole& console = Make();
    ASSERT_EQ(console.Open(), 0);
    KeyRecord key;
    // A second argument of 1 returns at once and 0 waits for a key. Success alone does not mean a
    // key was read; the kKeyComplete bit in status tells.
    ASSERT_EQ(console.CharIn(key, 1), 0);
    EXPECT_EQ(key.status & kKeyComplete, 0);  // nothing typed: no key, no wait

    struct Case {
        const char* bytes;
        std::uint8_t scan;
        std::uint8_t chr;
    };
    // Ctrl+C keeps the scan code of the C key, 0x2E, with the control character in chr. The arrow
    // has no character, so chr holds 0xE0 and the scan code alone identifies it.
    const Case cases[] = {
        {"a", 0x1E, 'a'},
        {"\x03", 0x2E, 0x03},  // Ctrl+C is a key, not a signal
        {"\x1b[A", 0x48, 0xE0},
        {"\r", 0x1C, 0x0D},
    };
    for (const Case& c : cases) {
        pty_.Send(c.bytes);
        ASSERT_EQ(console.CharIn(key, 0), 0);
        EXPECT_EQ(key.scan, c.scan) << c.bytes;
        EXPECT_EQ(key.chr, c.chr) << c.bytes;
        EXPECT_EQ(key.status & kKeyComplete, kKeyComplete);
    }

    // A lone Esc is the Esc key once its timeout has passed.
    auto start = std::chrono::steady_clock::now();
    pty_.Send("\x1b");
    ASSERT_EQ(console.CharIn(key, 0), 0);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(key.scan, 0x01);
    EXPECT_EQ(key.chr, 0x1B);
    // Esc also begins sequences such as the arrow's, so the console must wait for more bytes
    // before it decides. Only a lower bound is tested, since a busy machine can stretch the wait.
    EXPECT_GE(waited, std::chrono::milliseconds(20));

    // Peek leaves the key; FlushKeys throws everything away.
    pty_.Send("xy");
    // Both bytes must be in the queue before the flush. A late "y" would survive it and be
    // returned by the last CharIn.
    ASSERT_TRUE(pty_.WaitForInput(2));
    ASSERT_EQ(console.Peek(key), 0);
    EXPECT_EQ(key.chr, 'x');
    ASSERT_EQ(console.Peek(key), 0);
    EXPECT_EQ(key.chr, 'x');
    ASSERT_EQ(console.FlushKeys(), 0);
    ASSERT_EQ(console.CharIn(key, 1), 0);
    EXPECT_EQ(key.status & kKeyComplete, 0);
}

TEST_F(TerminalTest, BellIsTheTerminalBell) {
    TerminalConsole& console = Make();
    ASSERT_EQ(console.Open(), 0);
    Output();
    console.Bell();
    EXPECT_EQ(Output(), "\a");
}

// The keyboard probe: the terminal's replies arrive from a thread playing the terminal. Open
// writes the queries and goes on; the answer is taken at the first write or read, after the
// program's own work, and the terminal sees the same bytes in the same order as from a
// console that waited for the answer in Open.
struct ProbeCase {
    const char* reply;  // nullptr: the terminal says nothing
    bool kitty;
    const char* typed;  // keys that arrive among the replies or after them, in order
    int workMs;         // the program's work between Open and its first write
};

class TerminalProbe : public TerminalTest, public ::testing::WithParamInterface<ProbeCase> {};

// What a console that does not probe writes for Open and a first frame of "AB" at the top
// left, with the protocol's push where a terminal that offers it gets one.
std::string UnprobedFirstFrame(bool kitty) {
    Pty pty;
    TerminalConsole console(pty.Slave(), pty.Slave(), -1, QuietSettings());
    EXPECT_EQ(console.Open(), 0);
    EXPECT_EQ(Write(console, "AB", 0, 0), 0);
    std::string bytes = pty.ReadCount(static_cast<std::size_t>(console.BytesWritten()));
    console.Close();
    EXPECT_EQ(bytes.compare(0, 2, "\x1b="), 0) << bytes;
    if (kitty) bytes.insert(2, "\x1b[>1u");
    return bytes;
}

TEST_P(TerminalProbe, TurnsTheKittyProtocolOnOnlyWhenTheTerminalSaysSo) {
    const ProbeCase& c = GetParam();
    TerminalSettings settings = QuietSettings();
    settings.probeKeyboard = true;
    settings.probeTimeoutMs = 60;
    TerminalConsole& console = Make(settings);
    std::string query;
    std::thread terminal([&] {
        query = pty_.ReadUntil("\x1b[c", 2000);
        if (c.reply != nullptr) pty_.Send(c.reply);
    });
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(console.Open(), 0);
    EXPECT_TRUE(console.ProbePending());
    terminal.join();
    EXPECT_EQ(query, "\x1b[?u\x1b[c");
    read_ = query.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(c.workMs));
    ASSERT_EQ(Write(console, "AB", 0, 0), 0);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(console.ProbePending());
    // The queries, then the modes and the first frame in one write.
    EXPECT_EQ(console.Writes(), 2u);
    EXPECT_EQ(console.KittyKeys(), c.kitty);
    if (c.reply == nullptr) {  // a terminal that never answers costs the timeout, no more
        EXPECT_GE(took, std::chrono::milliseconds(55));
        EXPECT_LT(took, std::chrono::milliseconds(1000));
    }
    EXPECT_EQ(Output(), UnprobedFirstFrame(c.kitty));
    for (const char* key = c.typed; *key != '\0'; ++key) {
        KeyRecord record;
        ASSERT_EQ(console.CharIn(record, 1), 0);
        EXPECT_EQ(record.chr, *key);
    }
    console.Close();
    EXPECT_EQ(Output().find("\x1b[<u") != std::string::npos, c.kitty);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, TerminalProbe,
    ::testing::Values(ProbeCase{"\x1b[?0u\x1b[?62;22c", true, "", 0},
                      ProbeCase{"\x1b[?62;22c", false, "", 0},
                      ProbeCase{"k\x1b[?1;2c", false, "k", 0},
                      ProbeCase{"\x1b[?62;22cxy", false, "xy", 0},
                      ProbeCase{"j\x1b[?62;22cz", false, "jz", 80},
                      ProbeCase{"\x1b[?1u", true, "", 0},  // DA lost: the protocol reply is enough
                      // The work outlasts the timeout: the answer waiting is still taken.
                      ProbeCase{"\x1b[?0u\x1b[?62;22c", true, "", 120},
                      ProbeCase{nullptr, false, "", 0}));

// Open leaves the answer for later: a terminal that says nothing delays the first write by
// the probe's timeout, not Open; a read waits for it as a write does, and Close too.
TEST_F(TerminalTest, TheProbesAnswerIsTakenAtTheFirstWriteOrReadNotInOpen) {
    struct Step {
        const char* name;
        std::function<void(TerminalConsole&)> first;
    };
    const Step steps[] = {
        {"write", [](TerminalConsole& console) { EXPECT_EQ(Write(console, "AB", 0, 0), 0); }},
        {"read",
         [](TerminalConsole& console) {
             KeyRecord key;
             EXPECT_EQ(console.CharIn(key, kIoNoWait), 0);
         }},
        {"close", [](TerminalConsole& console) { console.Close(); }},
    };
    for (const Step& step : steps) {
        Pty pty;
        TerminalSettings settings = QuietSettings();
        settings.probeKeyboard = true;
        settings.probeTimeoutMs = 400;
        TerminalConsole console(pty.Slave(), pty.Slave(), -1, settings);
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(console.Open(), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300))
            << step.name;
        // Nothing but the queries is out before the answer is taken.
        EXPECT_EQ(pty.ReadUntil("\x1b[c", 2000), "\x1b[?u\x1b[c") << step.name;
        EXPECT_EQ(pty.ReadQuiet(30, 100), "") << step.name;
        step.first(console);
        // The deadline is kept in whole milliseconds.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(398))
            << step.name;
        EXPECT_FALSE(console.ProbePending()) << step.name;
        EXPECT_EQ(pty.ReadUntil("\x1b=", 2000).compare(0, 2, "\x1b="), 0) << step.name;
        console.Close();
    }
}

// Environment variables set for one test and put back afterwards.
class ScopedEnv {
public:
    void Set(const char* name, const char* value) {
        // Only the first Set of a name saves the old value. A later one would save a value the
        // test itself had set, and the destructor would then restore that.
        if (saved_.find(name) == saved_.end()) {
            const char* old = std::getenv(name);
            // The value is copied because the pointer from getenv may become invalid on the next
            // setenv. An empty optional records that the variable was not set, which differs from
            // set but empty.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        for (auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(TerminalSettingsTest, ReadFromTheEnvironment) {
    struct Case {
        std::map<std::string, const char*> env;
        bool colour;
        std::uint32_t escMs;
    };
    // An SSH session raises the Esc wait from 25 to 100 ms, but an explicit ESCDELAY wins over it.
    // A value that is not a number counts as not given.
    const Case cases[] = {
        {{{"TERM", "xterm-256color"}}, true, 25},
        {{{"TERM", "xterm-256color"}, {"NO_COLOR", "1"}}, false, 25},
        {{{"TERM", "xterm-256color"}, {"NO_COLOR", ""}}, true, 25},  // empty: not set
        {{{"TERM", "dumb"}}, false, 25},
        {{{"TERM", "xterm"}, {"ESCDELAY", "40"}}, true, 40},
        {{{"TERM", "xterm"}, {"SSH_TTY", "/dev/pts/3"}}, true, 100},
        {{{"TERM", "xterm"}, {"SSH_CONNECTION", "1 2 3 4"}, {"ESCDELAY", "10"}}, true, 10},
        {{{"TERM", "xterm"}, {"ESCDELAY", "soon"}}, true, 25},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so each case puts the environment back before the next one
        // starts.
        ScopedEnv env;
        // Values inherited from the shell that runs the tests would change the results, so all
        // four are cleared before the case sets its own.
        for (const char* name : {"NO_COLOR", "ESCDELAY", "SSH_TTY", "SSH_CONNECTION"}) {
            env.Set(name, nullptr);
        }
        for (const auto& [name, value] : c.env) env.Set(name.c_str(), value);
        TerminalSettings settings = TerminalSettings::FromEnvironment();
        EXPECT_EQ(settings.term, c.env.at("TERM"));
        EXPECT_EQ(settings.colour, c.colour) << c.env.size();
        EXPECT_EQ(settings.escTimeoutMs, c.escMs) << c.env.size();
    }
}

TEST(TerminalSettingsTest, LocaleCharacterSet) {
    struct Case {
        const char* lcAll;  // nullptr: unset
        const char* lcCtype;
        const char* lang;
        bool utf8;
    };
    const Case cases[] = {
        {"C", nullptr, nullptr, false},
        {"POSIX", nullptr, nullptr, false},
        {"C.UTF-8", nullptr, nullptr, true},
        {"C.utf8", nullptr, nullptr, true},
        {"zz_ZZ.UTF-8", nullptr, nullptr, true},  // named but not installed: its name decides
        {"zz_ZZ.ISO-8859-1", nullptr, nullptr, false},
        {"zz_ZZ", nullptr, nullptr, false},
        // The first of LC_ALL, LC_CTYPE and LANG that is set and not empty decides.
        {"C", "C.UTF-8", "C.UTF-8", false},
        {"", "C.UTF-8", "C", true},
        {nullptr, "", "C.UTF-8", true},
        {nullptr, "POSIX", "C.UTF-8", false},
        {nullptr, nullptr, "C.UTF-8", true},
        {nullptr, nullptr, nullptr, false},
        {"", "", "", false},
    };
    for (const Case& c : cases) {
        ScopedEnv env;
        env.Set("LC_ALL", c.lcAll);
        env.Set("LC_CTYPE", c.lcCtype);
        env.Set("LANG", c.lang);
        EXPECT_EQ(LocaleIsUtf8(), c.utf8) << (c.lcAll ? c.lcAll : "-") << " "
                                          << (c.lcCtype ? c.lcCtype : "-") << " "
                                          << (c.lang ? c.lang : "-");
    }
}

// Compiles terminfo source into dir with the database's own compiler; false when tic is
// missing or refuses the source.
bool Compile(const test::TempDir& dir, const std::string& source) {
    std::string file = dir.Path() + "/source.ti";
    {
        std::ofstream out(file);
        out << source;
    }
    std::string command = "tic -x -o '" + dir.Path() + "' '" + file + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// Entries of a private database: colours, bce, and terminals with and without cursor
// addressing in the ESC [ forms and in others.
constexpr const char* kTestEntries =
    "test-eight|eight colours,\n\tcolors#8, cup=\\E[%i%p1%d;%p2%dH, el=\\E[K, csr=\\E[%i%p1%d;%p2%dr,\n"
    "test-wide|many colours,\n\tcolors#16777216, cup=\\E[%i%p1%d;%p2%dH, el=\\E[K, csr=\\E[%i%p1%d;%p2%dr,\n"
    "test-none|no colours,\n\tcup=\\E[%i%p1%d;%p2%dH, el=\\E[K, csr=\\E[%i%p1%d;%p2%dr,\n"
    "test-bce|bce,\n\tbce, colors#256, cup=\\E[%i%p1%d;%p2%dH, el=\\E[K, csr=\\E[%i%p1%d;%p2%dr,\n"
    "test-nobce|no bce,\n\tcolors#256, cup=\\E[%i%p1%d;%p2%dH, el=\\E[K, csr=\\E[%i%p1%d;%p2%dr,\n"
    "test-nocup|no cursor addressing,\n\tcolors#8, cr=\\r, el=\\E[K,\n"
    "test-hardcopy|a printer,\n\thc, cup=\\E=%p1%' '%+%c%p2%' '%+%c,\n"
    "test-own|cursor addressing of its own,\n\tam, colors#8, cup=\\E=%p1%' '%+%c%p2%' '%+%c,\n"
    "\tsetaf=\\E<%p1%dF, setab=\\E<%p1%dB, sgr0=\\E<0>, kcuu1=^K, kcud1=\\EB, kf1=\\E[11~,\n"
    "\tkbs=^H, kcub1=^H,\n"
    "test-own-mono|cursor addressing of its own without colours,\n\tcolors#8, cup=\\E=%p1%' '%+%c%p2%' '%+%c, setaf=\\E<%p1%dF,\n"
    // The ESC [ forms but a scrolling region of another form: drawn by its own strings.
    "test-noregion|no scrolling region,\n\tcup=\\E[%i%p1%d;%p2%dH, el=\\E[K,\n";

TEST(TerminalSettingsTest, TerminfoThroughTheLibrary) {
    test::TempDir dir;
    ASSERT_TRUE(Compile(dir, kTestEntries)) << "tic is needed";
    ScopedEnv env;
    env.Set("TERMINFO", dir.Path().c_str());
    env.Set("TERMINFO_DIRS", nullptr);
    env.Set("NO_COLOR", nullptr);
    struct Case {
        const char* term;
        int colours;
        bool bce;
        bool ansi;
        bool colour;       // what the mode reports
        const char* refused;  // a part of the refusal, nullptr when drawn
    };
    const Case cases[] = {
        {"test-eight", 8, false, true, true, nullptr},
        {"test-wide", 16777216, false, true, true, nullptr},
        {"test-none", 0, false, true, false, nullptr},
        {"test-bce", 256, true, true, true, nullptr},
        {"test-nobce", 256, false, true, true, nullptr},
        {"test-nocup", 8, false, false, false, "'test-nocup' cannot place the cursor: its terminfo entry has no cup"},
        {"test-hardcopy", 0, false, false, false, "'test-hardcopy' cannot erase what it has shown: its terminfo entry states hc"},
        {"test-own", 8, false, false, true, nullptr},
        {"test-own-mono", 8, false, false, false, nullptr},  // setaf without setab
        {"test-noregion", 0, false, false, false, nullptr},
        {"xterm-256color", 256, true, true, true, nullptr},  // the system's, past TERMINFO
        {"vt220", 0, false, true, false, nullptr},
        {"vt52", 0, false, false, false, nullptr},
        {"dumb", 0, false, false, false, "terminal type 'dumb' cannot place the cursor"},
        {"no-such-terminal", -1, false, true, true, nullptr},
        {"../etc/passwd", -1, false, true, true, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerminfoColours(c.term), c.colours) << c.term;
        EXPECT_EQ(TerminfoBackColourErase(c.term), c.bce) << c.term;
        env.Set("TERM", c.term);
        TerminalSettings settings = TerminalSettings::FromEnvironment();
        EXPECT_EQ(settings.backColourErase, c.bce) << c.term;
        EXPECT_EQ(settings.colour, c.colour) << c.term;
        if (c.refused != nullptr) {
            EXPECT_NE(settings.refusal.find(c.refused), std::string::npos) << settings.refusal;
            EXPECT_EQ(settings.refusal.find('\n'), std::string::npos);
        } else {
            EXPECT_EQ(settings.refusal, "") << c.term;
            EXPECT_EQ(settings.ansi, c.ansi) << c.term;
            // The probe's queries are ESC [ forms.
            EXPECT_EQ(settings.probeKeyboard, c.ansi) << c.term;
        }
    }
    // NO_COLOR wins over the entry.
    env.Set("TERM", "test-own");
    env.Set("NO_COLOR", "1");
    EXPECT_FALSE(TerminalSettings::FromEnvironment().colour);
    env.Set("NO_COLOR", nullptr);

    // An entry of its own forms keeps its strings and the keys that are no ESC [ or ESC O
    // form, in the order in which they win.
    TerminalSettings own = TerminalSettings::FromEnvironment();
    EXPECT_EQ(own.strings.cup, "\x1b=%p1%' '%+%c%p2%' '%+%c");
    EXPECT_EQ(own.strings.sgr0, "\x1b<0>");
    EXPECT_TRUE(own.strings.autoMargins);
    EXPECT_FALSE(own.strings.eatNewline);
    std::vector<std::string> keys;
    for (const KeyString& key : own.keys) keys.push_back(key.name + "=" + key.bytes);
    EXPECT_EQ(keys, (std::vector<std::string>{"kbs=\b", "kcuu1=\x0b", "kcud1=\x1b" "B", "kcub1=\b"}));
}

TEST(TerminalSettingsTest, TerminfoDirsAreSearchedInTheirOrder) {
    test::TempDir home;
    test::TempDir first;
    test::TempDir second;
    ASSERT_TRUE(Compile(first, "test-both|first,\n\tcolors#8, cup=\\E[%i%p1%d;%p2%dH,\n"));
    ASSERT_TRUE(Compile(second, "test-both|second,\n\tcolors#256, cup=\\E[%i%p1%d;%p2%dH,\n"
                                "test-later|later,\n\tcolors#88, cup=\\E[%i%p1%d;%p2%dH,\n"));
    ScopedEnv env;
    env.Set("TERMINFO", nullptr);
    env.Set("HOME", home.Path().c_str());
    // An empty piece stands for the system directories, which know neither test terminal.
    std::string dirs = "/nonexistent:" + first.Path() + "::" + second.Path();
    env.Set("TERMINFO_DIRS", dirs.c_str());
    EXPECT_EQ(TerminfoColours("test-both"), 8) << "the first directory that has it";
    EXPECT_EQ(TerminfoColours("test-later"), 88) << "past the empty piece";
    EXPECT_EQ(TerminfoColours("test-nowhere"), -1);
}

}  // namespace
}  // namespace zk
