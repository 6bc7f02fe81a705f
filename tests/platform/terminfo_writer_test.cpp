// Terminals whose cursor addressing is not ESC [: the terminal console draws on them with
// their terminfo entry's own strings. The same screens are drawn for xterm into libvterm and
// for each family into its small model; the two pictures must agree cell by cell, and the
// model must never meet a sequence its family does not know. Their keys come in by the
// entry's own key strings.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/screen_writer_terminfo.h"
#include "platform/terminal_console.h"
#include "tests/platform/terminal_models.h"
#include "tests/platform/terminal_pty.h"
#include "toolkit/toolkit.h"

#ifdef ZK_HAVE_VTERM
#include <vterm.h>
#endif

namespace zk {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

// The settings of a terminal type from the system's database, as a program gets them.
TerminalSettings SettingsOf(const char* term) {
    TerminalSettings settings;
    settings.term = term;
    settings.utf8 = true;
    EXPECT_TRUE(ReadTerminfo(term, settings)) << term;
    settings.probeKeyboard = settings.ansi;
    return settings;
}

struct FamilyCase {
    const char* term;
    test::Family family;
    bool attributes;  // the entry has sgr0 and highlights
};

void PrintTo(const FamilyCase& c, std::ostream* out) { *out << c.term; }

TEST(TerminfoEntries, TheThreeFamiliesAreDrawnByTheirOwnStrings) {
    for (const char* term : {"vt52", "adm3a", "hp2382a"}) {
        TerminalSettings settings = SettingsOf(term);
        EXPECT_FALSE(settings.ansi) << term;
        EXPECT_EQ(settings.refusal, "") << term;
        EXPECT_FALSE(settings.colour) << term;
        EXPECT_FALSE(settings.probeKeyboard) << term;
    }
    EXPECT_EQ(TerminfoPut(SettingsOf("vt52").strings.cup, 3, 7), "\x1bY#'");
    EXPECT_EQ(TerminfoPut(SettingsOf("adm3a").strings.cup, 24, 79), "\x1b=8o");
    EXPECT_EQ(TerminfoPut(SettingsOf("hp2382a").strings.cup, 24, 79).substr(0, 10), "\x1b&a24y79C");
    // Strings without parameters go through tparm too: this entry keeps the attributes set
    // in its variables.
    TerminalSettings ctrm = SettingsOf("ctrm");
    EXPECT_EQ(TerminfoPut(ctrm.strings.sgr0), "\x1b&d@");
    EXPECT_EQ(TerminfoPut(ctrm.strings.bold), "\x1b&dH");
}

// Bold and reverse together through the entry's sgr, which sets all attributes at once
// (on the hp each attribute string replaces the one before); without sgr, sgr0 and then
// each attribute's own string.
TEST(TerminfoEntries, AttributesTogetherThroughSgr) {
    TerminalSettings hp = SettingsOf("hp2382a");
    ASSERT_FALSE(hp.strings.sgr.empty());
    TerminfoWriter writer(25, 80, false, false, hp.strings);
    std::vector<std::uint8_t> cells = test::Cells("ab", 0x7F);  // bold (bright) and reverse
    cells.push_back('c');
    cells.push_back(0x07);
    std::string out;
    writer.Paint(0, cells.data(), 3, out);
    const std::string both = TerminfoAttributes(hp.strings.sgr, true, true);
    EXPECT_EQ(both, "\x1b&dF");  // inverse and underline: the hp shows bold as both
    EXPECT_EQ(out, TerminfoPut(hp.strings.cup, 0, 0) + both + "ab" + TerminfoPut(hp.strings.sgr0) + "c");
    TerminfoStrings plain = hp.strings;
    plain.sgr.clear();
    TerminfoWriter without(25, 80, false, false, plain);
    out.clear();
    without.Paint(0, cells.data(), 1, out);
    EXPECT_EQ(out, TerminfoPut(hp.strings.cup, 0, 0) + "\x1b&d@\x1b&dF\x1b&dBa");
}

// Keys by the entry's own strings, on the console itself.
TEST(TerminfoEntries, KeysComeInByTheEntrysOwnStrings) {
    struct Case {
        const char* term;
        const char* bytes;
        std::uint8_t scan;
        std::uint8_t chr;
    };
    const Case cases[] = {
        {"vt52", "\x1b" "A", 0x48, 0xE0},  // Up
        {"vt52", "\x1b" "B", 0x50, 0xE0},  // Down
        {"vt52", "\x1bP", 0x3B, 0x00},     // F1
        {"vt52", "\b", 0x0E, 0x08},        // kbs before the cursor left it does not share
        {"adm3a", "\x0b", 0x48, 0xE0},     // ^K is Up
        {"adm3a", "\n", 0x50, 0xE0},       // ^J is Down
        {"adm3a", "\x0c", 0x4D, 0xE0},     // ^L is Right
        {"adm3a", "\b", 0x4B, 0xE0},       // ^H is the cursor left: the entry has no kbs
        {"hp2382a", "\x1bp", 0x3B, 0x00},  // F1
        {"hp2382a", "\x1bh", 0x47, 0xE0},  // Home
        {"xterm-256color", "\x1b[A", 0x48, 0xE0},
        {"xterm-256color", "\x7f", 0x0E, 0x08},
    };
    for (const Case& c : cases) {
        test::Pty pty;
        TerminalSettings settings = SettingsOf(c.term);
        settings.probeKeyboard = false;
        TerminalConsole console(pty.Slave(), pty.Slave(), -1, settings);
        ASSERT_EQ(console.Open(), 0) << c.term;
        pty.Send(c.bytes);
        ASSERT_TRUE(pty.WaitForInput(std::string(c.bytes).size()));
        KeyRecord key;
        ASSERT_EQ(console.CharIn(key, 0), 0);
        EXPECT_EQ(key.scan, c.scan) << c.term << " " << c.bytes;
        EXPECT_EQ(key.chr, c.chr) << c.term << " " << c.bytes;
        console.Close();
    }
}

// The terminal's modes come from the entry too: keypad, and the restore at the end.
TEST(TerminfoEntries, ModesAndRestoreAreTheEntrysStrings) {
    test::Pty pty;
    TerminalConsole console(pty.Slave(), pty.Slave(), -1, SettingsOf("vt52"));
    ASSERT_EQ(console.Open(), 0);
    EXPECT_EQ(pty.ReadQuiet(20), "\x1b=");  // smkx: no probe, no ESC [
    std::vector<std::uint8_t> cells = test::Cells("ab", 0x07);
    ASSERT_EQ(console.WriteCellStr(cells.data(), 4, 2, 3), 0);
    ASSERT_EQ(console.SetCurPos(4, 5), 0);
    std::string drawn = pty.ReadQuiet(20);
    EXPECT_EQ(drawn, "\x1bY\"#ab\x1bY$%");
    console.Close();
    EXPECT_EQ(pty.ReadQuiet(20), "\x1b>\x1bY$%\r\n");  // rmkx, the cursor, a line end
}

#ifdef ZK_HAVE_VTERM

// Passes every service to two consoles: the one the toolkit reads back from first.
class TeeConsole : public Console {
public:
    TeeConsole(Console& a, Console& b) : a_(a), b_(b) {}
    Result Open() override { b_.Open(); return a_.Open(); }
    void Close() override { a_.Close(); b_.Close(); }
    Result GetMode(VideoMode& mode) override { VideoMode other; b_.GetMode(other); return a_.GetMode(mode); }
    Result WriteCellStr(const std::uint8_t* cells, std::uint16_t len, std::uint16_t row,
                        std::uint16_t col) override {
        b_.WriteCellStr(cells, len, row, col);
        return a_.WriteCellStr(cells, len, row, col);
    }
    Result ReadCellStr(std::uint8_t* cells, std::uint16_t& len, std::uint16_t row,
                       std::uint16_t col) override {
        return a_.ReadCellStr(cells, len, row, col);
    }
    Result SetCurPos(std::uint16_t row, std::uint16_t col) override {
        b_.SetCurPos(row, col);
        return a_.SetCurPos(row, col);
    }
    Result GetCurPos(std::uint16_t& row, std::uint16_t& col) override { return a_.GetCurPos(row, col); }
    Result GetCurType(CursorType& type) override { return a_.GetCurType(type); }
    Result SetCurType(const CursorType& type) override {
        b_.SetCurType(type);
        return a_.SetCurType(type);
    }
    Result CharIn(KeyRecord& key, std::uint16_t wait) override { return a_.CharIn(key, wait); }
    Result Peek(KeyRecord& key) override { return a_.Peek(key); }
    Result FlushKeys() override { return a_.FlushKeys(); }
    void Bell() override {}

private:
    Console& a_;
    Console& b_;
};

class FamilyTest : public ::testing::TestWithParam<FamilyCase> {
protected:
    void SetUp() override {
        ToolkitReset();
        vterm_ = vterm_new(kRows, kColumns);
        vterm_set_utf8(vterm_, 1);
        screen_ = vterm_obtain_screen(vterm_);
        vterm_screen_reset(screen_, 1);
        // The xterm side first: the family's settings leave libtinfo set up for the family.
        TerminalSettings xterm;
        xterm.term = "xterm-256color";
        xterm.colour = false;
        xterm.probeKeyboard = false;
        xterm.backColourErase = true;
        oracle_.emplace(oraclePty_.Slave(), oraclePty_.Slave(), -1, xterm);
        settings_ = SettingsOf(GetParam().term);
        settings_.probeKeyboard = false;
        family_.emplace(familyPty_.Slave(), familyPty_.Slave(), -1, settings_);
        model_.emplace(GetParam().family, kRows, kColumns, settings_.strings.autoMargins);
        tee_.emplace(*family_, *oracle_);
        PlatSetConsole(&*tee_);
    }
    void TearDown() override {
        PlatSetConsole(nullptr);
        ToolkitReset();
        tee_.reset();
        family_.reset();
        oracle_.reset();
        vterm_free(vterm_);
    }

    // Everything both consoles wrote, into the oracle and the model.
    void Pump() {
        std::uint64_t written = oracle_->BytesWritten();
        std::string bytes = oraclePty_.ReadCount(static_cast<std::size_t>(written - oracleFed_));
        ASSERT_EQ(bytes.size(), written - oracleFed_);
        oracleFed_ = written;
        vterm_input_write(vterm_, bytes.data(), bytes.size());
        written = family_->BytesWritten();
        bytes = familyPty_.ReadCount(static_cast<std::size_t>(written - familyFed_));
        ASSERT_EQ(bytes.size(), written - familyFed_);
        familyFed_ = written;
        ASSERT_EQ(bytes.find("\x1b["), std::string::npos) << "an ESC [ form went to " << GetParam().term;
        ASSERT_TRUE(model_->Feed(bytes)) << model_->Error();
    }

    void Check(const std::string& where) {
        // A terminal that wraps at once keeps its bottom right cell unwritten.
        const bool lastCellSkipped = settings_.strings.autoMargins && !settings_.strings.eatNewline;
        for (int i = 0; i < kRows * kColumns; ++i) {
            int row = i / kColumns;
            int col = i % kColumns;
            if (lastCellSkipped && row == kRows - 1 && col == kColumns - 1) continue;
            VTermScreenCell cell;
            vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
            char32_t shown = cell.chars[0] == 0 ? U' ' : cell.chars[0];
            ASSERT_EQ(static_cast<std::uint32_t>(model_->At(row, col)), static_cast<std::uint32_t>(shown))
                << where << " row " << row << " col " << col;
            if (GetParam().attributes) {
                ASSERT_EQ(model_->Marked(row, col), cell.attrs.bold || cell.attrs.reverse)
                    << where << " row " << row << " col " << col;
            }
        }
        CursorType type;
        family_->GetCurType(type);
        if (placed_ && type.attr != 0xFFFF) {
            VTermPos pos;
            vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
            ASSERT_EQ(model_->Row(), pos.row) << where;
            ASSERT_EQ(model_->Col(), pos.col) << where;
        }
    }

    test::Pty oraclePty_;
    test::Pty familyPty_;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    TerminalSettings settings_;
    std::optional<TerminalConsole> oracle_;
    std::optional<TerminalConsole> family_;
    std::optional<TeeConsole> tee_;
    std::optional<test::FamilyScreen> model_;
    std::uint64_t oracleFed_ = 0;
    std::uint64_t familyFed_ = 0;
    bool placed_ = false;
};

TEST_P(FamilyTest, RandomScreensAgreeWithTheOracle) {
    std::uint8_t* copy = nullptr;
    std::uint16_t length = 0;
    ASSERT_EQ(ScrOpen(&copy, &length, 0), 0);
    std::mt19937 random(4242u);
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const std::uint8_t palette[] = {0x07, 0x1F, 0x70, 0x0F, 0x30, 0x7E, 0x4E, 0x9F};
    // A first full screen, as every program starts.
    std::uint8_t blank[2] = {' ', 0x07};
    ScrScrollUp(0, 0, 24, 79, 0xFFFF, blank, 0);
    ScrShow();
    Pump();
    Check("cleared");
    for (int step = 0; step < 300; ++step) {
        auto row = static_cast<std::uint16_t>(pick(0, kRows - 1));
        auto col = static_cast<std::uint16_t>(pick(0, kColumns - 1));
        auto count = static_cast<std::uint16_t>(pick(1, pick(0, 4) == 0 ? 300 : 60));
        std::uint8_t attr = palette[pick(0, static_cast<int>(sizeof palette) - 1)];
        std::string text;
        for (int i = 0; i < count; ++i) {
            // Box characters among the letters: the UTF-8 glyphs.
            text += static_cast<char>(pick(0, 5) == 0 ? 0xC4 + pick(0, 10) : pick('a', 'z'));
        }
        std::uint8_t cell[2] = {static_cast<std::uint8_t>(pick('A', 'Z')), attr};
        switch (pick(0, 7)) {
            case 0:
            case 1:
                ScrWriteCharsAttr(text.data(), count, row, col, &attr, 0);
                break;
            case 2:
                ScrFillCells(cell, count, row, col, 0);
                break;
            case 3: {
                auto top = static_cast<std::uint16_t>(pick(0, kRows - 1));
                auto bottom = static_cast<std::uint16_t>(pick(top, kRows - 1));
                auto lines = static_cast<std::uint16_t>(pick(1, 3));
                if (pick(0, 1) == 0) {
                    ScrScrollUp(top, 0, bottom, 79, lines, cell, 0);
                } else {
                    ScrScrollDown(top, 0, bottom, 79, lines, cell, 0);
                }
                break;
            }
            case 4:
                VioSetCurPos(static_cast<std::uint16_t>(pick(0, kRows - 1)), col, 0);
                placed_ = true;
                Pump();
                break;
            default:
                ScrShow();
                Pump();
                if (HasFatalFailure()) return;
                Check("step " + std::to_string(step));
                if (HasFatalFailure()) return;
                break;
        }
    }
    ScrShow();
    Pump();
    Check("the end");
}

// A resize: the notice while too small, then the screen exactly again.
TEST_P(FamilyTest, ResizeShowsTheNoticeThenTheScreenAgain) {
    std::uint8_t* copy = nullptr;
    std::uint16_t length = 0;
    ASSERT_EQ(ScrOpen(&copy, &length, 0), 0);
    std::uint8_t attr = 0x70;
    for (std::uint16_t row = 0; row < kRows; ++row) {
        std::string text = "row " + std::to_string(row) + " of the screen";
        ScrWriteCharsAttr(text.data(), static_cast<std::uint16_t>(text.size()), row, 2, &attr, 0);
    }
    ScrShow();
    Pump();
    Check("drawn");
    familyPty_.Resize(20, 60);
    oraclePty_.Resize(20, 60);
    raise(SIGWINCH);
    ScrWriteCharsAttr("*", 1, 0, 0, &attr, 0);  // a transfer: it finds the new size
    ScrShow();
    std::uint64_t written = family_->BytesWritten();
    std::string notice = familyPty_.ReadCount(static_cast<std::size_t>(written - familyFed_));
    familyFed_ = written;
    EXPECT_NE(notice.find(TerminfoPut(settings_.strings.cup, 10, 8) +
                          "terminal too small: 80x25 needed, 60x20 now"),
              std::string::npos)
        << notice;
    EXPECT_EQ(notice.find("\x1b["), std::string::npos);
    familyPty_.Resize(25, 80);
    oraclePty_.Resize(25, 80);
    raise(SIGWINCH);
    ScrWriteCharsAttr("+", 1, 0, 1, &attr, 0);
    ScrShow();
    // The oracle saw neither size change's bytes: it is fed only what the family's terminal
    // shows after the clear, and both must show the screen.
    std::string all = oraclePty_.ReadCount(static_cast<std::size_t>(oracle_->BytesWritten() - oracleFed_));
    oracleFed_ = oracle_->BytesWritten();
    vterm_input_write(vterm_, all.data(), all.size());
    written = family_->BytesWritten();
    std::string repaint = familyPty_.ReadCount(static_cast<std::size_t>(written - familyFed_));
    familyFed_ = written;
    ASSERT_TRUE(model_->Feed(notice));  // what the terminal showed before
    ASSERT_TRUE(model_->Feed(repaint)) << model_->Error();
    Check("repainted");
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyTest,
                         ::testing::Values(FamilyCase{"vt52", test::Family::kVt52, false},
                                           FamilyCase{"adm3a", test::Family::kAdm3a, false},
                                           FamilyCase{"hp2382a", test::Family::kHp, true}),
                         [](const ::testing::TestParamInfo<FamilyCase>& c) {
                             return std::string(c.param.term);
                         });

#endif

}  // namespace
}  // namespace zk
