// Second-reading checks: the memory console records each transfer as the call asked for it,
// so a transfer that runs past the end of the screen shows in the tests.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/toolkit/console_fixture.h"

namespace zk {
namespace {

using ReviewTest = test::ConsoleTest;

TEST_F(ReviewTest, MemoryConsoleRecordsTheLengthEachTransferAskedFor) {
    const std::uint8_t cells[] = {'a', 0x1F, 'b', 0x1F, 'c', 0x1F};
    console->Transfers().clear();
    // Two cells fit at the end of the screen; the call asked for three.
    ASSERT_EQ(VioWrtCellStr(cells, 6, 24, 78, 0), 0);
    ASSERT_EQ(console->Transfers().size(), 1u);
    EXPECT_EQ(console->Transfers()[0].length, 6);
    EXPECT_EQ(console->Text(24, 78, 2), "ab");
    // A call that starts past the end is still a call, and writes nothing.
    ASSERT_EQ(VioWrtCellStr(cells, 2, 25, 0, 0), 0);
    ASSERT_EQ(console->Transfers().size(), 2u);
    EXPECT_EQ(console->Transfers()[1].row, 25);
    EXPECT_EQ(console->Transfers()[1].length, 2);
}

TEST_F(ReviewTest, ShowNeverAsksForMoreThanTheCopyHolds) {
    struct Case {
        const char* what;
        std::uint16_t row, col, count;
        std::uint16_t length;  // bytes the single transfer asks for
    } cases[] = {
        {"last cell", 24, 79, 1, 2},
        {"last two cells", 24, 78, 2, 4},
        {"one cell before the last", 24, 78, 1, 4},
        {"whole last row", 24, 0, 80, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(true);
        console->Transfers().clear();
        const char text[81] = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
        ScrWriteChars(text, c.count, c.row, c.col, 0);
        ScrShow();
        ASSERT_EQ(console->Transfers().size(), 1u);
        EXPECT_EQ(console->Transfers()[0].row, c.row);
        EXPECT_EQ(console->Transfers()[0].col, c.col);
        EXPECT_EQ(console->Transfers()[0].length, c.length);
    }
}

// A memory console whose mode record says what a test wants about colour.
class ModeConsole : public MemoryConsole {
public:
    ModeConsole(std::uint8_t type, std::uint8_t colourBits)
        : type_(type), colourBits_(colourBits) {}
    Result GetMode(VideoMode& mode) override {
        MemoryConsole::GetMode(mode);
        mode.type = type_;
        mode.colourBits = colourBits_;
        return 0;
    }

private:
    std::uint8_t type_;
    std::uint8_t colourBits_;
};

TEST(ReviewColour, ColourNeedsAColourModeWithBurstAndNotFourColours) {
    struct Case {
        const char* what;
        std::uint8_t type, colourBits;
        Result result;
    } cases[] = {
        {"16-colour text", 0x01, 4, 1},
        {"monochrome", 0x00, 1, 0},
        {"colour burst disabled", 0x05, 4, 0},
        {"4-colour mode", 0x01, 2, 0},
        {"graphics bit does not matter", 0x03, 4, 1},
        {"monochrome adapter with 16 colours reported", 0x00, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolkitReset();
        ModeConsole console(c.type, c.colourBits);
        PlatSetConsole(&console);
        EXPECT_EQ(ScrIsColour(), c.result);
        PlatSetConsole(nullptr);
    }
    ToolkitReset();
}

TEST_F(ReviewTest, TitleWiderThanTwiceItsCentreStartsAtColumnZero) {
    // Centre 0 + 6 / 2 = 3; half of the title is 5, so it cannot start 5 left of column 3.
    DrawWindow(0, 0, 3, 5, 0x6F, nullptr, " long title ", 0, nullptr);
    ScrShow();
    EXPECT_EQ(console->Text(0, 0, 12), " long title ");
    // A title that fits is still centred (centre 10 + 20 / 2 = 20, half 2).
    DrawWindow(5, 10, 8, 29, 0x6F, nullptr, "abcd", 0, nullptr);
    ScrShow();
    EXPECT_EQ(console->Text(5, 18, 4), "abcd");
}

}  // namespace
}  // namespace zk
