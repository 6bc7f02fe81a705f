// The screen writer alone: which cells it writes, how it moves and how it sets colours.
#include "platform/screen_writer.h"

#include <cstdio>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "tests/platform/terminal_pty.h"

namespace zk {
namespace {

using test::Cells;

std::string Paint(ScreenWriter& writer, std::size_t first, const std::vector<std::uint8_t>& cells) {
    std::string out;
    writer.Paint(first, cells.data(), cells.size() / 2, out);
    return out;
}

// The pieces of the writer's output: control sequences (CSI ... final), CR and LF, text.
struct Pieces {
    std::vector<std::string> moves;  // CSI sequences ending in H, G, C or D
    std::vector<std::string> sgr;    // CSI sequences ending in m
    int lineFeeds = 0;
    std::string text;
};

Pieces Split(const std::string& out) {
    Pieces pieces;
    for (std::size_t i = 0; i < out.size();) {
        if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < out.size() && !(out[end] >= 0x40 && out[end] <= 0x7E)) ++end;
            std::string sequence = out.substr(i, end + 1 - i);
            (out[end] == 'm' ? pieces.sgr : pieces.moves).push_back(sequence);
            i = end + 1;
        } else if (out[i] == '\r') {
            ++i;
        } else if (out[i] == '\n') {
            ++pieces.lineFeeds;
            ++i;
        } else {
            pieces.text += out[i++];
        }
    }
    return pieces;
}

// The ANSI colour number of each PC colour 0-15 (red and blue swapped).
constexpr int kAnsiOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

TEST(ScreenWriterColours, EveryForegroundAndBackground) {
    for (int pc = 0; pc < 16; ++pc) {
        int ansi = kAnsiOfPc[pc];
        int fgCode = ansi < 8 ? 30 + ansi : 90 + ansi - 8;
        int bgCode = ansi < 8 ? 40 + ansi : 100 + ansi - 8;
        std::uint8_t fgAttr = static_cast<std::uint8_t>(pc);            // on black
        std::uint8_t bgAttr = static_cast<std::uint8_t>(pc << 4 | 0x07);  // light grey on it
        std::string fgExpected =
            fgAttr == 0x07 ? "\x1b[m" : "\x1b[0;" + std::to_string(fgCode) + ";40m";
        std::string bgExpected =
            bgAttr == 0x07 ? "\x1b[m" : "\x1b[0;37;" + std::to_string(bgCode) + "m";
        EXPECT_EQ(SgrFor(LookOf(fgAttr, true)), fgExpected) << "foreground " << pc;
        EXPECT_EQ(SgrFor(LookOf(bgAttr, true)), bgExpected) << "background " << pc;
    }
}

TEST(ScreenWriterColours, NamedAttributes) {
    struct Case {
        std::uint8_t attr;
        bool colour;
        const char* sgr;
    };
    const Case cases[] = {
        {0x07, true, "\x1b[m"},          // the terminal's own colours
        {0x1F, true, "\x1b[0;97;44m"},   // bright white on blue
        {0x4E, true, "\x1b[0;93;41m"},   // yellow on red
        {0x70, true, "\x1b[0;30;47m"},
        {0x0F, true, "\x1b[0;97;40m"},
        {0x9F, true, "\x1b[0;97;104m"},  // bit 7: bright blue background
        {0xF0, true, "\x1b[0;30;107m"},
        {0x00, true, "\x1b[0;30;40m"},
        {0x07, false, "\x1b[m"},         // monochrome: normal
        {0x0F, false, "\x1b[0;1m"},      // bold
        {0x70, false, "\x1b[0;7m"},      // reverse
        {0x1F, false, "\x1b[0;1;7m"},    // a colour attribute: light background, bright text
        {0x87, false, "\x1b[m"},
        {0x01, false, "\x1b[m"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SgrFor(LookOf(c.attr, c.colour)), c.sgr)
            << std::hex << int(c.attr) << (c.colour ? " colour" : " mono");
    }
}

TEST(ScreenWriter, FirstPaintWritesEveryCellEvenBlanks) {
    ScreenWriter writer(25, 80, true, true);
    EXPECT_EQ(Paint(writer, 0, Cells("     ", 0x07)), "\x1b[H\x1b[m     ");
    EXPECT_EQ(Paint(writer, 0, Cells("     ", 0x07)), "");
    std::uint8_t chr = 0;
    std::uint8_t attr = 0;
    EXPECT_TRUE(writer.Shown(4, chr, attr));
    EXPECT_FALSE(writer.Shown(5, chr, attr));
}

// Cells with code points: the UTF-8 of each character, nothing for a wide one's right half
// (the terminal's cursor moves two columns), the stand-ins on an ASCII terminal; a cell that
// loses its code point is written again.
TEST(ScreenWriter, CodePointsAndWideCharacters) {
    const std::vector<std::uint8_t> cells = Cells("a? ?b", 0x07);
    const char32_t codes[] = {0, 0x65E5, kCellWideRest, 0x2014, 0};
    ScreenWriter utf8(25, 80, true, true);
    std::string out;
    utf8.PaintCodes(0, cells.data(), codes, 5, out);
    EXPECT_EQ(out, "\x1b[H\x1b[ma\xe6\x97\xa5\xe2\x80\x94" "b");
    std::uint16_t row = 0;
    std::uint16_t col = 0;
    ASSERT_TRUE(utf8.Cursor(row, col));
    EXPECT_EQ(col, 5);
    EXPECT_EQ(utf8.ShownCode(1), 0x65E5u);
    out.clear();
    utf8.PaintCodes(0, cells.data(), codes, 5, out);
    EXPECT_EQ(out, "");  // shown already
    // The same bytes without code points: the stand-ins replace the characters.
    EXPECT_EQ(Paint(utf8, 0, cells), "\x1b[2G? ?");
    EXPECT_EQ(utf8.ShownCode(1), 0u);

    // Blanks after a wide character are erased from the cell after its right half.
    const std::vector<std::uint8_t> line = Cells("? " + std::string(10, ' ') + "z", 0x07);
    std::vector<char32_t> lineCodes(line.size() / 2, 0);
    lineCodes[0] = 0x65E5;
    lineCodes[1] = kCellWideRest;
    ScreenWriter erase(25, 80, true, true);
    Paint(erase, 160, Cells(std::string(13, 'x'), 0x07));
    out.clear();
    erase.PaintCodes(160, line.data(), lineCodes.data(), lineCodes.size(), out);
    EXPECT_EQ(out.substr(0, 4), "\r\xe6\x97\xa5");  // the character first, then the blanks
    EXPECT_NE(out.find("X"), std::string::npos);
    EXPECT_EQ(erase.ShownCode(161), kCellWideRest);

    ScreenWriter ascii(25, 80, true, false);
    out.clear();
    ascii.PaintCodes(0, cells.data(), codes, 5, out);
    EXPECT_EQ(out, "\x1b[H\x1b[ma? ?b");
}

TEST(ScreenWriter, WritesOnlyCellsThatDiffer) {
    struct Case {
        const char* before;
        const char* after;
        const char* bytes;
    };
    const Case cases[] = {
        {"ABCDEFGHIJ", "ABCDEFGHIJ", ""},
        {"ABCDEFGHIJ", "ABCxEFGHyJ", "\x1b[4Gx\x1b[9Gy"},  // gaps skipped by column moves
        {"ABCDE", "xBy", "\rxBy"},                        // rewriting B is cheaper than a move
        {"ABCDE", "ABCDz", "\x1b[Dz"},
    };
    for (const Case& c : cases) {
        ScreenWriter writer(25, 80, true, true);
        Paint(writer, 160, Cells(c.before, 0x07));  // row 2
        EXPECT_EQ(Paint(writer, 160, Cells(c.after, 0x07)), c.bytes) << c.after;
    }
}

TEST(ScreenWriter, ContiguousCellsNeedOneMoveAndRowsALineFeed) {
    ScreenWriter writer(25, 80, true, true);
    std::string rows(80 * 3, 'x');
    Pieces pieces = Split(Paint(writer, 80 * 4 + 0, Cells(rows, 0x1F)));
    EXPECT_EQ(pieces.moves, std::vector<std::string>{"\x1b[5H"});
    EXPECT_EQ(pieces.lineFeeds, 2);
    EXPECT_EQ(pieces.text, rows);
    // A run that starts inside a row: one move, and the row change is still a line feed
    // only when the next row starts at column 0.
    Pieces again = Split(Paint(writer, 80 * 10 + 70, Cells(std::string(20, 'y'), 0x1F)));
    EXPECT_EQ(again.moves, std::vector<std::string>{"\x1b[11;71H"});
    EXPECT_EQ(again.lineFeeds, 1);
}

TEST(ScreenWriter, ColourChangesOnlyBetweenDifferentLooks) {
    ScreenWriter writer(25, 80, true, true);
    std::vector<std::uint8_t> cells = Cells(std::string(40, 'a'), 0x1F);
    std::vector<std::uint8_t> second = Cells(std::string(40, 'b'), 0x1E);
    cells.insert(cells.end(), second.begin(), second.end());
    Pieces pieces = Split(Paint(writer, 0, cells));
    EXPECT_EQ(pieces.sgr, (std::vector<std::string>{"\x1b[0;97;44m", "\x1b[93m"}));

    // Monochrome: attributes that look alike need no change between them.
    ScreenWriter mono(25, 80, false, true);
    std::vector<std::uint8_t> monoCells;
    for (int attr : {0x07, 0x07, 0x0F, 0x1F, 0x70, 0x07, 0x7F, 0x1F}) {
        monoCells.push_back('m');
        monoCells.push_back(static_cast<std::uint8_t>(attr));
    }
    EXPECT_EQ(Split(Paint(mono, 0, monoCells)).sgr,
              (std::vector<std::string>{"\x1b[m", "\x1b[1m", "\x1b[7m", "\x1b[22m", "\x1b[m",
                                        "\x1b[1;7m"}));
}

TEST(ScreenWriter, AttributeChangesThatLookTheSameWriteNothing) {
    ScreenWriter mono(25, 80, false, true);
    Paint(mono, 0, Cells("abc", 0x70));
    EXPECT_EQ(Paint(mono, 0, Cells("abc", 0x30)), "");  // both reverse
    ScreenWriter ascii(25, 80, true, false);
    std::vector<std::uint8_t> corners = {0xC9, 0x1F, 0x00, 0x1F};
    Paint(ascii, 0, corners);
    std::vector<std::uint8_t> others = {0xBB, 0x1F, ' ', 0x1F};  // '+' and blank again
    EXPECT_EQ(Paint(ascii, 0, others), "");
}

TEST(ScreenWriter, Utf8OfEveryCp437Code) {
    ScreenWriter writer(25, 80, true, true);
    std::vector<std::uint8_t> cells;
    std::string expected;
    for (int chr = 0; chr < 256; ++chr) {
        cells.push_back(static_cast<std::uint8_t>(chr));
        cells.push_back(0x07);
        const Utf8Char& glyph = Cp437Utf8(static_cast<std::uint8_t>(chr));
        expected.append(glyph.bytes, glyph.length);
    }
    std::string out = Paint(writer, 0, cells);
    EXPECT_EQ(Split(out).text, expected);
    EXPECT_EQ(Split(out).moves.size(), 1u);
    EXPECT_EQ(std::string(Cp437Utf8(0x00).bytes, Cp437Utf8(0x00).length), " ");
}

TEST(ScreenWriter, AsciiFallbackOfEveryCp437Code) {
    ScreenWriter writer(25, 80, true, false);
    std::vector<std::uint8_t> cells;
    std::string expected;
    for (int chr = 0; chr < 256; ++chr) {
        cells.push_back(static_cast<std::uint8_t>(chr));
        cells.push_back(0x07);
        expected += Cp437Ascii(static_cast<std::uint8_t>(chr));
    }
    std::string text = Split(Paint(writer, 0, cells)).text;
    EXPECT_EQ(text, expected);
    for (char c : text) EXPECT_TRUE(c >= 0x20 && c <= 0x7E);
}

TEST(ScreenWriter, AfterTheLastColumnOnlyAbsoluteMoves) {
    ScreenWriter writer(25, 80, true, true);
    Paint(writer, 79, Cells("z", 0x07));  // the terminal now waits to wrap
    std::uint16_t row = 0;
    std::uint16_t col = 0;
    ASSERT_TRUE(writer.Cursor(row, col));
    EXPECT_EQ(col, 80);
    EXPECT_EQ(Paint(writer, 5, Cells("q", 0x07)), "\x1b[6Gq");
    // And from the last column of the last row nothing may scroll: an absolute move.
    Paint(writer, 25 * 80 - 1, Cells("e", 0x07));
    EXPECT_EQ(Paint(writer, 24 * 80, Cells("s", 0x07)), "\rs");
}

TEST(ScreenWriter, ForgetMakesEveryCellUnknown) {
    ScreenWriter writer(25, 80, true, true);
    std::vector<std::uint8_t> cells = Cells("hello", 0x1F);
    Paint(writer, 100, cells);
    writer.Forget();
    EXPECT_EQ(Paint(writer, 100, cells), "\x1b[2;21H\x1b[0;97;44mhello");
    writer.ForgetCursor();  // cells stay known; only the cursor and colours are redone
    EXPECT_EQ(Paint(writer, 100, cells), "");
    EXPECT_EQ(Paint(writer, 100, Cells("jello", 0x1F)), "\x1b[2;21H\x1b[0;97;44mj");
}

TEST(ScreenWriter, MoveCursor) {
    ScreenWriter writer(25, 80, true, true);
    std::string out;
    writer.MoveCursor(5, 10, out);
    EXPECT_EQ(out, "\x1b[6;11H");
    out.clear();
    writer.MoveCursor(5, 10, out);
    EXPECT_EQ(out, "");
    writer.MoveCursor(6, 0, out);
    EXPECT_EQ(out, "\r\n");
    out.clear();
    writer.MoveCursor(25, 0, out);  // off the screen: ignored
    writer.MoveCursor(0, 80, out);
    EXPECT_EQ(out, "");
}

TEST(ScreenWriter, PaintPastTheScreenIsCut) {
    ScreenWriter writer(25, 80, true, true);
    EXPECT_EQ(Split(Paint(writer, 25 * 80 - 2, Cells("abcd", 0x07))).text, "ab");
    EXPECT_EQ(Paint(writer, 25 * 80, Cells("abcd", 0x07)), "");
}

// Rows first..first+count-1 of a list: a frame cell at each end, an entry name inside.
std::vector<std::uint8_t> ListRows(int firstEntry, int count) {
    std::vector<std::uint8_t> cells;
    for (int r = 0; r < count; ++r) {
        // Neighbouring entries differ in most cells, as a list's lines do.
        int entry = firstEntry + r;
        std::string row = "\xB3 ENTRY" + std::to_string(entry) + " ";
        row += std::string(40, static_cast<char>('a' + entry % 26));
        row.resize(79, ' ');
        row += "\xB3";
        std::vector<std::uint8_t> line = Cells(row, 0x1F);
        cells.insert(cells.end(), line.begin(), line.end());
    }
    return cells;
}

TEST(ScreenWriterScroll, MovedBandIsScrolledAndOnlyTheNewRowsPainted) {
    struct ScrollCase {
        int shift;  // entries the list moved: positive up (Down key), negative down
        const char* region;
        const char* feeds;
    };
    // Rows 2 to 23 of 25 hold entries 0 to 21; the list moves by one or three entries.
    const ScrollCase cases[] = {
        {1, "\x1b[3;24r", "\n"},
        {3, "\x1b[3;24r", "\n\n\n"},
        {-1, "\x1b[3;24r", "\x1bM"},
        {-2, "\x1b[3;24r", "\x1bM\x1bM"},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.shift);
        ScreenWriter writer(25, 80, true, true);
        Paint(writer, 2 * 80, ListRows(100, 22));
        std::string out = Paint(writer, 2 * 80, ListRows(100 + c.shift, 22));
        std::size_t region = out.find(c.region);
        ASSERT_NE(region, std::string::npos) << out;
        EXPECT_NE(out.find(c.feeds, region), std::string::npos);
        EXPECT_NE(out.find("\x1b[r", region), std::string::npos);
        // Only the rows that came in are written: each holds its entry's name once.
        int shift = c.shift < 0 ? -c.shift : c.shift;
        Pieces pieces = Split(out);
        for (std::size_t at; (at = pieces.text.find("\x1bM")) != std::string::npos;) {
            pieces.text.erase(at, 2);  // reverse index is not text
        }
        EXPECT_LE(pieces.text.size(), static_cast<std::size_t>(shift) * (78 + 2 * 3));
        for (int k = 0; k < shift; ++k) {
            int entry = c.shift > 0 ? 100 + 22 + k : 100 + c.shift + k;
            EXPECT_NE(pieces.text.find("ENTRY" + std::to_string(entry)), std::string::npos) << entry;
        }
        // The shadow moved with the terminal: painting the same rows again writes nothing.
        EXPECT_EQ(Paint(writer, 2 * 80, ListRows(100 + c.shift, 22)), "");
    }
}

bool SetsRegion(const std::string& out) {
    for (const std::string& move : Split(out).moves) {
        if (move.back() == 'r') return true;
    }
    return false;
}

TEST(ScreenWriterScroll, NoScrollWhereItSavesNothing) {
    ScreenWriter writer(25, 80, true, true);
    // Nothing shown yet: there is nothing to move.
    EXPECT_FALSE(SetsRegion(Paint(writer, 2 * 80, ListRows(0, 5))));
    // One cell changed in one row: painted in place.
    std::vector<std::uint8_t> rows = ListRows(0, 5);
    rows[2 * 40] = 'Q';
    std::string out = Paint(writer, 2 * 80, rows);
    EXPECT_FALSE(SetsRegion(out)) << out;
    EXPECT_EQ(Split(out).text, "Q");
}


// A row of text followed by blanks to the end of the row, all in one attribute.
std::vector<std::uint8_t> TextRow(const std::string& text, std::uint8_t attr) {
    std::string row = text;
    row.resize(80, ' ');
    return Cells(row, attr);
}

TEST(ScreenWriterScroll, RowsThatDifferInADigitAreScrolledNotPatched) {
    // Numbered names: each row differs from the one above in a digit or two, so painting the
    // rows in place costs a cursor move for each, more than the scroll and the row that comes
    // in.
    auto rows = [](int from) {
        std::vector<std::uint8_t> cells;
        for (int i = 0; i < 22; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%06d", from + i);
            std::vector<std::uint8_t> row = TextRow(name, 0x1F);
            cells.insert(cells.end(), row.begin(), row.end());
        }
        return cells;
    };
    ScreenWriter writer(25, 80, true, true);
    Paint(writer, 2 * 80, rows(1));
    std::string out = Paint(writer, 2 * 80, rows(2));
    EXPECT_TRUE(SetsRegion(out)) << testing::PrintToString(out);
    EXPECT_LT(out.size(), 22u * 6) << testing::PrintToString(out);
    EXPECT_NE(Split(out).text.find("F000023"), std::string::npos);
    EXPECT_EQ(Paint(writer, 2 * 80, rows(2)), "");
}

TEST(ScreenWriterErase, TrailingBlanksAreErasedWhereTheEraseGivesThem) {
    struct Case {
        bool colour;
        bool utf8;
        bool bce;
        std::uint8_t attr;
        bool erased;
    };
    const Case cases[] = {
        {true, true, true, 0x1F, true},    // bce: the erase takes the colours just set
        {true, true, false, 0x1F, false},  // no bce: the erase would give default colours
        {true, true, false, 0x07, true},   // ... which are these blanks' colours
        {true, true, true, 0x07, true},
        {true, false, true, 0x4E, true},   // ASCII: the same
        {true, false, false, 0x4E, false},
        {false, true, false, 0x07, true},  // monochrome: normal blanks
        {false, true, false, 0x01, true},  // (an attribute that looks normal)
        {false, true, true, 0x70, false},  // an erase never gives reverse cells
        {false, true, true, 0x0F, false},  // nor bold ones
        {false, false, true, 0x1F, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.attr) << (c.colour ? " colour" : " mono")
                                        << (c.utf8 ? " utf8" : " ascii") << (c.bce ? " bce" : ""));
        ScreenWriter writer(25, 80, c.colour, c.utf8, c.bce);
        std::string out = Paint(writer, 3 * 80, TextRow("text", c.attr));
        std::string sgr = SgrFor(LookOf(c.attr, c.colour));
        if (c.erased) {
            EXPECT_EQ(out, "\x1b[4H" + sgr + "text\x1b[K");
        } else {
            EXPECT_EQ(out, "\x1b[4H" + sgr + "text" + std::string(76, ' '));
        }
        // Either way the writer knows the row now: the same row again writes nothing.
        EXPECT_EQ(Paint(writer, 3 * 80, TextRow("text", c.attr)), "");
        std::uint8_t chr = 0;
        std::uint8_t attr = 0;
        ASSERT_TRUE(writer.Shown(3 * 80 + 79, chr, attr));
        EXPECT_EQ(chr, ' ');
        EXPECT_EQ(attr, c.attr);
    }
}

TEST(ScreenWriterErase, OnlyTheLastRunOfOneLookToTheRowEndIsErased) {
    ScreenWriter writer(25, 80, true, true, true);
    // Blanks of another look before the last run are written; so are NUL cells, which show
    // as blanks too and are erased with them.
    std::vector<std::uint8_t> cells = Cells("ab", 0x1F);
    std::vector<std::uint8_t> blue = Cells(std::string(38, ' '), 0x1F);
    std::vector<std::uint8_t> red = Cells(std::string(20, ' '), 0x4E);
    std::vector<std::uint8_t> nuls = Cells(std::string(20, '\0'), 0x4E);
    for (const auto* part : {&blue, &red, &nuls}) cells.insert(cells.end(), part->begin(), part->end());
    std::string out = Paint(writer, 0, cells);
    // The blue blanks are erased by count (CSI 38 X), the red ones to the row's end.
    EXPECT_EQ(out, "\x1b[H\x1b[0;97;44mab\x1b[38X\x1b[41G\x1b[93;41m\x1b[K");
    EXPECT_EQ(Paint(writer, 0, cells), "");

    // A paint that stops short of the row's end never erases to it: the cells past it are
    // not its. Its own blanks are erased by count, which ends with them.
    ScreenWriter part(25, 80, true, true, true);
    std::vector<std::uint8_t> short_ = Cells("xy" + std::string(70, ' '), 0x1F);
    EXPECT_EQ(Paint(part, 5 * 80, short_), "\x1b[6H\x1b[0;97;44mxy\x1b[70X");
    // A blank at the row's end that is not a blank glyph (the character 0xFF is a no-break
    // space) is written; the blanks before it are erased by count, and the cursor moved past.
    ScreenWriter nbsp(25, 80, true, true, true);
    std::vector<std::uint8_t> row = TextRow("xy", 0x1F);
    row[2 * 79] = 0xFF;
    EXPECT_EQ(Split(Paint(nbsp, 0, row)).moves,
              (std::vector<std::string>{"\x1b[H", "\x1b[77X", "\x1b[80G"}));
}

TEST(ScreenWriterErase, BlanksInsideARowAreErasedByCountWhereThatIsShorter) {
    // A light-bar row: text, blanks, and a frame cell at the end that an erase to the row's
    // end would wipe. Five blanks between words are written; the long run before the frame is
    // erased by count, and the cursor moved past it.
    std::vector<std::uint8_t> row = TextRow("ab     cd", 0x71);
    row[2 * 79] = '|';
    ScreenWriter writer(25, 80, true, true, true);
    std::string out = Paint(writer, 0, row);
    EXPECT_EQ(Split(out).moves, (std::vector<std::string>{"\x1b[H", "\x1b[70X", "\x1b[80G"}));
    EXPECT_NE(out.find("ab     cd"), std::string::npos);
    EXPECT_EQ(Paint(writer, 0, row), "");
    // Without back-colour erase a coloured blank is not what an erase gives: written.
    ScreenWriter plain(25, 80, true, true, false);
    EXPECT_EQ(Split(Paint(plain, 0, row)).moves, std::vector<std::string>{"\x1b[H"});
}

TEST(ScreenWriterErase, ChosenOnlyWhenCheaperThanTheCellsThatDiffer) {
    ScreenWriter writer(25, 80, true, true, true);
    Paint(writer, 80, TextRow("abcdefghij", 0x1F));
    // Three cells became blanks: writing them costs what the erase costs.
    EXPECT_EQ(Paint(writer, 80, TextRow("abcdefg", 0x1F)), "\x1b[8G   ");
    // Four more: the erase.
    EXPECT_EQ(Paint(writer, 80, TextRow("abc", 0x1F)), "\x1b[4G\x1b[K");
    // Two runs apart cost a move between them as well.
    Paint(writer, 80, TextRow("abc   gh", 0x1F));
    std::vector<std::uint8_t> row = TextRow("abc   gh", 0x1F);
    row[2 * 78] = 'q';
    Paint(writer, 80, row);
    EXPECT_EQ(Paint(writer, 80, TextRow("abc", 0x1F)), "\x1b[7G\x1b[K");
}

TEST(ScreenWriterErase, NotWhereTheTerminalIsWiderThanTheScreen) {
    // The erase would reach columns of the terminal that the screen does not own.
    ScreenWriter writer(25, 80, true, true, true);
    writer.SetTerminalSize(25, 100);
    // Erasing by count reaches only the cells it names.
    EXPECT_EQ(Paint(writer, 0, TextRow("wide", 0x07)), "\x1b[H\x1b[mwide\x1b[76X");
    writer.SetTerminalSize(25, 80);
    EXPECT_EQ(Paint(writer, 80, TextRow("fits", 0x07)), "\r\nfits\x1b[K");
}

// The screen of a text viewer: line first + r on row r, each its own length.
std::vector<std::uint8_t> TextScreen(int first, std::uint8_t attr, int rows = 25) {
    std::vector<std::uint8_t> cells;
    for (int r = 0; r < rows; ++r) {
        int line = first + r;
        std::string text = "line " + std::to_string(line) + " " +
                           std::string(static_cast<std::size_t>(10 + line * 7 % 50), static_cast<char>('a' + line % 26));
        std::vector<std::uint8_t> row = TextRow(text, attr);
        cells.insert(cells.end(), row.begin(), row.end());
    }
    return cells;
}

std::string LineText(int line) {
    return "line " + std::to_string(line) + " " +
           std::string(static_cast<std::size_t>(10 + line * 7 % 50), static_cast<char>('a' + line % 26));
}

TEST(ScreenWriterScroll, WholeScreenScrollsWithALineFeedOrReverseIndex) {
    // One line up: a line feed at the bottom row, then the new line; one line down: reverse
    // index at the top row. No scrolling region, no colour change. The row that came in is
    // blank in the current colours where the terminal erases with them (bce) or where they
    // are the default ones: then only its text is written; else the whole row.
    struct Case {
        bool bce;
        std::uint8_t attr;
        bool blankKnown;
    };
    for (const Case& c : {Case{true, 0x1F, true}, Case{false, 0x07, true}, Case{false, 0x1F, false}}) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.attr) << (c.bce ? " bce" : ""));
        auto row = [&c](int line) {
            std::string text = LineText(line);
            return c.blankKnown ? text : text + std::string(80 - text.size(), ' ');
        };
        ScreenWriter writer(25, 80, true, true, c.bce);
        Paint(writer, 0, TextScreen(10, c.attr));
        EXPECT_EQ(Paint(writer, 0, TextScreen(11, c.attr)), "\r\n" + row(35));
        EXPECT_EQ(Paint(writer, 0, TextScreen(11, c.attr)), "");
        EXPECT_EQ(Paint(writer, 0, TextScreen(10, c.attr)), "\x1b[H\x1bM" + row(10));
        // Three lines up: three line feeds, the three rows that came in.
        std::string out = Paint(writer, 0, TextScreen(13, c.attr));
        EXPECT_FALSE(SetsRegion(out)) << out;
        EXPECT_EQ(out.rfind("\x1b[25H\n\n\n", 0), 0u) << out;
        EXPECT_EQ(Split(out).text, row(35) + row(36) + row(37));
        EXPECT_EQ(Paint(writer, 0, TextScreen(13, c.attr)), "");
    }
}

TEST(ScreenWriterScroll, RegionWhereTheBandIsNotTheWholeTerminal) {
    struct Case {
        std::uint16_t terminalRows;
        int bandRows;  // rows 0 .. bandRows-1 move; the rest stay
        const char* region;
    };
    const Case cases[] = {
        {30, 25, "\x1b[1;25r"},  // a terminal taller than the screen: a line feed at row 25
                                 // would not scroll
        {25, 24, "\x1b[1;24r"},  // the bottom row stays (a status line)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        ScreenWriter writer(25, 80, true, true, true);
        writer.SetTerminalSize(c.terminalRows, 80);
        std::vector<std::uint8_t> before = TextScreen(10, 0x1F, c.bandRows);
        std::vector<std::uint8_t> after = TextScreen(11, 0x1F, c.bandRows);
        std::vector<std::uint8_t> status = TextRow("status", 0x70);
        for (int r = c.bandRows; r < 25; ++r) {
            before.insert(before.end(), status.begin(), status.end());
            after.insert(after.end(), status.begin(), status.end());
        }
        Paint(writer, 0, before);
        std::string out = Paint(writer, 0, after);
        EXPECT_EQ(out.find(c.region), 0u) << out;
        EXPECT_EQ(Split(out).text, LineText(10 + c.bandRows));
        EXPECT_EQ(Paint(writer, 0, after), "");
    }
}

TEST(ScreenWriter, RowsWrittenAreCountedPerTransfer) {
    ScreenWriter writer(25, 80, true, true, true);
    EXPECT_EQ(writer.TakeRowsWritten(), 0u);
    Paint(writer, 0, TextScreen(0, 0x1F));
    EXPECT_EQ(writer.TakeRowsWritten(), 25u);
    EXPECT_EQ(writer.TakeRowsWritten(), 0u);
    Paint(writer, 0, TextScreen(0, 0x1F));  // nothing changed
    EXPECT_EQ(writer.TakeRowsWritten(), 0u);
    Paint(writer, 0, TextScreen(1, 0x1F));  // a scroll and the row that came in
    EXPECT_EQ(writer.TakeRowsWritten(), 1u);
    Paint(writer, 79, Cells("xy", 0x1F));  // the end of row 0 and the start of row 1
    EXPECT_EQ(writer.TakeRowsWritten(), 2u);
    Paint(writer, 2 * 80, TextRow("x", 0x1F));  // an erase writes its row
    EXPECT_EQ(writer.TakeRowsWritten(), 1u);
}

}  // namespace
}  // namespace zk
