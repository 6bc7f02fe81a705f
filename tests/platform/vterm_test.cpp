// What the terminal console writes, fed into a terminal emulator (libvterm): after every
// ScrShow the emulator shows exactly the cells of the screen copy that were ever transferred
// (characters, colours), the cells never transferred keep what the terminal showed before
// the program started, and a visible cursor stands where the program put it.
#include <gtest/gtest.h>

#ifdef ZK_HAVE_VTERM

#include <vterm.h>

#include <random>
#include <signal.h>
#include <termios.h>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal_console.h"
#include "tests/platform/terminal_pty.h"
#include "toolkit/toolkit.h"

namespace zk {
namespace {

// Tests here draw through the Scr and Vio calls into the toolkit's screen copy; ScrShow then sends
// cells through a RecordingConsole to the TerminalConsole, which writes to a pseudo-terminal. Pump
// moves those bytes from the pty into libvterm, and Check compares emulator, copy and record cell
// by cell, so the expected picture is whatever the copy holds. The order matters: Start builds the
// chain, PreFill (if used) comes before ScrOpen so that its snapshot predates the console's
// output, and output must be fed before Check. Several tests also bound the bytes written, to
// prove that scrolls and small changes do not resend the screen.
constexpr int kRows = 25;
constexpr int kColumns = 80;
// PC attributes keep blue in bit 0 and red in bit 2, ANSI colour numbers the other way round, so
// the table swaps these two bits and leaves green and the bright bit alone. Attribute 0x1E has
// foreground 14, which becomes 11, and background 1, which becomes 4.
constexpr int kAnsiOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// Passes every service to the terminal console and notes which cells were transferred.
class RecordingConsole : public Console {
public:
    // Every cell starts as not sent. The inner console is held by reference and must outlive this
    // object.
    explicit RecordingConsole(TerminalConsole& inner) : inner_(inner), sent_(kRows * kColumns) {}

    Result Open() override { return inner_.Open(); }
    void Close() override { inner_.Close(); }
    Result GetMode(VideoMode& mode) override { return inner_.GetMode(mode); }
    // Marks the cells before passing the call on, whatever its result. The length counts bytes,
    // two to a cell, and an odd one is rounded up so that a lone character byte still marks its
    // cell: row 2, column 5, length 3 marks cells 165 and 166. A run goes on into the next row and
    // stops at the end of the screen.
    Result WriteCellStr(const std::uint8_t* cells, std::uint16_t len, std::uint16_t row,
                        std::uint16_t col) override {
        std::size_t first = static_cast<std::size_t>(row) * kColumns + col;
        for (std::size_t i = first; i < first + (len + 1u) / 2 && i < sent_.size(); ++i) {
            sent_[i] = true;
        }
        return inner_.WriteCellStr(cells, len, row, col);
    }
    // Must mark cells just as WriteCellStr does. A transfer that went unmarked here would make
    // Check expect the old terminal contents in those cells.
    Result WriteCellCodes(const std::uint8_t* cells, const char32_t* codes, std::uint16_t len,
                          std::uint16_t row, std::uint16_t col) override {
        std::size_t first = static_cast<std::size_t>(row) * kColumns + col;
        for (std::size_t i = first; i < first + (len + 1u) / 2 && i < sent_.size(); ++i) {
            sent_[i] = true;
        }
        return inner_.WriteCellCodes(cells, codes, len, row, col);
    }
    Result ReadCellStr(std::uint8_t* cells, std::uint16_t& len, std::uint16_t row,
                       std::uint16_t col) override {
        return inner_.ReadCellStr(cells, len, row, col);
    }
    Result SetCurPos(std::uint16_t row, std::uint16_t col) override {
        return inner_.SetCurPos(row, col);
    }
    Result GetCurPos(std::uint16_t& row, std::uint16_t& col) override {
        return inner_.GetCurPos(row, col);
    }
    Result GetCurType(CursorType& type) override { return inner_.GetCurType(type); }
    Result SetCurType(const CursorType& type) override { return inner_.SetCurType(type); }
    Result CharIn(KeyRecord& key, std::uint16_t wait) override { return inner_.CharIn(key, wait); }
    Result Peek(KeyRecord& key) override { return inner_.Peek(key); }
    Result FlushKeys() override { return inner_.FlushKeys(); }
    void Bell() override { inner_.Bell(); }

    // The index is row * 80 + column and is not range-checked; Check passes 0 to 1999.
    bool Sent(std::size_t cell) const { return sent_[cell]; }

private:
    TerminalConsole& inner_;
    std::vector<bool> sent_;
};

// One parameter set of the suite. Colour and utf8 change what Check expects to see; bce changes
// only what the console is told, so the expected cells are the same with it and without it.
struct Mode {
    bool colour;
    bool utf8;
    bool bce;  // what the console is told of the terminal's erase (libvterm erases with bce)
};

class VtermTest : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        // The toolkit's screen is reached through free functions and not through an object of the
        // fixture, so it is reset at both ends of a test to keep one test's cells out of the next.
        ToolkitReset();
        vterm_ = vterm_new(kRows, kColumns);
        // The emulator decodes UTF-8 in the ASCII modes too: PreFill's text needs it, and plain
        // ASCII output reads the same either way.
        vterm_set_utf8(vterm_, 1);
        screen_ = vterm_obtain_screen(vterm_);
        // libvterm keeps the pointer to this structure and does not copy it, so it has to be
        // static. The lambda captures nothing, as a C callback requires, and reaches the fixture
        // through the user pointer.
        static VTermScreenCallbacks callbacks{};
        callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
            if (prop == VTERM_PROP_CURSORVISIBLE) {
                static_cast<VtermTest*>(user)->cursorVisible_ = value->boolean != 0;
            }
            return 1;
        };
        // Installed before the reset, so that the cursor state the reset reports already arrives
        // in cursorVisible_.
        vterm_screen_set_callbacks(screen_, &callbacks, this);
        vterm_screen_reset(screen_, 1);
    }
    void TearDown() override {
        // Taken apart from the outside in: the toolkit lets go of the console first, then the
        // recorder goes, which holds a reference to console_, then console_ itself. The pty is a
        // plain member and outlives them all.
        PlatSetConsole(nullptr);
        ToolkitReset();
        recording_.reset();
        console_.reset();
        vterm_free(vterm_);
    }

    // Builds the chain from toolkit to recorder to terminal console to pty and keeps the mode for
    // Check. Nothing in the fixture carries the emulator's replies back to the pty, so a question
    // put to the terminal would go unanswered; hence the keyboard probe is off.
    void Start(Mode mode) {
        TerminalSettings settings;
        settings.term = "xterm-256color";
        settings.probeKeyboard = false;
        settings.colour = mode.colour;
        settings.utf8 = mode.utf8;
        settings.backColourErase = mode.bce;
        mode_ = mode;
        console_ = std::make_unique<TerminalConsole>(pty_.Slave(), pty_.Slave(), -1, settings);
        recording_ = std::make_unique<RecordingConsole>(*console_);
        PlatSetConsole(recording_.get());
    }

    // A terminal that already shows a shell session: coloured text on most rows, the
    // cursor at the prompt.
    void PreFill() {
        std::string text;
        for (int row = 0; row < kRows; ++row) {
            // Cursor addresses count from 1, so row 3 is reached with "4H". Every third row is
            // bold green and the others plain, which gives Check foregrounds to tell apart.
            text += "\x1b[" + std::to_string(row + 1) + "H";
            text += row % 3 == 0 ? "\x1b[1;32m" : "\x1b[0m";
            text += "user@host:~/src$ ls -l --color line " + std::to_string(row) + " \xc3\xa9t\xc3\xa9";
        }
        text += "\x1b[0m\x1b[25;18H";
        // Goes straight into the emulator and not through the pty, so the console's byte count and
        // fed_ are unaffected.
        Feed(text);
        // The snapshot has to be taken before the console writes anything; Check holds cells that
        // were never sent against it.
        before_.resize(kRows * kColumns);
        for (int i = 0; i < kRows * kColumns; ++i) {
            vterm_screen_get_cell(screen_, VTermPos{i / kColumns, i % kColumns}, &before_[i]);
        }
    }

    void Feed(const std::string& bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }

    // Feeds the emulator everything the console has written so far.
    void Pump() {
        // BytesWritten is a running total and fed_ the part already read, so the difference is
        // exactly what waits in the pty: 620 written and 500 fed leaves 120 to read. This works
        // only while the line passes bytes through unchanged, as added bytes would put the count
        // out.
        std::uint64_t written = console_->BytesWritten();
        std::string bytes = pty_.ReadCount(static_cast<std::size_t>(written - fed_));
        // On a short read this leaves Pump alone, with fed_ not advanced; the caller runs on
        // unless it looks at HasFatalFailure.
        ASSERT_EQ(bytes.size(), written - fed_);
        fed_ = written;
        Feed(bytes);
    }

    void Show() {
        ScrShow();
        Pump();
    }

    // The emulator against the screen copy and the pre-filled terminal.
    void Check(const std::string& where) {
        const ScreenState& state = Screen();
        // The ASSERTs in this loop end only Check at the first bad cell, not the test that called
        // it.
        for (int i = 0; i < kRows * kColumns; ++i) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen_, VTermPos{i / kColumns, i % kColumns}, &cell);
            std::string at = where + " row " + std::to_string(i / kColumns) + " col " +
                             std::to_string(i % kColumns);
            // A cell the console never sent must still hold its old character and foreground.
            // Without PreFill, before_ is empty and blank_ takes its place.
            if (!recording_->Sent(i)) {
                const VTermScreenCell& old = before_.empty() ? blank_ : before_[i];
                ASSERT_EQ(cell.chars[0], old.chars[0]) << at << " (never written)";
                ASSERT_TRUE(vterm_color_is_equal(&cell.fg, &old.fg)) << at;
                continue;
            }
            // The copy holds pairs of character byte and attribute, so cell 165 lies at offsets
            // 330 and 331.
            std::uint8_t chr = state.copy[2 * i];
            std::uint8_t attr = state.copy[2 * i + 1];
            // A cell with a code point shows it where the terminal takes UTF-8, its stand-in
            // byte elsewhere; the right half of a wide character is the emulator's too.
            char32_t code = mode_.utf8 ? state.codes[static_cast<std::size_t>(i)] : 0;
            // The emulator has no character of its own to compare in the right half, so only its
            // left neighbour is asked for a width of 2. Such a half can't stand in column 0, as a
            // pair never crosses a row's end. In the ASCII modes code is 0 and this branch is not
            // taken.
            if (code == kCellWideRest) {
                VTermScreenCell lead;
                ASSERT_GT(i % kColumns, 0) << at;
                vterm_screen_get_cell(screen_, VTermPos{i / kColumns, i % kColumns - 1}, &lead);
                ASSERT_EQ(lead.width, 2) << at << " (right half)";
                continue;
            }
            // A code point wins; 0 means the cell has none, and then the byte is looked up in code
            // page 437, or reduced to ASCII where the terminal doesn't take UTF-8.
            char32_t expected = code != 0  ? code
                                : mode_.utf8 ? kCp437Unicode[chr]
                                             : static_cast<char32_t>(Cp437Ascii(chr));
            // libvterm reports 0 for an erased cell. Counting it as a space lets the console erase
            // blanks instead of writing them out.
            std::uint32_t shown = cell.chars[0] == 0 ? U' ' : cell.chars[0];
            ASSERT_EQ(shown, expected) << at << " byte " << int(chr);
            // Width 2 is due only when the next cell is marked as a right half. The column test
            // comes first, so that column 79 never looks into the next row or past the end of
            // codes.
            ASSERT_EQ(cell.width, code != 0 && i % kColumns + 1 < kColumns &&
                                          state.codes[static_cast<std::size_t>(i) + 1] == kCellWideRest
                                      ? 2
                                      : 1)
                << at;
            CheckLook(cell, attr, at);
        }
        std::uint16_t row = 0;
        std::uint16_t col = 0;
        CursorType type;
        console_->GetCurType(type);
        // An attr of 0xFFFF means a hidden cursor. The position is compared only once the test has
        // placed the cursor and while it is visible; a hidden cursor is checked for being hidden
        // and nothing more.
        if (type.attr != 0xFFFF && placed_) {
            console_->GetCurPos(row, col);
            VTermPos pos;
            vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
            ASSERT_EQ(pos.row, row) << where;
            ASSERT_EQ(pos.col, col) << where;
            ASSERT_TRUE(cursorVisible_) << where;
        }
        if (type.attr == 0xFFFF) {
            ASSERT_FALSE(cursorVisible_) << where;
        }
    }

    void CheckLook(const VTermScreenCell& cell, std::uint8_t attr, const std::string& at) {
        // Attribute 0x07 must come out as the terminal's own default colours in every mode, not as
        // indexed colours 7 and 0, so it is settled before the mode is looked at.
        if (attr == 0x07) {
            ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) << at;
            ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << at;
            ASSERT_FALSE(cell.attrs.bold || cell.attrs.reverse) << at;
            return;
        }
        // In colour the whole high nibble is background, bit 7 included as a bright colour: 0x9F
        // expects foreground 15 and background 12. Bold must stay off, since brightness is carried
        // by the index.
        if (mode_.colour) {
            ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&cell.fg)) << at << " attr " << int(attr);
            ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&cell.bg)) << at << " attr " << int(attr);
            ASSERT_EQ(cell.fg.indexed.idx, kAnsiOfPc[attr & 0x0F]) << at << " attr " << int(attr);
            ASSERT_EQ(cell.bg.indexed.idx, kAnsiOfPc[attr >> 4]) << at << " attr " << int(attr);
            ASSERT_FALSE(cell.attrs.bold || cell.attrs.reverse) << at;
        } else {
            // Without colour only bold and reverse are left. Bit 3 gives bold, and a background
            // other than black in bits 4 to 6 gives reverse: 0x1F shows both, 0x70 only reverse,
            // 0x01 neither, and bit 7 alone changes nothing.
            ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) << at;
            ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << at;
            ASSERT_EQ(cell.attrs.bold != 0, (attr & 0x08) != 0) << at << " attr " << int(attr);
            ASSERT_EQ(cell.attrs.reverse != 0, ((attr >> 4) & 0x07) != 0)
                << at << " attr " << int(attr);
        }
    }

    // Moves the cursor and feeds the emulator whatever was written for it, without a ScrShow, so
    // drawing that is still pending stays pending. From here on Check also compares the cursor's
    // position.
    void Place(std::uint16_t row, std::uint16_t col) {
        VioSetCurPos(row, col, 0);
        placed_ = true;
        Pump();
    }

    test::Pty pty_;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    // Empty until PreFill runs; Check relies on that to choose between it and blank_.
    std::vector<VTermScreenCell> before_;
    VTermScreenCell blank_{};
    // Declared before recording_, so that destruction in reverse order also drops the recorder
    // first.
    std::unique_ptr<TerminalConsole> console_;
    std::unique_ptr<RecordingConsole> recording_;
    // How many of the console's bytes have been fed to the emulator; bytes given to Feed directly
    // are not counted.
    std::uint64_t fed_ = 0;
    Mode mode_{true, true, true};
    // Follows the emulator through the callback set in SetUp, not the console's own idea of the
    // cursor.
    bool cursorVisible_ = true;
    bool placed_ = false;
};

TEST_P(VtermTest, All256CodesInEveryColourPair) {
    Start(GetParam());
    PreFill();
    std::uint8_t* copy = nullptr;
    std::uint16_t length = 0;
    ASSERT_EQ(ScrOpen(&copy, &length, 0), 0);
    // 25 rows of 80 cells at two bytes each make 4000.
    ASSERT_EQ(length, kRows * kColumns * 2);
    // Every code once per row band, every attribute once: 256 cells x 2 bands.
    for (int i = 0; i < 512; ++i) {
        char chr = static_cast<char>(i & 0xFF);
        // 37 is odd, so its multiples modulo 256 run through all 256 attributes before repeating;
        // i = 7 gives 259 & 0xFF = 3. The second 256 cells repeat the same pairs of code and
        // attribute in other places.
        std::uint8_t attr = static_cast<std::uint8_t>((i * 37) & 0xFF);
        // Cell 100 lands in row 3, column 20, and the last one, 511, in row 8, column 31. The rest
        // of the screen was never drawn on.
        ScrWriteCharsAttr(&chr, 1, static_cast<std::uint16_t>(2 + i / 80),
                          static_cast<std::uint16_t>(i % 80), &attr, 0);
    }
    Show();
    Check("after the first transfer");
    Place(20, 5);
    Check("after placing the cursor");
}

TEST_P(VtermTest, RandomWritesScrollsAndTransfers) {
    Start(GetParam());
    PreFill();
    std::uint8_t* copy = nullptr;
    std::uint16_t length = 0;
    ASSERT_EQ(ScrOpen(&copy, &length, 0), 0);
    // The seed is fixed for each mode, so a failing step comes up again when that mode is rerun,
    // while the modes run through different sequences.
    std::mt19937 random(20240611u + (GetParam().colour ? 1u : 0u) + (GetParam().utf8 ? 2u : 0u) +
                        (GetParam().bce ? 4u : 0u));
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const std::uint8_t palette[] = {0x07, 0x1F, 0x1E, 0x70, 0x0F, 0x30, 0x6F, 0x7E, 0x4E, 0x9F};
    // Three times in four one of ten common attributes, so that neighbouring runs often share a
    // colour; otherwise any of the 256.
    auto attribute = [&]() -> std::uint8_t {
        return pick(0, 3) == 0 ? static_cast<std::uint8_t>(pick(0, 255))
                               : palette[pick(0, static_cast<int>(sizeof palette) - 1)];
    };
    for (int step = 0; step < 400; ++step) {
        auto row = static_cast<std::uint16_t>(pick(0, kRows));  // row 25 writes nothing
        auto col = static_cast<std::uint16_t>(pick(0, kColumns - 1));
        // One time in five the run may be up to 400 cells, five full rows, and so cross row ends
        // or the end of the screen.
        auto count = static_cast<std::uint16_t>(pick(1, pick(0, 4) == 0 ? 400 : 60));
        std::uint8_t attr = attribute();
        std::string text;
        for (int i = 0; i < count; ++i) {
            // A third of the characters are arbitrary bytes, control codes and ESC among them; the
            // console has to show these as cells and not pass them on as commands.
            text += static_cast<char>(pick(0, 2) == 0 ? pick(0, 255) : pick('a', 'z'));
        }
        std::uint8_t cell[2] = {static_cast<std::uint8_t>(pick(0, 255)), attr};
        switch (pick(0, 9)) {
            case 0:
            case 1:
                ScrWriteCharsAttr(text.data(), count, row, col, &attr, 0);
                break;
            case 2:
                ScrWriteChars(text.data(), count, row, col, 0);
                break;
            case 3:
                ScrFillCells(cell, count, row, col, 0);
                break;
            case 4:
                ScrFillAttr(&attr, count, row, col, 0);
                break;
            case 5: {
                auto top = static_cast<std::uint16_t>(pick(0, kRows - 1));
                auto left = static_cast<std::uint16_t>(pick(0, kColumns - 1));
                // The corner may lie past the screen, down to row 27 and out to column 82, to try
                // the clipping as well. A line count of 0xFFFF clears the whole rectangle.
                auto bottom = static_cast<std::uint16_t>(pick(top, kRows + 2));
                auto right = static_cast<std::uint16_t>(pick(left, kColumns + 2));
                auto lines = static_cast<std::uint16_t>(pick(0, 5) == 0 ? 0xFFFF : pick(1, 4));
                if (pick(0, 1) == 0) {
                    ScrScrollUp(top, left, bottom, right, lines, cell, 0);
                } else {
                    ScrScrollDown(top, left, bottom, right, lines, cell, 0);
                }
                break;
            }
            case 6:
                Place(static_cast<std::uint16_t>(pick(0, kRows - 1)), col);
                break;
            case 7: {
                // The type is read first so that only attr changes and the cursor's shape stays as
                // it was.
                CursorType type;
                VioGetCurType(&type, 0);
                type.attr = pick(0, 1) == 0 ? 0xFFFF : 0;
                VioSetCurType(&type, 0);
                Pump();
                break;
            }
            // Cases 8 and 9, two steps in ten: several changes usually pile up between transfers,
            // so one ScrShow has to deal with writes and scrolls together.
            default:
                Show();
                Check("step " + std::to_string(step));
                // A failed ASSERT in Check returns only from Check. Without this line the loop
                // would run on and report the same damage at each later step.
                if (HasFatalFailure()) return;
                break;
        }
    }
    Show();
    Check("the end");
}

// Rows of characters beyond code page 437, wide ones among them, written over one another,
// over plain rows and scrolled: the emulator shows each character in its cells.
TEST_P(VtermTest, RowsOfWideAndOtherCharacters) {
    Start(GetParam());
    PreFill();
    std::uint8_t* copy = nullptr;
    std::uint16_t length = 0;
    ASSERT_EQ(ScrOpen(&copy, &length, 0), 0);
    std::mt19937 random(77u + (GetParam().utf8 ? 1u : 0u) + (GetParam().colour ? 2u : 0u));
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // Wide (CJK, Hangul, fullwidth), narrow beyond cp437 (dashes, Greek, Cyrillic), cp437.
    const char32_t wide[] = {0x65E5, 0x672C, 0x8A9E, 0xAC00, 0xFF21, 0x3042};
    const char32_t narrow[] = {0x2014, 0x2026, 0x03BB, 0x0416, 0x20AC};
    const std::uint8_t attrs[] = {0x07, 0x1F, 0x70, 0x4E};
    for (int step = 0; step < 300; ++step) {
        const auto row = static_cast<std::uint16_t>(pick(0, kRows - 1));
        const std::uint8_t attr = attrs[pick(0, 3)];
        switch (pick(0, 5)) {
            case 0:
            case 1:
            case 2: {
                char text[kColumns];
                char32_t codes[kColumns];
                int col = 0;
                while (col < kColumns) {
                    const int kind = pick(0, 3);
                    // A wide character needs two cells of the same row. In column 79 this kind
                    // falls through to the last branch and writes a plain character.
                    if (kind == 0 && col + 1 < kColumns) {
                        // The comma makes text[col] be stored before col moves on, so both arrays
                        // are filled at the same index. The '?' is what a terminal without UTF-8
                        // shows in place of the character.
                        text[col] = '?', codes[col++] = wide[pick(0, 5)];
                        text[col] = ' ', codes[col++] = kCellWideRest;
                    } else if (kind == 1) {
                        text[col] = '?', codes[col++] = narrow[pick(0, 4)];
                    } else {
                        text[col] = static_cast<char>(pick(0, 1) == 0 ? pick('a', 'z') : 0xC4);
                        // Code 0 leaves the cell to its byte, so letters and the 0xC4 line
                        // character take the code page 437 path right next to coded cells.
                        codes[col++] = 0;
                    }
                }
                // ScrWriteCharCodes is given no attribute, so the row's colour is set separately.
                ScrFillAttr(&attr, kColumns, row, 0, 0);
                ScrWriteCharCodes(text, codes, kColumns, row, 0, 0);
                break;
            }
            case 3: {
                std::string text(kColumns, 'x');
                for (char& c : text) c = static_cast<char>(pick('a', 'z'));
                ScrWriteCharsAttr(text.data(), kColumns, row, 0, &attr, 0);
                break;
            }
            case 4: {
                std::uint8_t blank[2] = {' ', attr};
                // The band can be lower than the line count, such as row 24 alone scrolled by 3,
                // in which case no old row is left in it.
                const auto bottom = static_cast<std::uint16_t>(pick(row, kRows - 1));
                if (pick(0, 1) == 0) {
                    ScrScrollUp(row, 0, bottom, kColumns - 1, static_cast<std::uint16_t>(pick(1, 3)), blank, 0);
                } else {
                    ScrScrollDown(row, 0, bottom, kColumns - 1, static_cast<std::uint16_t>(pick(1, 3)), blank, 0);
                }
                break;
            }
            default:
                Show();
                Check("step " + std::to_string(step));
                if (HasFatalFailure()) return;
                break;
        }
    }
    Show();
    Check("the end");
}

TEST_P(VtermTest, DisturbedTerminalIsRepaintedFromTheCopy) {
    Start(GetParam());
    PreFill();
    std::uint8_t* copy = nullptr;
    std::uint16_t length = 0;
    ASSERT_EQ(ScrOpen(&copy, &length, 0), 0);
    std::uint8_t frame = 0x1F;
    std::uint8_t blank[2] = {' ', 0x1F};
    // Blanks the whole screen, leaving none of the pre-filled text for the check to expect.
    ScrScrollUp(0, 0, 24, 79, 0xFFFF, blank, 0);
    ScrWriteCharsAttr("\xc9\xcd\xcd\xbb", 4, 5, 10, &frame, 0);
    Show();
    Check("drawn");
    // Someone else writes over the screen and changes the colours; a resize follows.
    Feed("\x1b[H\x1b[31;47mGARBAGE all over the place\x1b[10;1Hmore garbage\x1b[0m");
    // A raised signal is handled before raise returns, so the resize is known by the next ScrShow.
    // The copy itself changes in just one cell, the x below; the garbage can only go away if the
    // whole copy is sent again.
    raise(SIGWINCH);
    std::uint8_t attr = 0x4E;
    ScrWriteCharsAttr("x", 1, 24, 0, &attr, 0);
    Show();
    Check("repainted");
}

TEST_P(VtermTest, LightBarMoveChangesOnlyItsRows) {
    Start(GetParam());
    std::uint8_t* copy = nullptr;
    std::uint16_t length = 0;
    ASSERT_EQ(ScrOpen(&copy, &length, 0), 0);
    std::uint8_t normal = 0x1F;
    std::uint8_t bar = 0x70;
    std::uint8_t blank[2] = {' ', normal};
    ScrScrollUp(0, 0, 24, 79, 0xFFFF, blank, 0);
    for (std::uint16_t row = 1; row < 24; ++row) {
        std::string name = "FILE" + std::to_string(row) + ".TXT";
        ScrWriteCharsAttr(name.data(), static_cast<std::uint16_t>(name.size()), row, 2, &normal, 0);
    }
    // The bar covers columns 1 to 78 and leaves out the first and last.
    ScrFillAttr(&bar, 78, 5, 1, 0);
    Show();
    Check("bar on row 5");
    std::uint64_t before = console_->BytesWritten();
    ScrFillAttr(&normal, 78, 5, 1, 0);
    ScrFillAttr(&bar, 78, 6, 1, 0);
    Show();
    Check("bar on row 6");
    // Two rows of 78 cells change colour, at one byte a cell, with 60 bytes left over for cursor
    // moves and colours: 216 in all, far less than the 2000 cells of a screen.
    EXPECT_LT(console_->BytesWritten() - before, 2u * 78 + 60);
}

TEST_P(VtermTest, ScrolledBandsAreScrolledInTheTerminal) {
    Start(GetParam());
    PreFill();
    std::uint8_t* copy = nullptr;
    std::uint16_t length = 0;
    ASSERT_EQ(ScrOpen(&copy, &length, 0), 0);
    std::mt19937 random(7u + (GetParam().colour ? 1u : 0u) + (GetParam().utf8 ? 2u : 0u));
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::uint8_t normal = 0x1F;
    std::uint8_t bar = 0x71;
    int next = 0;
    // A line of a list: its own name and a run of letters, the frame's sides in columns 0
    // and 79 (a list window's rows differ in most cells).
    auto line = [&](std::uint16_t row) {
        // The number and the letter change with each line, so a row is not mistaken for its
        // neighbour after a scroll. The text stays shorter than 79 characters; resize pads it so
        // that the right side lands in column 79.
        std::string text = "\xB3 ENTRY" + std::to_string(next) + " " +
                           std::string(static_cast<std::size_t>(pick(5, 60)),
                                       static_cast<char>('a' + next % 26));
        ++next;
        text.resize(79, ' ');
        text += "\xB3";
        ScrWriteCharsAttr(text.data(), 80, row, 0, &normal, 0);
    };
    // Rows 0 and 1 stay as the terminal had them: a band never takes in rows never written.
    for (std::uint16_t row = 2; row < kRows; ++row) line(row);
    Show();
    Check("the list");
    std::uint64_t scrolls = 0;
    for (int step = 0; step < 120; ++step) {
        auto top = static_cast<std::uint16_t>(pick(2, kRows - 3));
        auto bottom = static_cast<std::uint16_t>(pick(top + 1, kRows - 1));
        // At most bottom - top lines, so at least one old row survives: from row 5 to row 7 the
        // limit is 2.
        auto lines = static_cast<std::uint16_t>(pick(1, std::min(4, bottom - top)));
        // The list's own scroll leaves the frame's columns alone; others take whole rows.
        bool framed = pick(0, 1) == 0;
        std::uint8_t blank[2] = {' ', normal};
        std::uint64_t before = console_->BytesWritten();
        bool up = pick(0, 1) == 0;
        if (up) {
            ScrScrollUp(top, framed ? 1 : 0, bottom, framed ? 78 : 79, lines, blank, 0);
            // An upward scroll opens rows at the bottom of the band, so these are filled, from the
            // last one up; a downward scroll opens them at the top.
            for (std::uint16_t k = 0; k < lines; ++k) line(static_cast<std::uint16_t>(bottom - k));
        } else {
            ScrScrollDown(top, framed ? 1 : 0, bottom, framed ? 78 : 79, lines, blank, 0);
            for (std::uint16_t k = 0; k < lines; ++k) line(static_cast<std::uint16_t>(top + k));
        }
        // The light bar, moved as the list moves it.
        if (pick(0, 2) == 0) ScrFillAttr(&bar, 78, static_cast<std::uint16_t>(pick(2, 24)), 1, 0);
        Show();
        Check("step " + std::to_string(step));
        if (HasFatalFailure()) return;
        std::uint64_t sent = console_->BytesWritten() - before;
        // About the rows that came in and the two bar rows, not the band's rows again.
        if (bottom - top + 1 - lines >= 8) {
            EXPECT_LT(sent, static_cast<std::uint64_t>(lines + 2) * 110 + 60) << "step " << step << ", rows " << top << "-" << bottom << " by " << lines;
            ++scrolls;
        }
    }
    // Proves that the limit above was really put to the test and not skipped for want of large
    // bands.
    EXPECT_GT(scrolls, 10u);
}

// The text viewer's screen: a line of text on every row, then blanks to the row's end, in
// the viewer's colours (lines of a few other colours among them, so that the erase and the
// rows that scroll in meet every case: the default colours, a colour, reverse, bold).
TEST_P(VtermTest, WholeScreenScrollsAndErasedRowEnds) {
    Start(GetParam());
    PreFill();
    std::uint8_t* copy = nullptr;
    std::uint16_t length = 0;
    ASSERT_EQ(ScrOpen(&copy, &length, 0), 0);
    std::mt19937 random(99u + (GetParam().colour ? 1u : 0u) + (GetParam().utf8 ? 2u : 0u) +
                        (GetParam().bce ? 4u : 0u));
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const std::uint8_t looks[] = {0x07, 0x1E, 0x70, 0x0F, 0x4E, 0x01};
    int next = 0;
    // A text line (sometimes with a blank of another colour inside or a CP437 blank, 0x00,
    // at its end), then blanks to column 79.
    auto line = [&](std::uint16_t row, std::uint8_t attr) {
        std::string text = "line " + std::to_string(next) + " " +
                           std::string(static_cast<std::size_t>(pick(0, 70)),
                                       static_cast<char>('a' + next % 26));
        ++next;
        text.resize(std::min<std::size_t>(text.size(), 80));
        std::vector<std::uint8_t> cells;
        for (char c : text) {
            cells.push_back(static_cast<std::uint8_t>(c));
            cells.push_back(attr);
        }
        // Odd cells in the tail break up the run of blanks: about one in ten is 0x00 and about one
        // in sixteen draws its colour anew, so the console must not erase to the row's end across
        // a change of colour.
        while (cells.size() < 160) {
            cells.push_back(pick(0, 9) == 0 ? 0x00 : ' ');
            cells.push_back(pick(0, 15) == 0 ? looks[pick(0, 5)] : attr);
        }
        ScrWriteCells(cells.data(), 160, row, 0, 0);
    };
    std::uint8_t attr = 0x1E;
    for (std::uint16_t row = 0; row < kRows; ++row) line(row, attr);
    Show();
    Check("the first page");
    std::uint64_t small = 0;
    for (int step = 0; step < 150; ++step) {
        // Now and then the colour changes for the new lines and the blanks together, so rows
        // scrolled in differ from those already shown.
        if (pick(0, 9) == 0) attr = looks[pick(0, 5)];
        std::uint8_t blank[2] = {' ', attr};
        auto lines = static_cast<std::uint16_t>(pick(0, 3) == 0 ? pick(2, 5) : 1);
        bool up = pick(0, 2) != 0;
        std::uint64_t before = console_->BytesWritten();
        if (up) {
            ScrScrollUp(0, 0, 24, 79, lines, blank, 0);
            for (std::uint16_t k = 0; k < lines; ++k) line(static_cast<std::uint16_t>(24 - k), attr);
        } else {
            ScrScrollDown(0, 0, 24, 79, lines, blank, 0);
            for (std::uint16_t k = 0; k < lines; ++k) line(k, attr);
        }
        if (pick(0, 4) == 0) Place(static_cast<std::uint16_t>(pick(0, 24)), 0);
        Show();
        Check("step " + std::to_string(step));
        if (HasFatalFailure()) return;
        // The rows that came in and little else: never the screen again.
        std::uint64_t sent = console_->BytesWritten() - before;
        // One new line may cost 260 bytes and five 1060, while sending the screen again would take
        // 2000 cells.
        EXPECT_LT(sent, static_cast<std::uint64_t>(lines) * 200 + 60) << "step " << step;
        if (sent < 200) ++small;
    }
    // The limit above is loose, so more than a third of the 150 steps must also stay below 200
    // bytes.
    EXPECT_GT(small, 50u);
}

// The same through a line that turns LF into CR LF, as a terminal's line does by default:
// the line feed that scrolls is written at column 0, where the CR changes nothing.
TEST_P(VtermTest, WholeScreenScrollThroughOutputProcessing) {
    termios modes = pty_.Modes();
    // ONLCR has an effect only with OPOST set. Both are switched on before Start, so the console
    // meets the line in this state from the beginning.
    modes.c_oflag |= OPOST | ONLCR;
    ASSERT_EQ(tcsetattr(pty_.Slave(), TCSANOW, &modes), 0);
    Start(GetParam());
    std::uint8_t* copy = nullptr;
    std::uint16_t length = 0;
    ASSERT_EQ(ScrOpen(&copy, &length, 0), 0);
    std::uint8_t attr = 0x1E;
    std::uint8_t blank[2] = {' ', attr};
    auto line = [&](std::uint16_t row, int number) {
        std::string text = "row of text " + std::to_string(number);
        ScrWriteCharsAttr(text.data(), static_cast<std::uint16_t>(text.size()), row, 0, &attr, 0);
    };
    // What the line passes on, CRs added: the whole of it, whatever its count.
    auto show = [&]() {
        ScrShow();
        Feed(pty_.ReadQuiet(20));
    };
    ScrScrollUp(0, 0, 24, 79, 0xFFFF, blank, 0);
    for (std::uint16_t row = 0; row < kRows; ++row) line(row, row);
    // Done by hand because Place calls Pump; placed_ still has to be set for Check to compare the
    // position.
    VioSetCurPos(24, 0, 0);
    placed_ = true;
    show();
    Check("the first page");
    bool sawCrLf = false;
    for (int step = 0; step < 30; ++step) {
        ScrScrollUp(0, 0, 24, 79, 1, blank, 0);
        line(24, 25 + step);
        ScrShow();
        // Read here instead of through show(), as the bytes are searched before they are fed.
        std::string bytes = pty_.ReadQuiet(20);
        sawCrLf = sawCrLf || bytes.find("\r\n") != std::string::npos;
        Feed(bytes);
        Check("after line " + std::to_string(25 + step));
        if (HasFatalFailure()) return;
    }
    // Without one CR LF seen, the test would pass even if the line had changed nothing.
    EXPECT_TRUE(sawCrLf) << "the line's output processing was not in the way";
}

// Six of the eight combinations; monochrome without UTF-8 is not run. The names, such as
// ColourUtf8Bce or MonoUtf8, must be unique and made of letters and digits, as GoogleTest
// requires.
INSTANTIATE_TEST_SUITE_P(Modes, VtermTest,
                         ::testing::Values(Mode{true, true, true}, Mode{true, true, false},
                                           Mode{false, true, true}, Mode{false, true, false},
                                           Mode{true, false, true}, Mode{true, false, false}),
                         [](const ::testing::TestParamInfo<Mode>& mode) {
                             return std::string(mode.param.colour ? "Colour" : "Mono") +
                                    (mode.param.utf8 ? "Utf8" : "Ascii") +
                                    (mode.param.bce ? "Bce" : "");
                         });

}  // namespace
}  // namespace zk

#else

// Keeps the suite visible as skipped in a build without the library, instead of silently absent.
TEST(VtermTest, NeedsLibvterm) { GTEST_SKIP() << "libvterm-dev is not installed"; }

#endif
