// The window colours: the COLORS= line read and written, the colour steps of the preview, and
// the page with its list, its preview and what each ending key stores.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "setup/colours.h"
#include "setup/setup.h"
#include "tests/setup/lists_fixture.h"
#include "toolkit/toolkit.h"

namespace zk::test {
namespace {

constexpr const char* kBuiltInLine = "COLORS=6F,1F,3F,5F,7F,1E,3E,5E,7E,1A,4A,5A,0A,1B,4B,30,71,";

class ColoursTest : public ListPagesTest {
protected:
    void SetUp() override {
        ListPagesTest::SetUp();
        LoadEnv("RES=C:\\ZK\r\n");
    }
    std::array<std::uint8_t, kWindowColourCount> Table() const { return zk::Setup().windowColours; }
};

TEST_F(ColoursTest, FromLineFillsOnlyTheFieldsItHolds) {
    struct Case {
        const char* line;
        std::vector<std::pair<int, std::uint8_t>> changed;  // index, value; others built-in
    } cases[] = {
        {"", {}},                                        // no line: the table stays
        {"COLORS=", {}},
        {"COLORS=1f,,3F,", {{0, 0x1F}, {2, 0x3F}}},      // empty field: unchanged
        {"colors=ab,cd,", {{0, 0xAB}, {1, 0xCD}}},       // key and digits in lower case
        {"COLORS=zz,1G,", {{0, 0x00}, {1, 0x00}}},       // not hex: 0
        {"COLORS=A", {{0, 0x0A}}},                       // a lone last digit
        {"COLORS=0102", {{0, 0x02}}},                    // no comma: the same field again
        {"COLORS=01,02,03,04,05,06,07,08,09,0A,0B,0C,0D,0E,0F,10,11,12,13,14,",
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10},
          {10, 11}, {11, 12}, {12, 13}, {13, 14}, {14, 15}, {15, 16}, {16, 17}}},
        {"COLORS=,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,FF", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(SettingsSetLine(kFixedColors, c.line), 0);
        std::array<std::uint8_t, kWindowColourCount> table = kBuiltInWindowColours;
        ColoursFromLine(table.data());
        std::array<std::uint8_t, kWindowColourCount> expected = kBuiltInWindowColours;
        for (auto [index, value] : c.changed) expected[static_cast<std::size_t>(index)] = value;
        EXPECT_EQ(table, expected);
    }
}

TEST_F(ColoursTest, ToLineWritesSeventeenUpperCaseFields) {
    std::array<std::uint8_t, kWindowColourCount> table = kBuiltInWindowColours;
    ColoursToLine(table.data());
    EXPECT_EQ(Line(kFixedColors), kBuiltInLine);
    table[0] = 0x0a;
    table[16] = 0xF1;
    ColoursToLine(table.data());
    EXPECT_EQ(Line(kFixedColors),
              "COLORS=0A,1F,3F,5F,7F,1E,3E,5E,7E,1A,4A,5A,0A,1B,4B,30,F1,");
}

TEST_F(ColoursTest, StepWrapsAndSkipsInvisiblePairs) {
    struct Case {
        std::uint8_t from;
        KeyCode key;
        std::uint8_t to;
    } cases[] = {
        {0x12, kKeyUp, 0x10},    // 0x11 blue on blue is skipped
        {0x10, kKeyUp, 0x1F},    // foreground 0 wraps to 15
        {0x1F, kKeyDown, 0x10},  // 15 wraps to 0
        {0x10, kKeyDown, 0x12},  // 0x11 skipped going down too
        {0x1F, kKeyLeft, 0x0F},
        {0x0F, kKeyLeft, 0x7F},  // background below 0 becomes 7
        {0x7F, kKeyRight, 0x0F}, // above 7 becomes 0
        {0x0F, kKeyDown, 0x01},  // 0x00 skipped
        {0x67, kKeyRight, 0x07}, // 0x77 skipped
        {0x21, kKeyLeft, 0x01},  // 0x11 skipped: the background steps on
        {0x11, kKeyLeft, 0x01},  // an invisible pair read from the file steps out of it
        {0x9F, kKeyRight, 0x0F}, // a blink bit is cleared by Right
        {0x99, kKeyUp, 0x98},    // a blinking pair never counts as invisible
        {0x98, kKeyDown, 0x99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.from) << " key " << c.key);
        std::uint8_t attribute = c.from;
        Press({c.key});
        EXPECT_EQ(ColourStep(&attribute), 0);
        EXPECT_EQ(attribute, c.to);
    }
    std::uint8_t attribute = 0x1F;
    for (KeyCode other : {kKeyEnter, kKeyEsc, kKeyPgDn, kKeyHome}) {
        Press({other});
        EXPECT_EQ(ColourStep(&attribute), other);
        EXPECT_EQ(attribute, 0x1F);
    }
}

TEST_F(ColoursTest, PgDnWithoutALineWritesTheBuiltInColours) {
    Press({kKeyPgDn});
    EXPECT_EQ(PageWindowColours(), kKeyPgDn);
    EXPECT_EQ(Line(kFixedColors), kBuiltInLine);
    SettingsSetLine(kFixedColors, "");
    Press({kKeyPgUp});
    EXPECT_EQ(PageWindowColours(), kKeyPgUp);
    EXPECT_EQ(Line(kFixedColors), kBuiltInLine);
}

TEST_F(ColoursTest, TheListShowsTheWindowsAndItsLightBar) {
    LookAt(0, [&] {
        EXPECT_EQ(At(2, 45, 15), " window colors ");
        EXPECT_EQ(At(4, 32, 36), "You may select the screen colors for");
        EXPECT_EQ(At(8, 32, 36), "function windows    window number  9");
        EXPECT_EQ(At(16, 32, 15), "window number 8");
        EXPECT_EQ(At(19, 32, 30), " \x18 \x19 \x1B \x1A PgUp PgDn Enter Esc ");
        for (std::uint16_t col = 32; col < 48; ++col) EXPECT_EQ(screen.Attr(8, col), 0x7E);
        EXPECT_EQ(screen.Attr(8, 48), 0x6F);
        EXPECT_EQ(screen.CursorRow(), 8);
        EXPECT_EQ(screen.CursorCol(), 32);
    });
    // After a move the bar's old cells are painted in the emphasis colour.
    LookAt(1, [&] {
        EXPECT_EQ(screen.Attr(9, 32), 0x7E);
        EXPECT_EQ(screen.Attr(8, 32), 0x6E);
    });
    Press({kKeyDown, kKeyEsc});
    EXPECT_EQ(PageWindowColours(), kKeyEsc);
}

TEST_F(ColoursTest, ArrowsWalkTheTwoColumns) {
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;
        std::uint16_t row, col;
    } cases[] = {
        {"Up at the top of the left column stays", {kKeyUp}, 8, 32},
        {"Down from window 8 goes to window 9", std::vector<KeyCode>(9, kKeyDown), 8, 52},
        {"Up from window 9 goes to window 8", {kKeyRight, kKeyUp}, 16, 32},
        {"Down at the bottom of the right column stays", std::vector<KeyCode>(20, kKeyDown), 15, 52},
        {"Right on window 8 ends on window 16",
         {kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyRight},
         15, 52},
        {"Left and Right switch columns on the same row", {kKeyDown, kKeyRight}, 9, 52},
        {"Left also switches", {kKeyDown, kKeyLeft}, 9, 52},
        {"other keys are ignored", {kKeyHome, kKeyDel, kKeyDown}, 9, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (KeyCode key : c.keys) Press({key});
        Press({kKeyEsc});
        EXPECT_EQ(PageWindowColours(), kKeyEsc);
        EXPECT_EQ(screen.CursorRow(), c.row);
        EXPECT_EQ(screen.CursorCol(), c.col);
    }
}

TEST_F(ColoursTest, ThePreviewIsDrawnInTheColourBeingTried) {
    // Enter on window number 1 (0x1F), then Left: the preview in 0x0F.
    LookAt(2, [&] {
        EXPECT_EQ(At(2, 45, 15), " screen colors ");
        EXPECT_EQ(screen.Attr(10, 50), 0x1F);
        EXPECT_EQ(At(13, 44, 16), "\xB3 Color = 1F   \xB3");
        EXPECT_EQ(At(19, 32, 20), " \x18 \x19 \x1B \x1A Enter Esc ");
    });
    LookAt(3, [&] {
        EXPECT_EQ(screen.Attr(10, 50), 0x0F);
        EXPECT_EQ(At(13, 54, 2), "0F");
    });
    Press({kKeyDown, kKeyEnter, kKeyLeft, kKeyEsc, kKeyEsc});
    EXPECT_EQ(PageWindowColours(), kKeyEsc);
}

TEST_F(ColoursTest, EnterStoresInTheTableAndOnlyPgDnOrPgUpWritesTheLine) {
    const std::string line = "COLORS=6F,1F,3F,5F,7F,1E,3E,5E,7E,1A,4A,5A,0A,1B,4B,30,71,";
    ASSERT_EQ(SettingsSetLine(kFixedColors, line.c_str()), 0);
    std::vector<KeyCode> toSixteen(16, kKeyDown);
    // Esc in the preview drops the colour.
    for (KeyCode key : toSixteen) Press({key});
    Press({kKeyEnter, kKeyUp, kKeyEsc, kKeyPgDn});
    EXPECT_EQ(PageWindowColours(), kKeyPgDn);
    EXPECT_EQ(Line(kFixedColors), line);
    // Enter keeps it in the table; Esc on the list leaves the line.
    for (KeyCode key : toSixteen) Press({key});
    Press({kKeyEnter, kKeyUp, kKeyEnter, kKeyEsc});
    EXPECT_EQ(PageWindowColours(), kKeyEsc);
    EXPECT_EQ(Line(kFixedColors), line);
    EXPECT_EQ(Table()[16], 0x70);
    // The line still provides index 16, so the next opening reads it back.
    Press({kKeyPgDn});
    PageWindowColours();
    EXPECT_EQ(Line(kFixedColors), line);
    // Without a line the table lives on: the colour stored with Enter reaches the line.
    SettingsSetLine(kFixedColors, "COLORS=6F,");
    for (KeyCode key : toSixteen) Press({key});
    Press({kKeyEnter, kKeyUp, kKeyPgDn, kKeyEsc});
    PageWindowColours();
    Press({kKeyPgUp});
    EXPECT_EQ(PageWindowColours(), kKeyPgUp);
    EXPECT_EQ(Line(kFixedColors), "COLORS=6F,1F,3F,5F,7F,1E,3E,5E,7E,1A,4A,5A,0A,1B,4B,30,70,");
}

TEST_F(ColoursTest, AGarbageLineOpensAndEscChangesNothing) {
    const std::string garbage = "COLORS=\x01\xFFqq,,,,zz9,\x7F";
    ASSERT_EQ(SettingsSetLine(kFixedColors, garbage.c_str()), 0);
    Press({kKeyDown, kKeyEnter, kKeyRight, kKeyEnter, kKeyEsc});
    EXPECT_EQ(PageWindowColours(), kKeyEsc);
    EXPECT_EQ(Line(kFixedColors), garbage);
}

TEST_F(ColoursTest, ThePreviewIsFilledWithTheWorkingAttributeWhateverItIs) {
    // 0x00 read from the file (and 0x70): every cell of the box, the list's text gone.
    for (const char* line : {"COLORS=00,", "COLORS=70,"}) {
        SCOPED_TRACE(line);
        ASSERT_EQ(SettingsSetLine(kFixedColors, line), 0);
        const std::uint8_t attr = line[7] == '0' ? 0x00 : 0x70;
        LookAt(screen.reads + 1, [&] {
            EXPECT_EQ(At(13, 54, 2), line[7] == '0' ? "00" : "70");
            for (std::uint16_t row = 2; row <= 19; ++row) {
                for (std::uint16_t col = 30; col <= 74; ++col) {
                    if (row == 19 && col >= 32 && col < 52) continue;  // the footer
                    ASSERT_EQ(screen.Attr(row, col), attr) << row << "," << col;
                }
            }
            EXPECT_EQ(At(4, 32, 39), "Use the arrow keys to display different");
            // The list's window names are gone where the preview has no text of its own.
            EXPECT_EQ(At(10, 33, 35), std::string(35, ' '));
            EXPECT_EQ(At(16, 32, 15), std::string(15, ' '));
        });
        Press({kKeyEnter, kKeyEsc, kKeyEsc});
        EXPECT_EQ(PageWindowColours(), kKeyEsc);
    }
}

}  // namespace
}  // namespace zk::test
