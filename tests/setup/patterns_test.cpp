// The query pattern dictionary: its explaining page and the full-screen table editor with its
// adding mode, scrolling, renaming, deleting, and End and Esc.
#include <gtest/gtest.h>

#include <string>

#include "setup/lists.h"
#include "setup/patterns.h"
#include "tests/setup/lists_fixture.h"
#include "toolkit/toolkit.h"

namespace zk::test {
namespace {

// Drives the pattern dictionary editor with keys queued in advance: a test fills the settings
// list, queues the keys with Press and Type, then calls the editor, which reads them until End or
// Esc closes it. Checks registered with LookAt run in the middle of that, when the key read of the
// given number comes, counted from 0, so they must be registered before the call. What is left in
// the list afterwards shows that End stores the edits and Esc drops them. The scrolling test
// instead calls the drawing function directly on a table it sets up itself.
class PatternsTest : public ListPagesTest {
protected:
    void SetUp() override {
        ListPagesTest::SetUp();
        // The loaded settings hold no QREF line, so every test starts with an empty dictionary.
        LoadEnv("RES=C:\\ZK\r\n");
    }
    StringList& Dictionary() { return SettingsList(kListPatterns); }
    // The size passed is the text length plus 2. A failed ASSERT_EQ leaves only this helper, not
    // the calling test.
    void Insert(const std::string& text) {
        ASSERT_EQ(ListInsert(Dictionary(), text.c_str(), static_cast<std::uint16_t>(text.size() + 2)), 0);
    }
    // Numbering from 100 keeps all names equally long, so the sorted order is also the numeric
    // one: 20 entries run from N100 to N119.
    void Entries(int count) {
        for (int i = 0; i < count; ++i) Insert("QREF.N" + std::to_string(100 + i) + "=p" + std::to_string(i));
    }
    // Clears the name field from the cursor on.
    void ClearField(int cells) {
        // Surplus presses are harmless, as Del on blank cells changes nothing; callers can pass
        // the field width instead of the text length.
        for (int i = 0; i < cells; ++i) Press({kKeyDel});
    }
};

TEST_F(PatternsTest, TheExplainingPageOpensTheEditorWithEnter) {
    LookAt(0, [&] {
        EXPECT_EQ(At(2, 39, 26), " query pattern dictionary ");
        EXPECT_EQ(At(4, 32, 35), "This dictionary contains convenient");
        EXPECT_EQ(At(11, 32, 37), "Press 'Enter' to edit the dictionary.");
        EXPECT_EQ(At(19, 32, 21), " PgUp PgDn Enter Esc ");
        EXPECT_EQ(screen.CursorRow(), 11);
        EXPECT_EQ(screen.CursorCol(), 70);
    });
    LookAt(2, [&] {
        EXPECT_EQ(At(0, 27, 26), " query pattern dictionary ");
        EXPECT_EQ(At(2, 2, 64), "To edit an entry select it with the light-bar and begin editing.");
        EXPECT_EQ(At(5, 2, 48), "The characters '=|&\x0F' may not be used in a name.");
        EXPECT_EQ(At(7, 2, 4), "Name");
        EXPECT_EQ(At(7, 11, 7), "Pattern");
        EXPECT_EQ(screen.Attr(7, 2), 0x6E);
        EXPECT_EQ(At(23, 2, 21), " \x18 \x19 \x1B \x1A Ins End Esc ");
    });
    // Home leaves the page open, Enter is read 1, and read 2 therefore happens inside the editor.
    // Esc closes only the editor; PgDn then leaves the page and is its return value.
    Press({kKeyHome, kKeyEnter, kKeyEsc, kKeyPgDn});
    EXPECT_EQ(PageQueryPatterns(), kKeyPgDn);
    ScrShow();
    EXPECT_EQ(At(0, 14, 11), " Setup 2.0 ");
}

TEST_F(PatternsTest, AnEmptyDictionaryStartsAddingOnTheFirstRow) {
    LookAt(0, [&] {
        EXPECT_EQ(screen.Attr(8, 1), 0x70);
        EXPECT_EQ(screen.Attr(8, 78), 0x70);
        EXPECT_EQ(screen.Attr(9, 1), 0x6F);
    });
    Type("abc");
    // A space in the name field ends the name just as Enter does, so the next text goes into the
    // pattern, where '|' is allowed.
    Type(" ");
    Type("x|y");
    Press({kKeyEnter, kKeyEnd});
    EditQueryPatterns();
    EXPECT_EQ(Texts(Dictionary()), "QREF.ABC=x|y\n");
}

TEST_F(PatternsTest, AnAddedEntryTakesItsPlaceAndTheBarFollowsIt) {
    Insert("QREF.AAA=1");
    Insert("QREF.ZZZ=2");
    // Ins on AAA, type MMM: it goes between; the bar then stands on MMM (row 9).
    Press({kKeyIns});
    Type("mmm");
    // The first Enter moves from the name to the pattern; the one after the pattern completes the
    // entry.
    Press({kKeyEnter});
    Type("3");
    Press({kKeyEnter});
    LookAt(screen.reads + 8, [&] {
        EXPECT_EQ(At(9, 2, 3), "MMM");
        EXPECT_EQ(screen.Attr(9, 40), 0x70);
        EXPECT_EQ(At(10, 2, 3), "ZZZ");
    });
    Press({kKeyEnd});
    EditQueryPatterns();
    EXPECT_EQ(Texts(Dictionary()), "QREF.AAA=1\nQREF.MMM=3\nQREF.ZZZ=2\n");
}

TEST_F(PatternsTest, EditingCases) {
    // Typing overwrites, so Z on AAA gives ZAA, which then sorts behind BBB. The name field is
    // eight cells wide and Right also crosses its blank cells, hence eight presses to reach the
    // pattern's first character. Up and End take over a field still being edited, without Enter.
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;  // 0 types the text of the case
        std::string typed;
        const char* after;
    } cases[] = {
        {"renaming moves the entry in the order", {0, kKeyEnter, kKeyEnd}, "Z",
         "QREF.BBB=two\nQREF.ZAA=one\n"},
        {"a cleared name removes the entry", {kKeyDel, kKeyDel, kKeyDel, kKeyEnter, kKeyEnd}, "",
         "QREF.BBB=two\n"},
        {"a cleared pattern removes the entry",
         {kKeyEnter, kKeyDel, kKeyDel, kKeyDel, kKeyEnter, kKeyEnd}, "", "QREF.BBB=two\n"},
        {"a new pattern", {kKeyEnter, 0, kKeyEnter, kKeyEnd}, "ONE", "QREF.AAA=ONE\nQREF.BBB=two\n"},
        {"Esc after changes leaves the dictionary",
         {kKeyDel, kKeyDel, kKeyDel, kKeyEnter, kKeyEsc}, "", "QREF.AAA=one\nQREF.BBB=two\n"},
        {"Down and a change on the second entry", {kKeyDown, kKeyEnter, 0, kKeyUp, kKeyEnd}, "T",
         "QREF.AAA=one\nQREF.BBB=Two\n"},
        {"Right through the name to the pattern",
         {kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight,
          0, kKeyEnd},
         "O", "QREF.AAA=One\nQREF.BBB=two\n"},
        {"Left from the pattern's start goes back to the name",
         {kKeyEnter, kKeyLeft, 0, kKeyEnd}, "X", "QREF.BBB=two\nQREF.XAA=one\n"},
        {"a lower-case name is stored upper-cased", {0, kKeyEnd}, "c", "QREF.BBB=two\nQREF.CAA=one\n"},
        {"an entry not changed stays as it was", {kKeyEnter, kKeyEnter, kKeyEnd}, "",
         "QREF.AAA=one\nQREF.BBB=two\n"},
        {"Ins in adding mode then Esc adds nothing", {kKeyIns, 0, kKeyEsc}, "new",
         "QREF.AAA=one\nQREF.BBB=two\n"},
    };
    // Each key list must end with End or Esc, or the editor would go on reading; the list is
    // refilled so that no case sees the result of another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListFree(Dictionary());
        Insert("QREF.AAA=one");
        Insert("QREF.BBB=two");
        for (KeyCode key : c.keys) {
            if (key == 0) Type(c.typed);
            else Press({key});
        }
        EditQueryPatterns();
        EXPECT_EQ(Texts(Dictionary()), c.after);
    }
}

TEST_F(PatternsTest, AForbiddenCharacterInANameBeeps) {
    for (const char* bad : {"a|b", "a=b", "a&b"}) {
        SCOPED_TRACE(bad);
        ListFree(Dictionary());
        Press({kKeyIns});
        Type(bad);
        Press({kKeyEnter});  // refused: the name is edited again
        // Del clears only from the cursor on, so the field is emptied in two steps: once from
        // where the cursor stands, then from behind the retyped "ok", where 6 cells remain of the
        // 8.
        ClearField(8);
        Press({kKeyHome});
        Type("ok");
        ClearField(6);
        Press({kKeyEnter});
        Type("p");
        Press({kKeyEnter, kKeyEnd});
        // The bell count runs on through the loop, so each round compares with its own starting
        // value.
        const int bells = screen.Bells();
        EditQueryPatterns();
        EXPECT_EQ(screen.Bells(), bells + 1);
        EXPECT_EQ(Texts(Dictionary()), "QREF.OK=p\n");
    }
}

TEST_F(PatternsTest, InsWithTwoHundredAndOneEntriesBeeps) {
    Entries(201);
    Press({kKeyIns, kKeyEnd});
    EditQueryPatterns();
    EXPECT_EQ(screen.Bells(), 1);
    EXPECT_EQ(ListCount(Dictionary()), 201);
    // With 200 Ins still adds.
    ListRemove(Dictionary(), "QREF.N100");
    // The total must still be 1 afterwards: adding entry 201 is accepted silently, and only an
    // attempt beyond it beeps.
    Press({kKeyIns});
    Type("new");
    Press({kKeyEnter});
    Type("x");
    Press({kKeyEnter, kKeyEnd});
    EditQueryPatterns();
    EXPECT_EQ(screen.Bells(), 1);
    EXPECT_EQ(ListCount(Dictionary()), 201);
}

TEST_F(PatternsTest, TwentyEntriesScrollAtTheSixteenth) {
    Entries(20);
    PatternTable table;
    // The table draws from its own copy of the list, so it must be filled before the first
    // ShowPatternTable.
    ListCopy(table.copy, Dictionary());
    OpenScreen();
    for (std::int16_t current = 0; current < 15; ++current) {
        table.current = current;
        ShowPatternTable(table);
        EXPECT_EQ(table.top, 0);
        EXPECT_EQ(table.editRow, 8 + current);
    }
    // Rows 8 to 22 show 15 entries. Entry 15 no longer fits, so top becomes 15 - 14 = 1 and the
    // entry stands on the last row, 8 + 15 - 1 = 22.
    table.current = 15;
    ShowPatternTable(table);
    EXPECT_EQ(table.top, 1);
    EXPECT_EQ(table.editRow, 22);
    EXPECT_EQ(At(8, 2, 4), "N101");
    EXPECT_EQ(At(22, 2, 4), "N115");
    EXPECT_EQ(screen.Attr(22, 2), 0x70);
    table.current = 30;  // limited to the last entry
    ShowPatternTable(table);
    EXPECT_EQ(table.current, 19);
    EXPECT_EQ(table.top, 5);
    // Scrolling up moves only as far as needed: top drops from 5 to the current entry, 2.
    table.current = 2;   // back above the view
    ShowPatternTable(table);
    EXPECT_EQ(table.top, 2);
    EXPECT_EQ(At(8, 2, 4), "N102");
    // Adding mode: the blank row before the current entry, the entries below it.
    table.adding = true;
    // With top still 2, the blank row is 8 + 3 - 2 = 9, and entry 3 itself moves down to row 10.
    table.current = 3;
    ShowPatternTable(table);
    EXPECT_EQ(table.editRow, 9);
    EXPECT_EQ(At(9, 2, 4), "    ");
    EXPECT_EQ(At(10, 2, 4), "N103");
}

TEST_F(PatternsTest, EntriesFromTheFileShowWhatFitsAndStayAsLoadedUnlessOpened) {
    const std::string longPattern(200, 'p');
    const std::string bad = "QREF.B|D=x";
    // The literal is split because D is a hex digit and would otherwise be read as part of the \x
    // escape.
    const std::string control = "QREF.C\x0F" "D=y";
    const std::string empty = "QREF.=nameless";
    const std::string longer = "QREF.VERYLONGNAME=" + longPattern;
    // The lines are loaded out of order; the screen shows them sorted by name.
    LoadEnv(bad + "\r\n" + empty + "\r\n" + control + "\r\n" + longer + "\r\nRES=C:\\ZK\r\n");
    LookAt(0, [&] {
        EXPECT_EQ(At(8, 2, 8), "        ");       // the nameless entry first
        EXPECT_EQ(At(8, 11, 8), "nameless");
        EXPECT_EQ(At(9, 2, 3), "B|D");
        EXPECT_EQ(At(10, 2, 3), "C\x0F" "D");
        EXPECT_EQ(At(11, 2, 9), "VERYLONG ");
        // The pattern is cut to the 68 cells of columns 11 to 78, so the frame in column 79 stays
        // intact.
        EXPECT_EQ(At(11, 11, 68), longPattern.substr(0, 68));
        EXPECT_EQ(At(11, 79, 1), "\xB3");
    });
    // The nameless entry is passed over; the others are passed without a change (their names
    // are checked only when changed): End keeps them all as loaded.
    const std::string all = empty + "\n" + bad + "\n" + control + "\n" + longer + "\n";
    // The long name and the 200-character pattern must come back whole: cutting them for display
    // must not shorten what is stored.
    Press({kKeyDown, kKeyDown, kKeyEnter, kKeyEnter, kKeyDown, kKeyDown, kKeyEnd});
    EditQueryPatterns();
    EXPECT_EQ(screen.Bells(), 0);
    EXPECT_EQ(Texts(Dictionary()), all);
    // A changed entry with a bad name beeps until the name is mended; Esc drops everything.
    Press({kKeyDown, kKeyEnter});
    // Only the pattern is changed here, yet that is enough to have the name checked when the entry
    // is completed.
    Type("z");
    Press({kKeyEnter, kKeyEsc});
    EditQueryPatterns();
    EXPECT_EQ(screen.Bells(), 1);
    EXPECT_EQ(Texts(Dictionary()), all);
}

TEST_F(PatternsTest, PassingOverEntriesLeavesThemAsLoaded) {
    // Names that differ only in case, a bad name in lower case, trailing blanks and an empty
    // pattern: the bar goes over each of them with the arrows and through their fields with
    // Enter, and End keeps them all as they were, without a tone.
    const char* const loaded[] = {"QREF.ABC=two", "QREF.TODO=shipped", "QREF.abc=one",
                                  "QREF.a|b=bad", "QREF.blank=a b  ", "QREF.none=",
                                  "QREF.todo=mine"};
    std::string file, all;
    for (const char* line : loaded) {
        file += std::string(line) + "\r\n";
        all += std::string(line) + "\n";
    }
    const std::vector<KeyCode> ways[] = {
        {kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyUp, kKeyUp, kKeyEnd},
        {kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter,
         kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnd},
        {kKeyDown, kKeyDown, kKeyEnter, kKeyUp, kKeySpace, kKeyEnd},
    };
    for (const auto& keys : ways) {
        SCOPED_TRACE(keys.size());
        LoadEnv(file + "RES=C:\\ZK\r\n");
        for (KeyCode key : keys) Press({key});
        const int bells = screen.Bells();
        EditQueryPatterns();
        EXPECT_EQ(screen.Bells(), bells);
        EXPECT_EQ(Texts(Dictionary()), all);
    }
}

TEST_F(PatternsTest, AChangedPatternKeepsTheNameAsSpelt) {
    // Only the pattern is typed: the name is not upper-cased, so `abc` does not replace `ABC`.
    LoadEnv("QREF.ABC=two\r\nQREF.abc=one\r\nRES=C:\\ZK\r\n");
    Press({kKeyDown, kKeyEnter});
    Type("n");
    Press({kKeyEnter, kKeyEnd});
    EditQueryPatterns();
    EXPECT_EQ(screen.Bells(), 0);
    EXPECT_EQ(Texts(Dictionary()), "QREF.ABC=two\nQREF.abc=nne\n");
}

TEST_F(PatternsTest, ANameThatAnotherEntryHoldsBeepsAndStaysOnTheRow) {
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;  // 0 types the next text of the case
        std::vector<std::string> typed;
        int bells;
        const char* after;
    } cases[] = {
        // Renamed onto BBB: the tone; Down stays on the row, which is then mended to CBB.
        {"a rename mended", {0, kKeyDown, kKeyDown, kKeyHome, 0, kKeyDown, kKeyEnd}, {"bbb", "c"}, 2,
         "QREF.BBB=two\nQREF.CBB=one\n"},
        {"a rename left with Esc", {0, kKeyEnd, kKeyEsc}, {"BBB"}, 1, "QREF.AAA=one\nQREF.BBB=two\n"},
        {"an entry added under a name held", {kKeyIns, 0, kKeySpace, 0, kKeyEnter, kKeyEsc},
         {"aaa", "new"}, 1, "QREF.AAA=one\nQREF.BBB=two\n"},
        {"an added entry mended",
         {kKeyIns, 0, kKeySpace, 0, kKeyEnter, kKeyHome, 0, kKeyEnter, kKeyEnter, kKeyEnd},
         {"aaa", "new", "z"}, 1, "QREF.AAA=one\nQREF.BBB=two\nQREF.ZAA=new\n"},
        {"a case change of its own name is no rename", {0, kKeyEnter, kKeyEnter, kKeyEnd}, {"aaa"}, 0,
         "QREF.AAA=one\nQREF.BBB=two\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListFree(Dictionary());
        Insert("QREF.AAA=one");
        Insert("QREF.BBB=two");
        std::size_t next = 0;
        for (KeyCode key : c.keys) {
            if (key == 0) Type(c.typed[next++]);
            else Press({key});
        }
        const int bells = screen.Bells();
        EditQueryPatterns();
        EXPECT_EQ(screen.Bells(), bells + c.bells);
        EXPECT_EQ(Texts(Dictionary()), c.after);
    }
}

TEST_F(PatternsTest, TheRowRefusedForItsNameIsStillTheEditRow) {
    Insert("QREF.AAA=one");
    Insert("QREF.BBB=two");
    Type("BBB");
    Press({kKeyDown});
    screen.atBell = [&] {
        // The row is edited again: the bar is still on the first row, the cursor in its name.
        EXPECT_EQ(screen.Attr(8, 40), 0x70);
        EXPECT_EQ(screen.Attr(9, 40), 0x6F);
    };
    Press({kKeyEsc});
    EditQueryPatterns();
    EXPECT_EQ(screen.Bells(), 1);
    EXPECT_EQ(screen.CursorRow(), 8);
}

}  // namespace
}  // namespace zk::test
