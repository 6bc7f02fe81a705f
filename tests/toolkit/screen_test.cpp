// The screen copy: the write family's clipping and changed range, ScrShow's single transfer,
// scrolling, the colour test and setup's cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/toolkit/console_fixture.h"

namespace zk {
namespace {

using test::ConsoleTest;

using ScreenTest = ConsoleTest;

// Reads only the even bytes, since a cell is a character byte followed by an attribute byte. The
// index is linear, so a count that passes column 79 goes on into the next row. Nothing is checked
// against the copy's length, so callers must stay inside it.
std::string CopyText(const std::uint8_t* copy, int row, int col, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>(copy[(row * 80 + col + i) * 2]);
    return text;
}

TEST_F(ScreenTest, OpenGivesAPrivateCopyOfTheScreen) {
    EXPECT_EQ(length, 4000);
    EXPECT_EQ(Screen().length, 4000);
    EXPECT_EQ(Screen().mode.columns, 80);
    EXPECT_EQ(Screen().mode.rows, 25);
    EXPECT_NE(Screen().machineMode, 0);
    // An empty changed range is stored as low equal to the copy's length and high equal to 0. Many
    // tests below compare against this pair to prove that nothing was marked.
    EXPECT_EQ(Screen().low, 4000);
    EXPECT_EQ(Screen().high, 0);
    // The copy starts as the screen shows.
    EXPECT_EQ(CopyChar(0, 0), ' ');
    // Looking at the last cell as well as the first shows that the read reached the end of the
    // screen.
    EXPECT_EQ(CopyAttr(24, 79), 0x07);
}

TEST_F(ScreenTest, OpenReadsWhatTheScreenAlreadyShows) {
    const std::uint8_t cells[] = {'h', 0x1F, 'i', 0x2E};
    ASSERT_EQ(VioWrtCellStr(cells, 4, 7, 3, 0), 0);
    // The fixture has already opened the layer, before these cells were on the screen, so a second
    // open is needed to read them. It also replaces the copy pointer that CopyChar and CopyAttr
    // look through.
    ASSERT_EQ(ScrOpen(&copy, &length, 0), 0);
    EXPECT_EQ(CopyChar(7, 3), 'h');
    EXPECT_EQ(CopyAttr(7, 4), 0x2E);
}

TEST_F(ScreenTest, OpenUsesEveryRowTheModeReports) {
    Open(true, 50);
    // 50 rows of 80 cells at 2 bytes each make 8000. Row 40 starts at byte 6400, so the write
    // below would be cut away entirely if the size of a 25-row screen were assumed.
    EXPECT_EQ(length, 8000);
    const std::uint8_t attr = 0x4E;
    ScrWriteCharsAttr("deep", 4, 40, 0, &attr, 0);
    ScrShow();
    EXPECT_EQ(console->Text(40, 0, 4), "deep");
}

TEST(ScreenOpen, FailsWithoutAConsoleAndWritesStaySafe) {
    ToolkitReset();
    PlatSetConsole(nullptr);
    std::uint8_t* copy = nullptr;
    std::uint16_t length = 0;
    // This return code is the one sign of failure among the open, write, show and scroll calls:
    // the later three still return 0 while they have no copy to work on.
    EXPECT_NE(ScrOpen(&copy, &length, 0), 0);
    // The layer is unusable, but writes and ScrShow must not touch memory.
    EXPECT_EQ(ScrWriteChars("abc", 3, 0, 0, 0), 0);
    EXPECT_EQ(ScrShow(), 0);
    const std::uint8_t blank[2] = {' ', 0x07};
    EXPECT_EQ(ScrScrollUp(0, 0, 24, 79, 0xFFFF, blank, 0), 0);
    EXPECT_NE(ScrIsColour(), 0);  // the failed query's code, taken as colour
}

struct ClipCase {
    const char* what;
    std::uint16_t count, row, col;
    // The expected low and high are byte offsets into the copy, not cells. After a write, high is
    // one past the last byte written; a write that lands nowhere must leave the empty pair 4000
    // and 0.
    std::uint16_t written;  // cells that land in the copy
    std::uint16_t low, high;
};

TEST_F(ScreenTest, WritesAreCutAtTheEndOfTheCopyAndRunOverRowEnds) {
    // In the second row the offset is (24 * 80 + 78) * 2 = 3996, so only 4 of the 10 bytes fit. In
    // the row-end case the write starts at byte 630 and ends at 650, passing the start of row 4 at
    // 640 without a break.
    const ClipCase cases[] = {
        {"fits", 4, 1, 2, 4, (1 * 80 + 2) * 2, (1 * 80 + 2) * 2 + 8},
        {"last two cells", 5, 24, 78, 2, 3996, 4000},
        {"row 25 is past the end", 5, 25, 0, 0, 4000, 0},
        {"column 80 of row 24 is past the end", 1, 24, 80, 0, 4000, 0},
        {"row end continues on the next row", 10, 3, 75, 10, (3 * 80 + 75) * 2,
         (3 * 80 + 75) * 2 + 20},
        {"count 0", 0, 5, 5, 0, 4000, 0},
        {"far past the end never wraps", 3, 1000, 0, 0, 4000, 0},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Reopening gives each case an empty range and a full-size copy, so that low and high come
        // from this one write.
        Open(true);
        // With the blanks cleared to zero, a nonzero character byte can only come from the write
        // under test. The direct memset does not move the changed range.
        std::memset(copy, 0, length);
        const char text[] = "ABCDEFGHIJKLMNOP";
        const std::uint8_t attr = 0x1E;
        EXPECT_EQ(ScrWriteCharsAttr(text, c.count, c.row, c.col, &attr, 0), 0);
        EXPECT_EQ(Screen().low, c.low);
        EXPECT_EQ(Screen().high, c.high);
        int cellsSet = 0;
        // Counts over the whole copy rather than the target area, so a cell written in the wrong
        // place also makes the total differ.
        for (int i = 0; i < 2000; ++i) cellsSet += copy[i * 2] != 0;
        EXPECT_EQ(cellsSet, c.written);
        if (c.written > 0) {
            std::uint32_t offset = (c.row * 80u + c.col) * 2;
            for (int i = 0; i < c.written; ++i) {
                EXPECT_EQ(copy[offset + 2 * i], text[i]);
                EXPECT_EQ(copy[offset + 2 * i + 1], 0x1E);
            }
        }
    }
}

TEST_F(ScreenTest, EachWriteMemberTouchesOnlyItsBytes) {
    const std::uint8_t attr = 0x4F;
    // The steps of this test build on each other: this write sets the attributes that the
    // characters-only write after it must leave in place.
    ScrWriteCharsAttr("xy", 2, 0, 0, &attr, 0);
    ScrWriteChars("ab", 2, 0, 0, 0);  // characters only
    EXPECT_EQ(CopyText(copy, 0, 0, 2), "ab");
    EXPECT_EQ(CopyAttr(0, 1), 0x4F);

    const std::uint8_t attr2 = 0x70;
    // Three cells from column 10 are columns 10 to 12, so column 13 must still have the attribute
    // 0x07 from the opening read.
    ScrFillAttr(&attr2, 3, 1, 10, 0);  // attributes only
    EXPECT_EQ(CopyChar(1, 10), ' ');
    EXPECT_EQ(CopyAttr(1, 12), 0x70);
    EXPECT_EQ(CopyAttr(1, 13), 0x07);

    ScrFillChar("*", 3, 1, 10, 0);  // characters only
    // The text is read from one column before the fill to one column after it, so a fill that is
    // too long or shifted shows up at either side.
    EXPECT_EQ(CopyText(copy, 1, 9, 5), " *** ");
    EXPECT_EQ(CopyAttr(1, 11), 0x70);

    const std::uint8_t cell[2] = {'#', 0x2A};
    // Of the four cells, two take columns 78 and 79 of row 2 and two take columns 0 and 1 of row
    // 3.
    ScrFillCells(cell, 4, 2, 78, 0);  // runs on to row 3
    EXPECT_EQ(CopyChar(2, 79), '#');
    EXPECT_EQ(CopyChar(3, 1), '#');
    EXPECT_EQ(CopyAttr(3, 1), 0x2A);
    EXPECT_EQ(CopyChar(3, 2), ' ');

    // An odd byte count copies a last lone character byte.
    const std::uint8_t cells[] = {'p', 0x5E, 'q', 0x5F, 'r'};
    // The length here counts bytes, unlike the cell counts of the other write calls: 5 bytes are
    // two whole cells and the character of a third.
    ScrWriteCells(cells, 5, 4, 0, 0);
    EXPECT_EQ(CopyText(copy, 4, 0, 3), "pqr");
    EXPECT_EQ(CopyAttr(4, 1), 0x5F);
    EXPECT_EQ(CopyAttr(4, 2), 0x07);
    // The range keeps byte precision: high becomes 640 + 5 = 645, an odd offset inside the third
    // cell. The earlier writes in this test ended lower, so they do not affect it.
    EXPECT_EQ(Screen().high, (4 * 80) * 2 + 5);

    // Cells are cut in bytes at the end of the copy.
    ScrWriteCells(cells, 5, 24, 79, 0);
    // The cell at row 24, column 79 starts at byte 3998, so just 2 of the 5 bytes are copied.
    EXPECT_EQ(CopyChar(24, 79), 'p');
    EXPECT_EQ(CopyAttr(24, 79), 0x5E);
    EXPECT_EQ(Screen().high, 4000);
}

TEST_F(ScreenTest, NothingIsVisibleBeforeScrShow) {
    ScrWriteChars("hidden", 6, 5, 5, 0);
    EXPECT_EQ(console->Text(5, 5, 6), "      ");
    EXPECT_TRUE(console->Transfers().empty());
    ScrShow();
    EXPECT_EQ(console->Text(5, 5, 6), "hidden");
}

TEST_F(ScreenTest, ShowTransfersTheChangedRangeInOneCall) {
    const std::uint8_t attr = 0x1F;
    ScrWriteCharsAttr("top", 3, 2, 5, &attr, 0);
    ScrWriteCharsAttr("down", 4, 20, 10, &attr, 0);
    // Cleared after the writes, so that whatever is recorded from here on comes from ScrShow.
    console->Transfers().clear();
    EXPECT_EQ(ScrShow(), 0);
    ASSERT_EQ(console->Transfers().size(), 1u);
    // The writes leave low at (2 * 80 + 5) * 2 = 330 and high at (20 * 80 + 14) * 2 = 3228.
    // ScrShow adds one cell to the end, which gives 3230 - 330 = 2900 bytes. The unchanged cells
    // between the two texts are sent along with them.
    const Transfer& t = console->Transfers()[0];
    EXPECT_EQ(t.row, 2);
    EXPECT_EQ(t.col, 5);
    // From the first written cell to the cell after the last one.
    EXPECT_EQ(t.length, (20 * 80 + 10 + 4 + 1) * 2 - (2 * 80 + 5) * 2);
    EXPECT_EQ(console->Text(2, 5, 3), "top");
    EXPECT_EQ(console->Text(20, 10, 4), "down");
    EXPECT_EQ(console->Attr(20, 13), 0x1F);
    // The range is empty again: a second ScrShow makes no call.
    EXPECT_EQ(Screen().low, 4000);
    EXPECT_EQ(Screen().high, 0);
    ScrShow();
    EXPECT_EQ(console->Transfers().size(), 1u);
}

TEST_F(ScreenTest, ShowWithNothingChangedMakesNoCall) {
    ScrShow();
    ScrShow();
    EXPECT_TRUE(console->Transfers().empty());
    // A write of nothing (row past the end) changes nothing either.
    ScrWriteChars("x", 1, 30, 0, 0);
    ScrShow();
    EXPECT_TRUE(console->Transfers().empty());
}

TEST_F(ScreenTest, ShowCutsTheTrailingCellAtTheEndOfTheCopy) {
    ScrWriteChars("z", 1, 24, 79, 0);
    // The write marks bytes 3998 to 4000. The extra cell ScrShow normally adds would end at 4002,
    // so the transfer is cut back to 2 bytes.
    ScrShow();
    ASSERT_EQ(console->Transfers().size(), 1u);
    EXPECT_EQ(console->Transfers()[0].row, 24);
    EXPECT_EQ(console->Transfers()[0].col, 79);
    EXPECT_EQ(console->Transfers()[0].length, 2);
}

// The test console records each transfer as the call asked for it, so a transfer that runs
// past the end of the screen shows in the tests.
TEST_F(ScreenTest, TheTestConsoleRecordsTheLengthEachTransferAskedFor) {
    const std::uint8_t cells[] = {'a', 0x1F, 'b', 0x1F, 'c', 0x1F};
    console->Transfers().clear();
    // Two cells fit at the end of the screen; the call asked for three.
    ASSERT_EQ(VioWrtCellStr(cells, 6, 24, 78, 0), 0);
    ASSERT_EQ(console->Transfers().size(), 1u);
    // The recorded length stays at the 6 bytes requested although only 4 fit. Tests of ScrShow
    // depend on this, because a shortened record would hide an overlong request.
    EXPECT_EQ(console->Transfers()[0].length, 6);
    EXPECT_EQ(console->Text(24, 78, 2), "ab");
    // A call that starts past the end is still a call, and writes nothing.
    ASSERT_EQ(VioWrtCellStr(cells, 2, 25, 0, 0), 0);
    ASSERT_EQ(console->Transfers().size(), 2u);
    EXPECT_EQ(console->Transfers()[1].row, 25);
    EXPECT_EQ(console->Transfers()[1].length, 2);
}

TEST_F(ScreenTest, ShowNeverAsksForMoreThanTheCopyHolds) {
    struct Case {
        const char* what;
        std::uint16_t row, col, count;
        // Writing one cell at column 78 asks for 4 bytes, the cell plus the extra one. Writing two
        // cells there also asks for 4, because the extra cell would lie past the end.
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

TEST_F(ScreenTest, MarkChangedShowsDirectWritesIntoTheCopy) {
    // The escape \x1F ends before k because k is no hexadecimal digit, so these are two cells of
    // character and attribute. The length of 4 leaves out the string's closing NUL.
    std::memcpy(copy + (10 * 80 + 4) * 2, "o\x1Fk\x1F", 4);
    // Bytes stored straight into the copy do not move low and high, so without this call ScrShow
    // would find an empty range and transfer nothing.
    ScrMarkChanged(0, length, 0);
    ScrShow();
    ASSERT_EQ(console->Transfers().size(), 1u);
    EXPECT_EQ(console->Transfers()[0].row, 0);
    EXPECT_EQ(console->Transfers()[0].col, 0);
    EXPECT_EQ(console->Transfers()[0].length, 4000);
    EXPECT_EQ(console->Text(10, 4, 2), "ok");
    EXPECT_EQ(console->Attr(10, 5), 0x1F);
}

// ---- scrolling ------------------------------------------------------------------------------

class ScrollTest : public ConsoleTest {
protected:
    // Every cell gets a character from its row and column, so moves are visible.
    void SetUp() override {
        // The base set-up has to run first, since it provides the copy that the loops fill. The
        // loops write directly, so the changed range is still empty when a test begins.
        ConsoleTest::SetUp();
        for (int row = 0; row < 25; ++row) {
            for (int col = 0; col < 80; ++col) {
                copy[(row * 80 + col) * 2] = static_cast<std::uint8_t>('A' + row);
                copy[(row * 80 + col) * 2 + 1] = static_cast<std::uint8_t>(col);
            }
        }
    }
    // Row the cell's character came from (-1 for the fill).
    int From(int row, int col) const {
        std::uint8_t c = CopyChar(row, col);
        // Rows 0 to 24 are marked with the letters A to Y, so the fill character '.' can never be
        // mistaken for a row.
        return c == '.' ? -1 : c - 'A';
    }
    const std::uint8_t fill[2] = {'.', 0x6F};
};

TEST_F(ScrollTest, UpMovesTheRectangleAndFillsItsLastRows) {
    EXPECT_EQ(ScrScrollUp(2, 10, 5, 20, 1, fill, 0), 0);
    for (int row = 2; row <= 4; ++row) {
        EXPECT_EQ(From(row, 10), row + 1);
        EXPECT_EQ(From(row, 20), row + 1);
        EXPECT_EQ(CopyAttr(row, 15), 15);  // attributes move with the characters
    }
    EXPECT_EQ(From(5, 10), -1);
    EXPECT_EQ(From(5, 20), -1);
    EXPECT_EQ(CopyAttr(5, 20), 0x6F);
    // Outside the rectangle nothing moved.
    EXPECT_EQ(From(2, 9), 2);
    EXPECT_EQ(From(2, 21), 2);
    EXPECT_EQ(From(6, 10), 6);
    EXPECT_EQ(From(1, 10), 1);
    EXPECT_EQ(Screen().low, (2 * 80 + 10) * 2);
    // After a scroll, high is the offset where the last changed cell starts, here 840, and not one
    // past its end as after a write. The extra cell that ScrShow sends is what carries this corner
    // to the screen, and the check of row 5, column 20 below depends on it.
    EXPECT_EQ(Screen().high, (5 * 80 + 20) * 2);
    ScrShow();
    ASSERT_EQ(console->Transfers().size(), 1u);
    EXPECT_EQ(console->Char(5, 20), '.');
    // Row 4 now shows what was in row 5, and 'A' + 5 is 'F'.
    EXPECT_EQ(console->Char(4, 20), 'F');
}

TEST_F(ScrollTest, DownIsTheMirrorImage) {
    // With two lines in rows 2 to 6, rows 2 and 3 are filled, and rows 4, 5 and 6 receive the old
    // rows 2, 3 and 4. Row 7 lies outside and keeps its own letter.
    EXPECT_EQ(ScrScrollDown(2, 10, 6, 20, 2, fill, 0), 0);
    EXPECT_EQ(From(2, 10), -1);
    EXPECT_EQ(From(3, 20), -1);
    EXPECT_EQ(From(4, 10), 2);
    EXPECT_EQ(From(5, 15), 3);
    EXPECT_EQ(From(6, 20), 4);
    EXPECT_EQ(From(7, 10), 7);
}

TEST_F(ScrollTest, LinesNotBelowTheHeightFillTheWholeRectangle) {
    for (std::uint16_t lines : {std::uint16_t{0xFFFF}, std::uint16_t{25}, std::uint16_t{4}}) {
        // Called by hand because the previous pass left fill characters in the copy, which would
        // be counted again.
        SetUp();
        EXPECT_EQ(ScrScrollUp(0, 0, 24, 79, lines, fill, 0), 0);
        int filled = 0;
        for (int row = 0; row < 25; ++row) {
            for (int col = 0; col < 80; ++col) filled += From(row, col) == -1;
        }
        // The screen is 25 rows high, so 0xFFFF and 25 both fill all 2000 cells, while 4 is below
        // the height and fills just the bottom 4 rows, 320 cells.
        EXPECT_EQ(filled, lines >= 25 ? 2000 : 4 * 80);
    }
    SetUp();
    EXPECT_EQ(ScrScrollDown(3, 3, 4, 4, 0xFFFF, fill, 0), 0);
    EXPECT_EQ(From(3, 3), -1);
    EXPECT_EQ(From(4, 4), -1);
    EXPECT_EQ(From(4, 5), 4);
}

TEST_F(ScrollTest, BadAndEmptyRequestsChangeNothing) {
    struct Case {
        const char* what;
        // An inverted rectangle gives 1, while a request with no lines or one that starts off the
        // screen gives 0. Zero lines is decided first, so it gives 0 even with an inverted
        // rectangle.
        std::uint16_t top, left, bottom, right, lines;
        Result result;
    } cases[] = {
        {"lines 0", 0, 0, 24, 79, 0, 0},
        {"top below bottom", 5, 0, 4, 79, 1, 1},
        {"left beyond right", 0, 30, 24, 29, 1, 1},
        {"lines 0 wins over a bad rectangle", 5, 0, 4, 79, 0, 0},
        {"top below the last row", 25, 0, 30, 79, 1, 0},
        {"left beyond the last column", 0, 80, 24, 90, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // The length is passed explicitly because the pattern contains zero bytes, the attributes
        // of column 0, at which a plain C string would end.
        std::string before(reinterpret_cast<char*>(copy), length);
        EXPECT_EQ(ScrScrollUp(c.top, c.left, c.bottom, c.right, c.lines, fill, 0), c.result);
        EXPECT_EQ(ScrScrollDown(c.top, c.left, c.bottom, c.right, c.lines, fill, 0), c.result);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(copy), length), before);
        EXPECT_EQ(Screen().low, 4000);
        EXPECT_EQ(Screen().high, 0);
    }
}

TEST_F(ScrollTest, BottomAndRightAreClampedToTheScreen) {
    // Bottom 200 becomes 24 and right 300 becomes 79, which leaves a rectangle of two rows by two
    // columns in the corner.
    EXPECT_EQ(ScrScrollUp(23, 78, 200, 300, 1, fill, 0), 0);
    EXPECT_EQ(From(23, 78), 24);
    EXPECT_EQ(From(23, 79), 24);
    EXPECT_EQ(From(24, 79), -1);
    EXPECT_EQ(From(23, 77), 23);
    // The offset of the last cell's start: (24 * 80 + 79) * 2 = 3998.
    EXPECT_EQ(Screen().high, 3998);
}

// ---- colour test and cursor -----------------------------------------------------------------

TEST_F(ScreenTest, ColourTestFollowsTheModeRecord) {
    EXPECT_EQ(ScrIsColour(), 1);
    console->SetColour(false);
    EXPECT_EQ(ScrIsColour(), 0);
}

// A memory console whose mode record says what a test wants about colour.
class ModeConsole : public MemoryConsole {
public:
    ModeConsole(std::uint8_t type, std::uint8_t colourBits)
        : type_(type), colourBits_(colourBits) {}
    Result GetMode(VideoMode& mode) override {
        // The base class fills in the whole record first, and then only the two fields that matter
        // to the colour test are replaced.
        MemoryConsole::GetMode(mode);
        mode.type = type_;
        mode.colourBits = colourBits_;
        return 0;
    }

private:
    std::uint8_t type_;
    std::uint8_t colourBits_;
};

TEST(ScrIsColour, NeedsAColourModeWithBurstAndNotFourColours) {
    struct Case {
        const char* what;
        // The table varies type by bits: 0x01 marks colour, 0x02 graphics and 0x04 a disabled
        // burst, so 0x05 is a colour mode without burst. The second value counts bits, so 2 stands
        // for 4 colours and 4 for 16.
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
        // The console is a local of the loop body, so it is detached here before it is destroyed
        // at the end of the pass.
        PlatSetConsole(nullptr);
    }
    ToolkitReset();
}

TEST_F(ScreenTest, CursorHideAndShowKeepTheShapeReadAtStart) {
    CursorType shape;
    shape.start = 0;
    shape.end = 13;
    shape.width = 1;
    shape.attr = 0;
    ASSERT_EQ(VioSetCurType(&shape, 0), 0);
    // Has to follow the VioSetCurType call above, because the shape in force at this moment is the
    // one that hide and show use from then on.
    ASSERT_EQ(CursorInit(), 0);
    // A later change of the shape elsewhere does not change what setup restores.
    CursorType other = shape;
    other.start = 5;
    VioSetCurType(&other, 0);

    EXPECT_EQ(CursorHide(), 0);
    EXPECT_EQ(console->Cursor().attr, 0xFFFF);
    // The start line is 0 again and not 5: hiding writes the whole saved shape with attribute
    // 0xFFFF, and so overrides the change made in between.
    EXPECT_EQ(console->Cursor().start, 0);
    EXPECT_EQ(console->Cursor().end, 13);
    EXPECT_EQ(CursorShow(), 0);
    EXPECT_EQ(console->Cursor().attr, 0);
    EXPECT_EQ(console->Cursor().start, 0);
    EXPECT_EQ(console->Cursor().end, 13);
}

TEST(SetupAttrs, ColourAndMonochromeValuesOfEverySlot) {
    // The design's table: slot number, colour value, monochrome value.
    struct SlotCase {
        SetupSlot slot;
        // Kept apart from the enum constant so that reordering the enum fails the test, even
        // though the constants would still compile.
        int number;
        std::uint8_t colour, mono;
    };
    const SlotCase cases[] = {
        {kSlotMainScreen, 0, 0x1F, 0x07}, {kSlotMenuBox, 1, 0x30, 0x70},
        {kSlotMenuEntry, 2, 0x30, 0x70},  {kSlotMenuBar, 3, 0x1B, 0x07},
        {kSlotTitle, 4, 0x1E, 0x07},      {kSlotPage, 5, 0x6F, 0x07},
        {kSlotMapEditor, 6, 0x76, 0x70},  {kSlotEmphasis, 7, 0x6E, 0x0F},
        {kSlotField, 8, 0x7E, 0x70},      {kSlotListRow, 9, 0x6B, 0x0F},
        {kSlotListBar, 10, 0x7B, 0x70},   {kSlotReverse, 11, 0x70, 0x70},
        {kSlotChoiceDone, 12, 0x6F, 0x07}, {kSlotChoiceLabels, 13, 0x6E, 0x0F},
        {kSlotChoiceBar, 14, 0x7E, 0x70},
    };
    ASSERT_EQ(sizeof cases / sizeof cases[0], 15u);
    // Passing false selects the monochrome values, which are checked first so that the reset below
    // has something to change back.
    SetupAttrsInit(false);
    EXPECT_EQ(SetupAttrs.blank, ' ');
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(static_cast<int>(c.slot), c.number);
        EXPECT_EQ(SetupAttrs.slot[c.number], c.mono);
    }
    ToolkitReset();  // back to colour, as the program starts
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(SetupAttrs.slot[c.number], c.colour);
    }
}

}  // namespace
}  // namespace zk
