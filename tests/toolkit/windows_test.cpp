// Framed windows, both two-way choices, the "Working" notice and the choice colours.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/toolkit/console_fixture.h"

namespace zk {
namespace {

using WindowsTest = test::ConsoleTest;

// The corners are row 2, column 30 and row 19, column 74, both inside the window. Its width is 45,
// so the centre is 30 + 22 = 52, and the title of 11 characters starts 5 to the left, at column
// 47.
TEST_F(WindowsTest, WindowFillsFramesAndCentresTheTitle) {
    const char* lines[] = {"first line", " ", "third", ""};
    EXPECT_EQ(DrawWindow(2, 30, 19, 74, 0x6F, lines, " auto-save ", 0, nullptr), 0);
    // Without a field the window is not shown yet.
    EXPECT_TRUE(console->Transfers().empty());
    // DrawWindow without a field changes the copy of the screen and leaves the transfer to the
    // caller; the console checks below would see the old screen without this call.
    ScrShow();
    EXPECT_EQ(console->Text(2, 47, 11), " auto-save ");
    EXPECT_EQ(console->Char(2, 30), 0xDA);
    EXPECT_EQ(console->Char(2, 46), 0xC4);
    EXPECT_EQ(console->Char(2, 74), 0xBF);
    EXPECT_EQ(console->Char(10, 30), 0xB3);
    EXPECT_EQ(console->Char(10, 74), 0xB3);
    EXPECT_EQ(console->Char(19, 30), 0xC0);
    EXPECT_EQ(console->Char(19, 50), 0xC4);
    EXPECT_EQ(console->Char(19, 74), 0xD9);
    // Text starts one row below the top border and two columns right of the left one. The " " line
    // takes up row 4, which puts "third" on row 5, and the empty string ends the list.
    EXPECT_EQ(console->Text(3, 32, 10), "first line");
    EXPECT_EQ(console->Text(5, 32, 5), "third");
    EXPECT_EQ(console->Attr(10, 50), 0x6F);
    EXPECT_EQ(console->Attr(2, 30), 0x6F);
    EXPECT_EQ(console->Attr(19, 74), 0x6F);
    // Outside the window nothing changed.
    EXPECT_EQ(console->Attr(10, 29), 0x07);
    EXPECT_EQ(console->Attr(20, 50), 0x07);
}

TEST_F(WindowsTest, TitleWiderThanTwiceItsCentreStartsAtColumnZero) {
    // Centre 0 + 6 / 2 = 3; half of the title is 5, so it cannot start 5 left of column 3.
    DrawWindow(0, 0, 3, 5, 0x6F, nullptr, " long title ", 0, nullptr);
    ScrShow();
    // Twelve characters from column 0 reach column 11, well past the right border at column 5: the
    // title is not cut to the window.
    EXPECT_EQ(console->Text(0, 0, 12), " long title ");
    // A title that fits is still centred (centre 10 + 20 / 2 = 20, half 2).
    DrawWindow(5, 10, 8, 29, 0x6F, nullptr, "abcd", 0, nullptr);
    ScrShow();
    EXPECT_EQ(console->Text(5, 18, 4), "abcd");
}

TEST_F(WindowsTest, AttributeZeroKeepsTheAreaAndTheBorderOverwritesLongLines) {
    const std::uint8_t blue[2] = {'x', 0x1F};
    // Covers the whole 25 by 80 copy with a known character and attribute, so that cells the
    // window leaves alone can be recognised.
    ScrScrollUp(0, 0, 24, 79, 0xFFFF, blue, 0);
    const char* lines[] = {"0123456789ABCDEF", ""};
    DrawWindow(5, 10, 8, 20, 0, lines, nullptr, 0, nullptr);
    // An attribute of 0 draws the frame and the text without clearing the inside: this cell keeps
    // both its character and its attribute.
    EXPECT_EQ(CopyChar(7, 15), 'x');
    EXPECT_EQ(CopyAttr(7, 15), 0x1F);
    EXPECT_EQ(CopyChar(6, 12), '0');
    // The line starts at column 10 + 2 = 12, so '7' falls on column 19, '8' would fall on the
    // right border at 20, and '9' lands outside at 21. The missing '8' shows that the border is
    // drawn after the text.
    EXPECT_EQ(CopyChar(6, 19), '7');
    EXPECT_EQ(CopyChar(6, 20), 0xB3);  // the border wins
    EXPECT_EQ(CopyChar(6, 21), '9');   // lines are not clipped
}

struct FooterCase {
    bool colour;
    std::uint8_t window;
    // The background half of the window attribute is kept. In colour the text is yellow (0x6F
    // gives 0x6E) unless the window already writes in yellow (0x1E gives 0x1F); in monochrome it
    // is bright white, so 0x70 gives 0x7F.
    std::uint8_t footer;
};

TEST_F(WindowsTest, FooterTakesYellowOrBrightWhiteOnTheWindowsBackground) {
    const FooterCase cases[] = {
        {true, 0x6F, 0x6E}, {true, 0x1E, 0x1F}, {true, 0x1F, 0x1E}, {true, 0x30, 0x3E},
        {false, 0x07, 0x0F}, {false, 0x70, 0x7F}, {false, 0x0E, 0x0F},
    };
    for (const FooterCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.window));
        Open(c.colour);
        DrawWindow(0, 0, 4, 40, c.window, nullptr, nullptr, 0, " Enter Esc ");
        // The footer's 11 characters, outer blanks included, cover columns 2 to 12 of the bottom
        // border; column 13 is border again and has the window's attribute.
        for (int col = 2; col < 13; ++col) EXPECT_EQ(CopyAttr(4, col), c.footer);
        EXPECT_EQ(CopyChar(4, 2), ' ');
        EXPECT_EQ(CopyChar(4, 3), 'E');
        EXPECT_EQ(CopyAttr(4, 13), c.window);
    }
}

TEST_F(WindowsTest, FieldUnderASingleBlankLine) {
    const char* lines[] = {"Specify the backup directory name:", " ", ""};
    // EditBuffer carries the text both ways: what it holds before the call is offered for editing,
    // and the result is left in it.
    std::strcpy(EditBuffer, "C:\\BAK");
    // The keys have to be queued before DrawWindow, which reads them itself and returns only after
    // an exit key. End moves behind the old text, so the X is appended.
    console->PushKey(kKeyEnd);
    console->PushText("X");
    console->PushKey(kKeyEnter);
    // With a field the return value is the length of the edited text: "C:\BAKX" has 7 characters.
    EXPECT_EQ(DrawWindow(2, 30, 19, 74, 0x6F, lines, nullptr, 40, nullptr), 7);
    EXPECT_STREQ(EditBuffer, "C:\\BAKX");
    EXPECT_EQ(LastKey, kKeyEnter);
    // Row of the " " line, column left + 2, in slot 8.
    EXPECT_EQ(console->Text(4, 32, 7), "C:\\BAKX");
    EXPECT_EQ(console->Attr(4, 31), 0x6F);
    EXPECT_EQ(console->Attr(4, 32), 0x7E);
    // A field of 40 starting at column 32 ends at column 71; the next cell belongs to the window
    // again.
    EXPECT_EQ(console->Attr(4, 71), 0x7E);
    EXPECT_EQ(console->Attr(4, 72), 0x6F);
    EXPECT_EQ(console->CursorRow(), 4);
    EXPECT_EQ(console->CursorCol(), 32 + 7);
}

TEST_F(WindowsTest, FieldRightAfterTheLastLinesText) {
    const char* lines[] = {" ", "Page size: ", ""};
    ASSERT_EQ(std::strlen(lines[1]), 11u);
    std::strcpy(EditBuffer, "66");
    console->PushKey(kKeyPgDn);
    // The last line is not a lone blank, so the field follows its text: column 32 + 11 = 43, on
    // row 4 as the second line. Three cells reach column 45. The unchanged "66" gives a length of
    // 2.
    EXPECT_EQ(DrawWindow(2, 30, 19, 74, 0x6F, lines, nullptr, 3, nullptr), 2);
    EXPECT_EQ(LastKey, kKeyPgDn);
    EXPECT_EQ(console->Text(4, 43, 2), "66");
    EXPECT_EQ(console->Attr(4, 42), 0x6F);
    EXPECT_EQ(console->Attr(4, 43), 0x7E);
    EXPECT_EQ(console->Attr(4, 45), 0x7E);
    EXPECT_EQ(console->Attr(4, 46), 0x6F);
}

TEST_F(WindowsTest, FieldEndsOnEveryWindowExitKey) {
    for (KeyCode key : {kKeyEnter, kKeyEsc, kKeyUp, kKeyDown, kKeyPgUp, kKeyPgDn}) {
        Open(true);
        const char* lines[] = {"Name:", ""};
        // An empty queue at the end shows that Tab was read, and LastKey shows that it did not end
        // the field.
        console->PushKey(kKeyTab);  // ignored, not an exit key
        console->PushKey(key);
        DrawWindow(0, 0, 3, 40, 0x6F, lines, nullptr, 8, nullptr);
        EXPECT_EQ(LastKey, key);
        EXPECT_EQ(console->KeysLeft(), 0u);
    }
}

TEST_F(WindowsTest, FieldWithoutLinesSitsWhereTheFirstLineWouldBe) {
    console->PushText("ab");
    console->PushKey(kKeyEnter);
    // The first line's place is row 10 + 1 and column 5 + 2, hence row 11, column 7.
    EXPECT_EQ(DrawWindow(10, 5, 13, 40, 0x6F, nullptr, nullptr, 4, nullptr), 2);
    EXPECT_EQ(console->Text(11, 7, 2), "ab");
    EXPECT_EQ(console->Attr(11, 7), 0x7E);
}

// ---- setup's choice -------------------------------------------------------------------------

struct ChoiceCase {
    const char* what;
    // Any value but 0 stands for the second label; the result is always brought back to 0 or 1.
    std::uint16_t initial;
    // When false, Up and Down are swallowed without a tone; when true, they end the choice with
    // the current label.
    bool leaveOnUpDown;
    std::vector<KeyCode> keys;
    std::uint16_t result;
    KeyCode last;
    // One tone is expected for each key that the choice neither acts on nor silently ignores.
    int bells;
};

TEST_F(WindowsTest, ChooseTwoKeyRules) {
    const ChoiceCase cases[] = {
        {"Enter at once keeps the first", 0, false, {kKeyEnter}, 0, kKeyEnter, 0},
        {"any non-zero initial is the second", 7, false, {kKeyEnter}, 1, kKeyEnter, 0},
        {"Right switches", 0, false, {kKeyRight, kKeyEnter}, 1, kKeyEnter, 0},
        {"Left switches back and forth", 1, false, {kKeyLeft, kKeyLeft, kKeyPgDn}, 1, kKeyPgDn,
         0},
        {"PgUp leaves with the current", 0, false, {kKeyLeft, kKeyPgUp}, 1, kKeyPgUp, 0},
        {"Esc after Left returns the initial", 1, false, {kKeyLeft, kKeyEsc}, 1, kKeyEsc, 0},
        {"Up and Down are ignored without the flag", 0, false, {kKeyUp, kKeyRight, kKeyDown,
         kKeyEnter}, 1, kKeyEnter, 0},
        {"Down leaves with the flag", 0, true, {kKeyRight, kKeyDown}, 1, kKeyDown, 0},
        {"Up leaves with the flag", 1, true, {kKeyUp}, 1, kKeyUp, 0},
        {"other keys sound the tone", 0, false, {0x1579, kKeyTab, kKeyF1, kKeyEnter}, 0,
         kKeyEnter, 3},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        Open(true);
        for (KeyCode key : c.keys) console->PushKey(key);
        // Left and Right both toggle, so Left on the first label goes to the second. From 1, two
        // Lefts pass through 0 and return to 1. Esc drops the moves: started at 1 and moved to 0,
        // it still returns 1.
        EXPECT_EQ(ChooseTwo(22, 31, "Yes", "No", c.initial,
                            c.leaveOnUpDown ? kLeaveOnUpDown : kIgnoreUpDown),
                  c.result);
        EXPECT_EQ(LastKey, c.last);
        EXPECT_EQ(console->Bells(), c.bells);
        EXPECT_EQ(console->KeysLeft(), 0u);
    }
}

TEST_F(WindowsTest, ChooseTwoDrawsTheLabelsAndTheBar) {
    // While the choice runs: labels in slot 13, the bar in slot 14, the cursor on it.
    console->PushKey(kKeyRight);
    // With kLeaveOnUpDown this key ends the choice; the Right before it has already moved the bar
    // to "No".
    console->PushKey(kKeyDown);
    ChooseTwo(22, 31, "Yes", "No", 0, kLeaveOnUpDown);
    // Labels begin three columns right of the column passed in: "Yes" at 34 to 36, a blank at 37,
    // "No" at 38 and 39.
    EXPECT_EQ(console->Text(22, 34, 6), "Yes No");
    EXPECT_EQ(console->CursorRow(), 22);
    EXPECT_EQ(console->CursorCol(), 38);
    // The last transfer shows the bar on "No" and "Yes" back in slot 13.
    EXPECT_EQ(console->Attr(22, 34), 0x6E);
    EXPECT_EQ(console->Attr(22, 37), 0x6E);
    EXPECT_EQ(console->Attr(22, 38), 0x7E);
    EXPECT_EQ(console->Attr(22, 39), 0x7E);
    // Once left, the whole line is in slot 12 in the copy (the caller shows it).
    for (int col = 34; col < 40; ++col) EXPECT_EQ(CopyAttr(22, col), 0x6F);
    EXPECT_EQ(CopyAttr(22, 33), 0x07);
    EXPECT_EQ(CopyAttr(22, 40), 0x07);
}

TEST_F(WindowsTest, ChoiceOnScreenSwitchesTheChoiceColoursInColourOnly) {
    // Changes the shared SetupAttrs, so it has to come before ChooseTwo, which then leaves the
    // finished line in the new slot 12; calling it with 0 puts the earlier pair back.
    ChoiceOnScreen(1);
    EXPECT_EQ(SetupAttrs.slot[12], 0x1F);
    EXPECT_EQ(SetupAttrs.slot[13], 0x1E);
    console->PushKey(kKeyEnter);
    ChooseTwo(4, 36, "Yes", "No", 0);
    EXPECT_EQ(CopyAttr(4, 39), 0x1F);
    ChoiceOnScreen(0);
    EXPECT_EQ(SetupAttrs.slot[12], 0x6F);
    EXPECT_EQ(SetupAttrs.slot[13], 0x6E);

    Open(false);
    // In monochrome the call has no effect on these two slots.
    ChoiceOnScreen(1);
    EXPECT_EQ(SetupAttrs.slot[12], 0x07);
    EXPECT_EQ(SetupAttrs.slot[13], 0x0F);
}

// ---- install's choice -----------------------------------------------------------------------

struct InstallChoiceCase {
    const char* what;
    const char* first;
    const char* second;
    std::uint16_t initial;
    std::vector<KeyCode> keys;
    std::uint16_t result;
    int bells;
    // False when a letter made the choice: that returns at once and leaves the label and bar
    // attributes in the copy. Enter and Esc recolour the line first.
    bool done;  // the done attribute was set
};

TEST_F(WindowsTest, InstallChooseTwoKeyRules) {
    const InstallChoiceCase cases[] = {
        {"r picks Redo at once", "Exit", "Redo", 1, {0x1372}, 1, 0, false},
        {"E picks Exit at once", "Exit", "Redo", 1, {0x1245}, 0, 0, false},
        {"y picks Yes", "No", "Yes", 0, {0x1579}, 1, 0, false},
        {"Esc picks the first", "Exit", "Redo", 1, {kKeyEsc}, 0, 0, true},
        {"Enter keeps the initial", "Exit", "Redo", 1, {kKeyEnter}, 1, 0, true},
        {"Up, Down, Left and Right all switch", "Yes", "No", 0,
         {kKeyUp, kKeyDown, kKeyLeft, kKeyRight, kKeyRight, kKeyEnter}, 1, 0, true},
        {"PgUp and PgDn are ordinary keys", "Yes", "No", 0, {kKeyPgUp, kKeyPgDn, kKeyEnter}, 0,
         2, true},
        {"same first letters: letters only sound", "Nine", "None", 0, {0x316E, 0x314E, kKeyEnter},
         0, 2, true},
        {"other letters sound", "Exit", "Redo", 0, {0x1E61, kKeyEnter}, 0, 1, true},
    };
    for (const InstallChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        Open(true);
        for (KeyCode key : c.keys) console->PushKey(key);
        std::uint16_t len = static_cast<std::uint16_t>(std::strlen(c.first) + 1 +
                                                       std::strlen(c.second));
        // A letter is matched with the first letters of the labels, whatever its case: 0x1372 ends
        // in 'r' and picks "Redo". If both labels begin alike, letters just sound the tone. The
        // five arrow keys from 0 are an odd number of switches and end on 1.
        EXPECT_EQ(InstallChooseTwo(22, 2, c.first, c.second, c.initial), c.result);
        EXPECT_EQ(console->Bells(), c.bells);
        EXPECT_EQ(console->KeysLeft(), 0u);
        EXPECT_EQ(console->Text(22, 3, len),
                  std::string(c.first) + " " + c.second);
        bool done = true;
        // Looks at the copy and includes the blank between the labels: for "Exit" and "Redo" these
        // are the nine columns 3 to 11.
        for (int col = 3; col < 3 + len; ++col) done = done && CopyAttr(22, col) == 0x1F;
        EXPECT_EQ(done, c.done);
    }
}

TEST_F(WindowsTest, InstallChooseTwoUsesInstallsAttributes) {
    // In order: the label, the bar and the finished line. Three different values let the checks
    // below tell which one was used where.
    InstallChoice = {0x0F, 0x70, 0x07};
    console->PushKey(kKeyRight);
    console->PushKey(kKeyEnter);
    EXPECT_EQ(InstallChooseTwo(22, 2, "Exit", "Redo", 0), 1);
    // Last shown state: bar on Redo, Exit in the label attribute.
    EXPECT_EQ(console->Attr(22, 3), 0x0F);
    EXPECT_EQ(console->Attr(22, 8), 0x70);
    EXPECT_EQ(console->CursorCol(), 8);
    // The finished attribute reaches the copy but not the screen, where the bar is still on
    // "Redo"; showing it is left to the caller.
    for (int col = 3; col < 12; ++col) EXPECT_EQ(CopyAttr(22, col), 0x07);
}

// ---- the Working notice ---------------------------------------------------------------------

TEST_F(WindowsTest, ShowWorkingWritesShowsAndThrowsAwayTypeAhead) {
    const std::uint8_t cell[2] = {'#', 0x6F};
    ScrFillCells(cell, 20, 22, 0, 0);
    console->PushText("typed ahead");
    ShowWorking(1);
    // The notice with its trailing blank takes 14 cells, columns 2 to 15; the '#' on either side
    // must survive.
    EXPECT_EQ(console->Text(22, 0, 18), "##Working . . . ##");
    EXPECT_EQ(console->Attr(22, 5), 0x6F);
    EXPECT_EQ(console->KeysLeft(), 0u);
    console->PushText("more");
    ShowWorking(0);
    // Clearing blanks the same 14 cells, and it discards waiting keys just as showing does.
    EXPECT_EQ(console->Text(22, 0, 18), "##              ##");
    EXPECT_EQ(console->KeysLeft(), 0u);
}

}  // namespace
}  // namespace zk
