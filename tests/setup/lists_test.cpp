// The list pages' shared pieces (the grid of names, the name dialog, the split and join of a
// key=value text) and the skip list, query path dictionary and file-type table pages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "setup/listgrid.h"
#include "setup/lists.h"
#include "setup/setup.h"
#include "tests/setup/lists_fixture.h"
#include "toolkit/toolkit.h"

namespace zk::test {
namespace {

// Starts each test from settings that were loaded from a single RES line, so the lists are empty
// and a test inserts the entries it needs. The page tests queue their whole key sequence first and
// then call the page, which runs until one of those keys ends it. Afterwards they compare the
// returned key, the stored settings and the bell count. The queue must match what the page reads:
// too few keys fail in the base TearDown, and a key meant for a dialog goes to the grid if that
// dialog does not open.
class ListsTest : public ListPagesTest {
protected:
    void SetUp() override {
        ListPagesTest::SetUp();
        // The base SetUp has to run first, because LoadEnv opens the screen on the console
        // installed there.
        LoadEnv("RES=C:\\ZK\r\n");
        zk::Setup().messagePauseMs = 0;
    }
    StringList& List(ListKind kind) { return SettingsList(kind); }
    // Stops the insert helper with a test failure if the list does not take the entry, so a page
    // is not blamed for an entry that was missing from the start.
    void Insert(ListKind kind, const std::string& text) {
        ASSERT_EQ(ListInsert(List(kind), text.c_str(), 254), 0);
    }
};

// ---- Split and join -------------------------------------------------------------------------

TEST(SplitToList, PiecesBecomeNumberedEntriesInOrder) {
    // Each row gives a text and the pieces expected without their ID prefix. In " A; ;  ;B" the
    // blank before A goes, while the two blanks between separators shrink to one, so a blank piece
    // stays distinct from an empty one. A piece over the maximum is cut and its tail dropped:
    // ABCDEFGHIJ with maximum 4 gives ABCD, and K is still the next entry.
    struct Case {
        const char* text;
        char separator;
        std::uint16_t maximum;
        std::vector<std::string> pieces;
    } cases[] = {
        {"PATH.X=A;;B", ';', 64, {"A", "", "B"}},
        {"PATH.X=A;B;", ';', 64, {"A", "B"}},               // a trailing separator ends it
        {"PATH.X= A; ;  ;B", ';', 64, {"A", " ", " ", "B"}}, // a piece of blanks keeps one
        {"PATH.X=", ';', 64, {}},
        {"PATH.X=ABCDEFGHIJ;K", ';', 4, {"ABCD", "K"}},
        {"PATH.X=a=b;c", ';', 64, {"a=b", "c"}},            // only the first '=' ends the key
        {"EDIT,,FIND", ',', 8, {"EDIT", "", "FIND"}},        // no '=': all of it is the value
        {"EDIT, ,FIND, , , , , , , ,", ',', 8,
         {"EDIT", " ", "FIND", " ", " ", " ", " ", " ", " ", " "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WorkingList list;
        SplitToList(list.list, c.text, c.separator, c.maximum, 70);
        // The count is asserted before the loop, so the loop does not index entries that the split
        // did not make.
        ASSERT_EQ(ListCount(list.list), static_cast<std::int16_t>(c.pieces.size()));
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            // Builds the two-digit number the split puts before a piece: index 3 gives "ID03=".
            // With two digits the text order of the entries is also their numeric order, as ID02
            // sorts before ID10.
            std::string key = "ID" + std::to_string(i / 10) + std::to_string(i % 10) + "=";
            EXPECT_EQ(ListAt(list.list, static_cast<std::uint16_t>(i)), key + c.pieces[i]);
        }
    }
    // The numbering runs on past ten in order.
    WorkingList many;
    SplitToList(many.list, "PATH.X=0;1;2;3;4;5;6;7;8;9;10;11", ';', 64, 70);
    EXPECT_STREQ(ListAt(many.list, 10), "ID10=10");
    EXPECT_STREQ(ListAt(many.list, 11), "ID11=11");
}

TEST(JoinFromList, EveryPieceIsFollowedByTheSeparator) {
    // The count covers the entries taken from the list, not the pieces left in the text: "A;;B"
    // counts 3 although its empty piece is dropped and "A;B;" remains. A piece of one blank is
    // kept, so blank positions survive a split and join.
    struct Case {
        const char* split;
        char separator;
        const char* text;     // what the join rebuilds
        const char* joined;
        std::int16_t count;
    } cases[] = {
        {"PATH.X=A;;B", ';', "PATH.X=A;;B", "PATH.X=A;B;", 3},  // an empty path leaves no trace
        {"PATH.X=C:\\A;D:\\B", ';', "PATH.X=old", "PATH.X=C:\\A;D:\\B;", 2},
        {"EDIT,,FIND", ',', "EDIT,,FIND", "EDIT,FIND,", 3},
        {"EDIT, ,FIND, , , , , , , ", ',', "line", "EDIT, ,FIND, , , , , , , ,", 10},
        {"PATH.X=", ';', "PATH.X=A;B;", "PATH.X=", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.split);
        WorkingList list;
        SplitToList(list.list, c.split, c.separator, 64, 70);
        // The text is input and output at once. What stands up to the '=' is kept and the rest
        // replaced, so "PATH.X=old" keeps "PATH.X=". A text without '=', such as "line", is
        // replaced whole.
        std::string text = c.text;
        EXPECT_EQ(JoinFromList(list.list, text, c.separator), c.count);
        EXPECT_EQ(text, c.joined);
    }
}

TEST(JoinFromList, StopsBeforeTheTextPasses252Characters) {
    WorkingList list;
    const std::string path(60, 'p');
    std::string definition = "PATH.X=";
    for (int i = 0; i < 5; ++i) definition += path + ";";
    // The maximum of 64 leaves the 60-character paths whole, so the list really holds five full
    // entries before the join.
    SplitToList(list.list, definition.c_str(), ';', 64, 70);
    std::string text = "PATH.X=";
    // 7 + 4 x 61 = 251; a fifth path would pass 252.
    EXPECT_EQ(JoinFromList(list.list, text, ';'), 4);
    // The fifth path would have made 312 characters. It is left out whole, not cut to fill the
    // space.
    EXPECT_EQ(text.size(), 251u);
}

// ---- The grid -------------------------------------------------------------------------------

const GridFixedSlot kNew[] = {{"New", kSlotListRow, kSlotListBar, 3}};
// Default is seven cells wide but the narrow grid's slots start five apart, so it runs over slot
// 1. The entry with the null text marks that slot as covered: it holds nothing and the bar must
// not rest there. New is therefore slot 2, and the names begin at slot 3.
const GridFixedSlot kDefaultNew[] = {{"Default", kSlotEmphasis, kSlotField, 7},
                                     {nullptr, kSlotPage, kSlotPage, 0},
                                     {"New", kSlotListRow, kSlotListBar, 3}};
// The last three numbers are the count of fixed slots, the cells per name and the most names
// shown. Text starts two columns right of the given column: 30 puts slot 0 at column 32 and slot 1
// at 37.
const ListGrid kNarrow = {&kNarrowGrid, 16, 30, kNew, 1, 3, 18};
const ListGrid kWide = {&kWideGrid, 14, 30, kNew, 1, 8, 23};
const ListGrid kTabs = {&kNarrowGrid, 16, 29, kDefaultNew, 3, 3, 37};

// Selections are slot numbers that include the fixed slots, while the count is of names alone. In
// the narrow grid, Down adds 8: from 2 it gives 10, but from 6 with 12 names it would give 14 and
// is held at 12. With the tabs grid, Up from 9 gives 1, the covered slot, and so moves on to 0.
TEST(ListGrid, MovesAreLimitedToTheSlotsInUse) {
    struct Case {
        const char* name;
        const ListGrid* grid;
        std::int16_t count;
        std::int16_t from;
        KeyCode key;
        std::int16_t to;
    } cases[] = {
        {"Right one slot", &kNarrow, 5, 0, kKeyRight, 1},
        {"Right stops at the last name", &kNarrow, 5, 5, kKeyRight, 5},
        {"Left stops at New", &kNarrow, 5, 0, kKeyLeft, 0},
        {"Down one row of eight", &kNarrow, 18, 2, kKeyDown, 10},
        {"Down past the last name ends on it", &kNarrow, 12, 6, kKeyDown, 12},
        {"Up from the first row goes to New", &kNarrow, 12, 5, kKeyUp, 0},
        {"wide: Down one row of four", &kWide, 23, 1, kKeyDown, 5},
        {"wide: Up", &kWide, 23, 9, kKeyUp, 5},
        {"only New: nowhere to go", &kWide, 0, 0, kKeyDown, 0},
        {"names beyond the most shown are not reached", &kNarrow, 30, 17, kKeyDown, 18},
        {"tabs: Right from Default passes the covered slot to New", &kTabs, 4, 0, kKeyRight, 2},
        {"tabs: Left from New passes it back to Default", &kTabs, 4, 2, kKeyLeft, 0},
        {"tabs: Up from slot 9 lands on the covered slot and goes back", &kTabs, 10, 9, kKeyUp, 0},
        {"tabs: Down from Default", &kTabs, 10, 0, kKeyDown, 8},
        {"tabs: no extension, Right stays on New", &kTabs, 0, 2, kKeyRight, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int16_t selection = c.from;
        // True means that the key was a move key, even when the bar could not move, as with Right
        // on the last name.
        EXPECT_TRUE(GridMove(*c.grid, c.key, &selection, c.count));
        EXPECT_EQ(selection, c.to);
    }
    std::int16_t selection = 3;
    // Enter is not a move: the call returns false and leaves the selection alone, so the key is
    // still there for the caller to act on.
    EXPECT_FALSE(GridMove(kNarrow, kKeyEnter, &selection, 5));
    EXPECT_EQ(selection, 3);
}

// Checks the drawing through the console's cells, so ScrShow has to follow GridDraw before At or
// Attr is read. The bar changes the background half of the attribute and keeps the letters'
// colour: New goes from 0x6B to 0x7B, a name from 0x6E to 0x7E.
TEST_F(ListsTest, TheGridWritesItsSlotsAndTheLightBar) {
    OpenScreen();
    const std::vector<std::string> names = {"ARC", "BAKERY", "C"};
    std::int16_t selection = 0;
    GridDraw(kNarrow, names, &selection);
    ScrShow();
    EXPECT_EQ(At(16, 32, 3), "New");
    EXPECT_EQ(screen.Attr(16, 32), 0x7B);  // the bar on New
    EXPECT_EQ(At(16, 37, 3), "ARC");
    EXPECT_EQ(screen.Attr(16, 37), 0x6E);
    EXPECT_EQ(At(16, 42, 5), "BAK  ");     // cut to the slot's three cells
    EXPECT_EQ(At(16, 47, 1), "C");
    // Slot 2 is BAKERY, because New takes slot 0 and ARC slot 1.
    selection = 2;
    GridDraw(kNarrow, names, &selection);
    ScrShow();
    EXPECT_EQ(screen.Attr(16, 32), 0x6B);  // New in the list rows' colour
    for (std::uint16_t col = 42; col < 45; ++col) EXPECT_EQ(screen.Attr(16, col), 0x7E);
    EXPECT_EQ(screen.CursorRow(), 16);
    EXPECT_EQ(screen.CursorCol(), 42);
    // The wide grid: 8-cell names four to a row; the selection is limited to what is there.
    std::vector<std::string> wide = {"ONE", "TWO", "THREE", "FOUR", "FIVE"};
    // A selection past the end is corrected through the pointer: 40 becomes 5, the slot of the
    // fifth name. In rows of four, slot 5 is the second slot of the second row, hence row 15 and
    // column 42.
    selection = 40;
    GridDraw(kWide, wide, &selection);
    ScrShow();
    EXPECT_EQ(selection, 5);
    EXPECT_EQ(At(14, 62, 5), "THREE");
    EXPECT_EQ(At(15, 32, 4), "FOUR");
    EXPECT_EQ(At(15, 42, 4), "FIVE");
    // The bar fills the eight cells of the slot, not just the four letters of FIVE.
    for (std::uint16_t col = 42; col < 50; ++col) EXPECT_EQ(screen.Attr(15, col), 0x7E);
}

// In the monochrome set New and the names share 0x0F, and the bar is 0x70 on either. The
// attributes are switched after the screen is opened and before the grid is drawn.
TEST_F(ListsTest, TheGridTakesTheMonochromeSlots) {
    OpenScreen();
    SetupAttrsInit(false);
    std::int16_t selection = 0;
    GridDraw(kNarrow, {"ARC"}, &selection);
    ScrShow();
    EXPECT_EQ(screen.Attr(16, 32), 0x70);  // the bar on New
    EXPECT_EQ(screen.Attr(16, 37), 0x0F);  // a name
    selection = 1;
    GridDraw(kNarrow, {"ARC"}, &selection);
    ScrShow();
    EXPECT_EQ(screen.Attr(16, 32), 0x0F);  // New in the list rows' slot
    EXPECT_EQ(screen.Attr(16, 37), 0x70);
}

// ---- The name dialog ------------------------------------------------------------------------

TEST_F(ListsTest, AskNameReturnsWhatWasTyped) {
    static const char* const help[] = {"Enter the new file extension.", ""};
    // In a field of three, the letters after the third overtype the last cell: abcdef passes
    // through abc, abd and abe to abf. A name of blanks counts as none given. The dialog returns
    // the letters as typed; upper-casing is left to the pages that call it.
    struct Case {
        const char* name;
        std::string typed;
        KeyCode ending;
        bool given;
        const char* result;
    } cases[] = {
        {"a name", "doc", kKeyEnter, true, "doc"},
        {"Esc", "doc", kKeyEsc, false, ""},
        {"nothing typed", "", kKeyEnter, false, ""},
        {"only blanks", "  ", kKeyEnter, false, ""},
        {"cut to the field", "abcdef", kKeyEnter, true, "abf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenScreen();
        Type(c.typed);
        Press({c.ending});
        std::string name;
        EXPECT_EQ(AskName(help, 3, &name), c.given);
        // When no name was given the content of the string is not checked, so a caller should go
        // by the returned bool.
        if (c.given) {
            EXPECT_EQ(name, c.result);
        }
        // These cells are read after AskName has returned: the dialog leaves its box on the
        // screen, and the caller has to draw over it.
        EXPECT_EQ(At(16, 34, 29), "Enter the new file extension.");
        EXPECT_EQ(At(18, 34, 11), " Enter Esc ");
        EXPECT_EQ(screen.Attr(16, 40), 0x1F);
        EXPECT_EQ(screen.Attr(17, 34), 0x70);
    }
}

TEST_F(ListsTest, AskNameRefusesAnEqualsSignAndAsksAgain) {
    static const char* const help[] = {"Enter a name for this query path.", ""};
    // Reads 0 to 3 are a, =, b and Enter, so read 4 is the first key of the second round, when the
    // message must already be showing.
    LookAt(4, [&] { EXPECT_EQ(At(17, 43, 28), "'=' is an illegal character."); });
    Type("a=b");
    Press({kKeyEnter});
    Type("ab");
    Press({kKeyEnter});
    std::string name;
    EXPECT_TRUE(AskName(help, 8, &name));
    EXPECT_EQ(name, "ab");
}

// ---- Skip list ------------------------------------------------------------------------------

TEST_F(ListsTest, SkipListShowsTheExtensionsSortedAndWritesThemBack) {
    // The repeated doc is shown and stored once. The order is by character code, so the capital
    // TXT comes before doc; the page does not change the case of extensions that were already in
    // the line.
    SettingsSetLine(kFixedSkip, "SKIP=doc,TXT,doc");
    LookAt(0, [&] {
        EXPECT_EQ(At(2, 47, 11), " skip list ");
        EXPECT_EQ(At(3, 32, 41), "Zk can perform faster queries by skipping");
        EXPECT_EQ(At(19, 32, 23), " \x18 \x19 \x1B \x1A Enter Del Esc ");
        EXPECT_EQ(At(16, 32, 3), "New");
        EXPECT_EQ(At(16, 37, 3), "TXT");
        EXPECT_EQ(At(16, 42, 3), "doc");
        EXPECT_EQ(At(16, 47, 3), "   ");
    });
    Press({kKeyPgDn});
    EXPECT_EQ(PageSkipList(), kKeyPgDn);
    // PgDn writes the line back sorted and without the duplicate although nothing was edited.
    EXPECT_EQ(Line(kFixedSkip), "SKIP=TXT,doc");
}

TEST_F(ListsTest, SkipListAddsRemovesAndKeepsTheLineOnEsc) {
    // The loaded line is OBJ,EXE but the grid is sorted, so Right lands on EXE and Del leaves OBJ.
    // After a Del the bar stays in its slot and the next name moves under it, which is why two
    // Dels in a row empty the list. PgUp and PgDn both store; Esc drops the edits and leaves even
    // the order of the line as it was.
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;
        std::string typed;        // typed in the name dialog, after the keys
        KeyCode ending;
        const char* line;
    } cases[] = {
        {"an extension added, upper-cased", {kKeyEnter}, "bak", kKeyPgDn, "SKIP=BAK,EXE,OBJ"},
        {"Del on an extension", {kKeyRight, kKeyDel}, "", kKeyPgUp, "SKIP=OBJ"},
        {"Del on New does nothing", {kKeyDel}, "", kKeyPgDn, "SKIP=EXE,OBJ"},
        {"Enter on an extension does nothing", {kKeyRight, kKeyEnter}, "", kKeyPgDn,
         "SKIP=EXE,OBJ"},
        {"all removed: the line goes", {kKeyRight, kKeyDel, kKeyDel}, "", kKeyPgDn, ""},
        {"Esc keeps the line", {kKeyRight, kKeyDel}, "", kKeyEsc, "SKIP=OBJ,EXE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The line is set again for each case, because the case before has usually rewritten it.
        SettingsSetLine(kFixedSkip, "SKIP=OBJ,EXE");
        for (KeyCode key : c.keys) Press({key});
        if (!c.typed.empty()) {
            Type(c.typed);
            Press({kKeyEnter});
        }
        Press({c.ending});
        EXPECT_EQ(PageSkipList(), c.ending);
        EXPECT_EQ(Line(kFixedSkip), c.line);
    }
}

TEST_F(ListsTest, TheNineteenthExtensionBeeps) {
    std::string line = "SKIP=";
    // Builds A to R, 18 extensions, with a comma after all but the last.
    for (char c = 'A'; c < 'A' + 18; ++c) line += std::string(1, c) + (c < 'A' + 17 ? "," : "");
    SettingsSetLine(kFixedSkip, line.c_str());
    // With the grid full, Enter on New beeps without opening the name dialog, so PgDn is read by
    // the grid and ends the page.
    Press({kKeyEnter, kKeyPgDn});
    EXPECT_EQ(PageSkipList(), kKeyPgDn);
    EXPECT_EQ(screen.Bells(), 1);
    EXPECT_EQ(Line(kFixedSkip), line);
}

TEST_F(ListsTest, SkipListOfManyExtensionsShowsWhatFits) {
    // 24 extensions 0A, 1A, ... 9A, 0B, ... 3C: a line of 76 characters.
    std::string line = "SKIP=";
    // The digit runs fastest and the letter changes every ten: i = 13 gives 3B. Sorting therefore
    // has to reorder the line, which makes the positions checked below meaningful.
    for (int i = 0; i < 24; ++i) line += std::string(1, static_cast<char>('0' + i % 10)) +
                                         static_cast<char>('A' + i / 10) + ",";
    line.pop_back();
    ASSERT_EQ(SettingsSetLine(kFixedSkip, line.c_str()), 0);
    // Read 1 comes after Down has been handled, so the check also covers a grid that was redrawn.
    // Slot 17 is 2 x 8 + 1, the second slot of the third row: row 18, column 37.
    LookAt(1, [&] {
        // In order 0A 0B 0C 1A ... 3C 4A 4B 5A ...: the 17th and 18th are 6A and 6B, on the
        // third row.
        EXPECT_EQ(At(18, 37, 2), "6A");
        EXPECT_EQ(At(18, 42, 2), "6B");
        EXPECT_EQ(At(18, 47, 2), "  ");
        EXPECT_EQ(At(19, 32, 2), " \x18");
    });
    Press({kKeyDown, kKeyEsc});
    EXPECT_EQ(PageSkipList(), kKeyEsc);
    EXPECT_EQ(Line(kFixedSkip), line);
}

// ---- Query path dictionary ------------------------------------------------------------------

TEST_F(ListsTest, DictionaryPageShowsNamesAndEndsWithTheMenuRedrawn) {
    Insert(kListPaths, "PATH.TEXT=C:\\TEXT;");
    Insert(kListPaths, "PATH.LONGERNAME=C:\\X;");
    LookAt(0, [&] {
        EXPECT_EQ(At(2, 41, 23), " query path dictionary ");
        EXPECT_EQ(At(3, 32, 35), "Each entry in this dictionary is an");
        EXPECT_EQ(At(14, 32, 3), "New");
        EXPECT_EQ(At(14, 42, 8), "LONGERNA");
        EXPECT_EQ(At(14, 52, 4), "TEXT");
        EXPECT_EQ(At(20, 32, 33), " \x18 \x19 \x1B \x1A Enter Del PgUp PgDn Esc ");
    });
    Press({kKeyEsc});
    EXPECT_EQ(PageQueryPathDictionary(), kKeyEsc);
    // The page has already returned here; ScrShow brings the menu it redrew to the console, where
    // At can read it.
    ScrShow();
    EXPECT_EQ(At(0, 14, 11), " Setup 2.0 ");
}

TEST_F(ListsTest, DictionaryNewEntryWithTwoPaths) {
    Press({kKeyEnter});
    Type("text");
    Press({kKeyEnter});
    // Read 6 is the editor's first key: Enter on New is read 0, the four letters are 1 to 4 and
    // the dialog's Enter is 5. The name has been upper-cased by then. The bar runs from column 9
    // to 72, 64 cells, the same maximum the split tests use for a path.
    LookAt(6, [&] {
        EXPECT_EQ(At(1, 23, 33), " query path definition for: TEXT ");
        EXPECT_EQ(At(4, 6, 13), "C:\\TEXT\\*.DOC");
        EXPECT_EQ(At(7, 6, 2), " 1");
        EXPECT_EQ(At(21, 6, 2), "15");
        EXPECT_EQ(At(22, 6, 13), " \x18 \x19 End Esc ");
        EXPECT_EQ(screen.Attr(7, 9), 0x7E);
        EXPECT_EQ(screen.Attr(7, 72), 0x7E);
    });
    Type("C:\\TEXT\\*.DOC");
    Press({kKeyEnter});
    Type("D:\\NOTES");
    // End stores the definition and returns to the grid; PgDn is then read by the grid and ends
    // the page.
    Press({kKeyEnd, kKeyPgDn});
    EXPECT_EQ(PageQueryPathDictionary(), kKeyPgDn);
    EXPECT_EQ(Texts(List(kListPaths)), "PATH.TEXT=C:\\TEXT\\*.DOC;D:\\NOTES;\n");
}

// Runs the page three times on the same list. Edits and deletions go straight into the list, so
// they stay when the page is left with Esc, unlike those of the skip list.
TEST_F(ListsTest, DictionaryEditsDeletesAndRefusesTheTwentyFourth) {
    Insert(kListPaths, "PATH.TEXT=C:\\A;");
    // A typed name that exists edits that entry.
    Press({kKeyEnter});
    // The typed name is upper-cased before it is looked up, so "Text" finds PATH.TEXT. Down then
    // passes the path already there, and the new one becomes the second.
    Type("Text");
    Press({kKeyEnter, kKeyDown});
    Type("C:\\B");
    Press({kKeyEnd, kKeyEsc});
    PageQueryPathDictionary();
    EXPECT_EQ(Texts(List(kListPaths)), "PATH.TEXT=C:\\A;C:\\B;\n");
    // Del removes at once.
    Press({kKeyRight, kKeyDel, kKeyEsc});
    PageQueryPathDictionary();
    EXPECT_EQ(ListCount(List(kListPaths)), 0);
    // With 23 entries New beeps.
    for (int i = 0; i < 23; ++i) Insert(kListPaths, "PATH.N" + std::to_string(10 + i) + "=X;");
    Press({kKeyEnter, kKeyEsc});
    PageQueryPathDictionary();
    EXPECT_EQ(screen.Bells(), 1);
    EXPECT_EQ(ListCount(List(kListPaths)), 23);
}

TEST_F(ListsTest, DefinitionEditorCases) {
    struct Case {
        const char* name;
        const char* entry;
        std::vector<KeyCode> keys;  // a 0 types the text of the case at that point
        std::string typed;
        const char* after;          // the dictionary afterwards
    } cases[] = {
        {"A;;B shows three lines and saves without the empty one", "PATH.X=A;;B",
         {kKeyEnd}, "", "PATH.X=A;B;\n"},
        {"Esc abandons every change", "PATH.X=A;B;", {kKeyDel, kKeyEnter, kKeyEsc}, "",
         "PATH.X=A;B;\n"},
        {"a path added on line 10 is the fourth", "PATH.X=A;B;C;",
         {kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown,
          kKeyDown, 0, kKeyEnd},
         "D", "PATH.X=A;B;C;D;\n"},
        {"clearing every line removes the entry", "PATH.X=A;B;", {kKeyDel, kKeyEnter, kKeyDel,
                                                                  kKeyEnd},
         "", ""},
        {"a cleared line keeps the cursor on its row", "PATH.X=A;B;C;",
         {kKeyDel, kKeyDown, 0, kKeyEnd}, "Z", "PATH.X=Z;C;\n"},
        {"a changed path replaces the old one", "PATH.X=A;B;", {kKeyDown, 0, kKeyEnd}, "Q",
         "PATH.X=A;Q;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry is put back for each case because saving replaces or removes it. The editor is
        // given the entry's text, and its result is read from the list.
        ListFree(List(kListPaths));
        Insert(kListPaths, c.entry);
        for (KeyCode key : c.keys) {
            if (key == 0) Type(c.typed);
            else Press({key});
        }
        EditQueryPathDefinition(c.entry);
        EXPECT_EQ(Texts(List(kListPaths)), c.after);
    }
}

// An empty path keeps a row of its own while the definition is shown; it is lost when the
// definition is saved, not when it is opened. Row 8 has the colour of a line without the bar.
TEST_F(ListsTest, DefinitionShowsThreeLinesForAnEmptyMiddlePath) {
    LookAt(0, [&] {
        EXPECT_EQ(At(7, 9, 2), "A ");
        EXPECT_EQ(At(8, 9, 2), "  ");
        EXPECT_EQ(At(9, 9, 2), "B ");
        EXPECT_EQ(screen.Attr(7, 9), 0x7E);
        EXPECT_EQ(screen.Attr(8, 9), 0x6F);
    });
    Press({kKeyEsc});
    EditQueryPathDefinition("PATH.X=A;;B");
}

TEST_F(ListsTest, DefinitionRefusesAPathThatMakesItTooLong) {
    std::string entry = "PATH.X=";
    for (int i = 0; i < 3; ++i) entry += std::string(60, static_cast<char>('a' + i)) + ";";
    Insert(kListPaths, entry);
    // 3 x 61 = 183 characters; a path of 51 makes 234.
    screen.atBell = [&] {
        EXPECT_EQ(At(10, 9, 56), "too many characters, exceeds the maximum query path size");
    };
    for (int i = 0; i < 3; ++i) Press({kKeyDown});
    Type(std::string(51, 'z'));
    // Enter is where the path is refused. End then saves without a second beep and without the
    // refused path, so the entry ends up as it began.
    Press({kKeyEnter, kKeyEnd});
    EditQueryPathDefinition(entry);
    EXPECT_EQ(screen.Bells(), 1);
    EXPECT_EQ(Texts(List(kListPaths)), entry + "\n");
}

TEST_F(ListsTest, AnEntryNotOpenedIsSavedAsLoaded) {
    // Forty paths of a hundred characters do not fit a line; what fits is loaded, shown and
    // left as it was unless it is opened.
    std::string many = "PATH.MANY=";
    // This line comes to 10 + 40 x 101 = 4050 characters. It shows up neither in the list nor in
    // the saved file.
    for (int i = 0; i < 40; ++i) many += std::string(100, static_cast<char>('a' + i % 26)) + ";";
    // Leading blanks, empty paths and paths of more than 64 characters are things that a split and
    // join would change, so this text shows whether an entry was rebuilt or left alone.
    const std::string fits = "PATH.ODD=  a;;" + std::string(100, 'x') + ";" +
                             std::string(80, 'y') + ";;;";
    LoadEnv(many + "\r\nPATH.A=C:\\A;\r\n" + fits + "\r\nRES=C:\\ZK\r\n");
    // Right and Del remove PATH.A, and the bar is then on PATH.ODD. Enter opens it and Esc leaves
    // its editor, which must not touch the stored text.
    Press({kKeyRight, kKeyDel, kKeyEnter, kKeyEsc, kKeyPgDn});
    EXPECT_EQ(PageQueryPathDictionary(), kKeyPgDn);
    EXPECT_EQ(Texts(List(kListPaths)), fits + "\n");
    SettingsSave();
    // The saved file begins with a TOG line although the loaded one had none, and the fixed lines
    // come before the list entries.
    EXPECT_EQ(ReadEnv(), "TOG=1,0,0,,,,1,1,,1,0,,,1,1,,0,,,,,,0,,0,1,1,1,,0,0,,,,,,\r\n"
                         "RES=C:\\ZK\r\n" + fits + "\r\n");
}

// ---- Tabs and margins, compile commands -----------------------------------------------------

TEST_F(ListsTest, TabsPageShowsDefaultNewAndTheExtensions) {
    Insert(kListTabs, "TAB.C=5,9");
    Insert(kListTabs, "TAB.HTML=2");
    LookAt(0, [&] {
        EXPECT_EQ(At(2, 45, 15), " tabs & margin ");
        EXPECT_EQ(At(3, 31, 43), "Zk classifies files by file name extension.");
        EXPECT_EQ(At(16, 31, 7), "Default");
        EXPECT_EQ(At(16, 41, 3), "New");
        EXPECT_EQ(At(16, 46, 3), "C  ");
        EXPECT_EQ(At(16, 51, 4), "HTM ");
        for (std::uint16_t col = 31; col < 38; ++col) EXPECT_EQ(screen.Attr(16, col), 0x7E);
        EXPECT_EQ(screen.Attr(16, 41), 0x6B);
        EXPECT_EQ(At(21, 31, 33), " \x18 \x19 \x1B \x1A Enter Del PgUp PgDn Esc ");
    });
    // Right from Default has passed over the covered slot, so the bar is on New at column 41.
    LookAt(1, [&] {
        for (std::uint16_t col = 41; col < 44; ++col) EXPECT_EQ(screen.Attr(16, col), 0x7B);
    });
    Press({kKeyRight, kKeyPgDn});
    EXPECT_EQ(PageTabsAndMargins(), kKeyPgDn);
    ScrShow();
    EXPECT_EQ(At(0, 14, 11), " Setup 2.0 ");
}

TEST_F(ListsTest, TabsAndMarginEditorCases) {
    // The stops are stored first and the margin last, after an R: 72 and 9,17 become "9,17,R72".
    // With a margin and no stops the comma stays in front, as in "TAB=,R60". Default is stored in
    // the fixed TAB line, an extension in an entry of its own, so both are checked in each case.
    struct Case {
        const char* name;
        const char* tabLine;              // the TAB= line
        const char* entry;                // a TAB. entry, or ""
        std::vector<KeyCode> grid;        // keys in the grid before the editor
        std::vector<std::string> typed;   // each followed by its key below
        std::vector<KeyCode> keys;
        const char* tabAfter;
        const char* tableAfter;
    } cases[] = {
        {"Default without TAB= shows 9,17 and End stores it", "", "", {kKeyEnter}, {},
         {kKeyEnd}, "TAB=9,17", ""},
        {"stops 9,17 with margin 72", "", "TAB.C=5,9", {kKeyRight, kKeyRight, kKeyEnter},
         {"72", "9,17"}, {kKeyEnter, kKeyEnd}, "", "TAB.C=9,17,R72\n"},
        {"a margin and no stops", "TAB=9,17", "", {kKeyEnter}, {"60", ""},
         {kKeyDown, kKeyEnd}, "TAB=,R60", ""},
        {"Esc abandons the editor", "TAB=9,17", "", {kKeyEnter}, {"60"}, {kKeyEnter, kKeyEsc},
         "TAB=9,17", ""},
        {"a new extension", "", "", {kKeyRight, kKeyEnter}, {"asm", "40", "5,9"},
         {kKeyEnter, kKeyEnter, kKeyEnd}, "", "TAB.ASM=5,9,R40\n"},
        {"Del removes an extension", "", "TAB.C=5,9", {kKeyRight, kKeyRight, kKeyDel}, {}, {}, "",
         ""},
        {"Del on Default and New changes nothing", "TAB=9,17", "TAB.C=5,9",
         {kKeyDel, kKeyRight, kKeyDel}, {}, {}, "TAB=9,17", "TAB.C=5,9\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsSetLine(kFixedTab, c.tabLine);
        ListFree(List(kListTabs));
        if (*c.entry) Insert(kListTabs, c.entry);
        for (KeyCode key : c.grid) Press({key});
        // Counts the texts used so far. For a new extension the first goes to the name dialog, and
        // the rest go to the editor's fields in order.
        std::size_t typed = 0;
        // A new extension is typed into the name dialog first.
        if (std::string(c.name) == "a new extension") {
            Type(c.typed[typed++]);
            Press({kKeyEnter});
        }
        for (KeyCode key : c.keys) {
            // While texts remain, a key is preceded by clearing and filling the current field;
            // later keys are pressed alone. An empty text still clears its field, which is how the
            // case without stops gets rid of 9,17.
            if (typed < c.typed.size()) {
                // Clear the field and type the new text.
                for (int i = 0; i < 8; ++i) Press({kKeyDel});
                Type(c.typed[typed++]);
            }
            Press({key});
        }
        // This Esc is for the grid. In the case that abandons the editor, the editor has already
        // used up an Esc of its own.
        Press({kKeyEsc});
        EXPECT_EQ(PageTabsAndMargins(), kKeyEsc);
        EXPECT_EQ(Line(kFixedTab), c.tabAfter);
        EXPECT_EQ(Texts(List(kListTabs)), c.tableAfter);
    }
}

TEST_F(ListsTest, TabsEditorShowsTheStoredValueAgain) {
    Insert(kListTabs, "TAB.C=9,17,R72");
    LookAt(0, [&] {
        EXPECT_EQ(At(2, 40, 24), " tabs & margins for: .C ");
        EXPECT_EQ(At(7, 31, 17), "Right margin: 72 ");
        EXPECT_EQ(At(16, 31, 10), "Tab stops:");
        // The margin is taken out of the stops but the comma before it stays in the field. Storing
        // it again must not double that comma, which the unchanged entry after End confirms.
        EXPECT_EQ(At(17, 31, 6), "9,17, ");
        EXPECT_EQ(At(21, 31, 13), " \x18 \x19 End Esc ");
    });
    Press({kKeyEnd});
    EditTabsAndMargin("C", false);
    EXPECT_EQ(Texts(List(kListTabs)), "TAB.C=9,17,R72\n");
    // Cleared stops and margin 0 store 0, which reopens with empty stops.
    Press({kKeyDel, kKeyDel, kKeyDel});
    Type("0");
    Press({kKeyEnter});
    // The field holds "9,17,", five characters, so six Dels are enough to empty it.
    for (int i = 0; i < 6; ++i) Press({kKeyDel});
    Press({kKeyEnd});
    EditTabsAndMargin("C", false);
    EXPECT_EQ(Texts(List(kListTabs)), "TAB.C=0\n");
    // The read counter runs on through the whole test, so its present value is the number of the
    // next editor's first read.
    LookAt(screen.reads, [&] { EXPECT_EQ(At(17, 31, 3), "   "); });
    Press({kKeyEsc});
    EditTabsAndMargin("C", false);
}

// Here the limit is checked after the name has been typed: New opens its dialog even at 37
// extensions, and the beep comes once the name turns out to be a new one. The bar is still on New
// afterwards, so one Right reaches the first extension.
TEST_F(ListsTest, TheThirtyEighthExtensionIsRefused) {
    for (int i = 0; i < 37; ++i) Insert(kListTabs, "TAB.X" + std::to_string(10 + i) + "=5");
    Press({kKeyRight, kKeyEnter});
    Type("new");
    Press({kKeyEnter});
    Press({kKeyRight, kKeyEnter, kKeyEnd});  // an existing one can still be edited
    Press({kKeyEsc});
    PageTabsAndMargins();
    EXPECT_EQ(screen.Bells(), 1);
    EXPECT_EQ(ListCount(List(kListTabs)), 37);
    EXPECT_EQ(ListFind(List(kListTabs), "TAB.NEW"), nullptr);
    EXPECT_STREQ(ListAt(List(kListTabs), 0), "TAB.X10=5");
}

TEST_F(ListsTest, CompilePageCases) {
    Insert(kListCompile, "COMP.ASM=masm %;");
    LookAt(0, [&] {
        EXPECT_EQ(At(2, 47, 11), " compilers ");
        EXPECT_EQ(At(15, 32, 3), "New");
        EXPECT_EQ(At(15, 37, 3), "ASM");
    });
    // A new extension: typed c, the command confirmed with Enter.
    Press({kKeyEnter});
    Type("c");
    Press({kKeyEnter});
    // Reads 0 to 2 are Enter on New, the letter c and the dialog's Enter; read 3 is the first key
    // of the command editor.
    LookAt(3, [&] {
        EXPECT_EQ(At(2, 40, 24), " compiler statement: .C ");
        EXPECT_EQ(At(7, 32, 16), "Compile command:");
        EXPECT_EQ(screen.Attr(9, 32), 0x7E);
    });
    Type("cc -c %");
    Press({kKeyEnter});
    // Esc in the command editor of a new extension creates nothing.
    Press({kKeyEnter});
    Type("pas");
    Press({kKeyEnter});
    Type("tpc %");
    Press({kKeyEsc});
    // Up stores nothing either; End stores.
    Press({kKeyRight, kKeyEnter});
    Type("x");
    Press({kKeyUp});
    Press({kKeyRight, kKeyRight, kKeyEnter, kKeyEnd});
    Press({kKeyPgDn});
    EXPECT_EQ(PageCompileCommands(), kKeyPgDn);
    EXPECT_EQ(Texts(List(kListCompile)), "COMP.ASM=masm %;\nCOMP.C=cc -c %\n");
    // An empty command is stored as empty; Del removes.
    Press({kKeyRight, kKeyRight, kKeyEnter});
    for (int i = 0; i < 10; ++i) Press({kKeyDel});
    Press({kKeyEnd});
    Press({kKeyLeft, kKeyDel, kKeyEsc});  // the grid stays on C after its editor
    EXPECT_EQ(PageCompileCommands(), kKeyEsc);
    EXPECT_EQ(Texts(List(kListCompile)), "COMP.C=\n");
}

TEST_F(ListsTest, TheThirtyNinthCompileCommandIsRefused) {
    // The numbers 10 to 47 give 38 different names. As on the tabs page, the name is asked for
    // before the refusal.
    for (int i = 0; i < 38; ++i) Insert(kListCompile, "COMP.X" + std::to_string(10 + i) + "=cc");
    Press({kKeyEnter});
    Type("new");
    Press({kKeyEnter, kKeyEsc});
    PageCompileCommands();
    EXPECT_EQ(screen.Bells(), 1);
    EXPECT_EQ(ListCount(List(kListCompile)), 38);
}

TEST_F(ListsTest, ACompileCommandTakesWhatItsLineCanHold) {
    // COMP.<ext>= and the command stay within 49 characters: 41 for a short extension, 40 for
    // a three-letter one, less for a long one read from the file. The field shows what is stored.
    EXPECT_EQ(CompileCommandWidth("C"), 41);
    EXPECT_EQ(CompileCommandWidth("AB"), 41);
    EXPECT_EQ(CompileCommandWidth("PAS"), 40);
    EXPECT_EQ(CompileCommandWidth("LONGEXT"), 36);
    EXPECT_EQ(CompileCommandWidth(std::string(43, 'E')), 0);
    EXPECT_EQ(CompileCommandWidth(std::string(60, 'E')), 0);
    struct Case {
        const char* extension;
        std::string typed;
        std::string shown;
    } cases[] = {
        // The last typed character overtypes the field's last cell.
        {"PAS", std::string(39, 'a') + "bZ", std::string(39, 'a') + "Z"},
        {"C", std::string(40, 'a') + "bZ", std::string(40, 'a') + "Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        ListFree(List(kListCompile));
        Press({kKeyEnter});
        Type(c.extension);
        Press({kKeyEnter});
        Type(c.typed);
        // Just before End: the grid's Enter, the extension and its Enter, the command.
        LookAt(screen.reads + 2 + static_cast<int>(std::strlen(c.extension)) +
                   static_cast<int>(c.typed.size()),
               [&] { EXPECT_EQ(At(9, 32, 42), c.shown + std::string(42 - c.shown.size(), ' ')); });
        Press({kKeyEnd, kKeyEsc});
        PageCompileCommands();
        EXPECT_EQ(Texts(List(kListCompile)), "COMP." + std::string(c.extension) + "=" + c.shown + "\n");
    }
}

// A line with more extensions than the grid shows is rewritten by PgUp or PgDn when something was
// removed; a shorter line is written sorted even without an edit.
TEST_F(ListsTest, ASkipLineOfMoreExtensionsThanThePageShowsStaysAsLoaded) {
    // 19 three-letter extensions: 80 characters, loaded whole and written back as they were
    // unless the page changes them.
    std::string line = "SKIP=";
    // The extensions run from SSS down to AAA, so a line that had been sorted and written back
    // would differ from the loaded one. Its length is 5 + 19 x 3 + 18 commas = 80.
    for (char c = 'S'; c >= 'A'; --c) line += std::string(3, c) + (c > 'A' ? "," : "");
    ASSERT_EQ(line.size(), 80u);
    LoadEnv(line + "\r\nRES=C:\\ZK\r\n");
    ASSERT_EQ(Line(kFixedSkip), line);
    for (KeyCode ending : {kKeyPgDn, kKeyPgUp, kKeyEsc}) {
        Press({kKeyDown, kKeyUp, kKeyEnter, ending});  // Enter on New with 19 only beeps
        EXPECT_EQ(PageSkipList(), ending);
        EXPECT_EQ(Line(kFixedSkip), line);
    }
    // One beep for each of the three endings, from Enter on New with the grid full.
    EXPECT_EQ(screen.Bells(), 3);
    // Del changes it: the rest is written, sorted, the extensions the grid did not show too.
    Press({kKeyRight, kKeyDel, kKeyPgDn});
    EXPECT_EQ(PageSkipList(), kKeyPgDn);
    std::string rest = "SKIP=";
    for (char c = 'B'; c <= 'S'; ++c) rest += std::string(3, c) + (c < 'S' ? "," : "");
    EXPECT_EQ(Line(kFixedSkip), rest);
    // Saved and loaded again, it is the same line.
    SettingsSave();
    LoadEnv(ReadEnv());
    EXPECT_EQ(Line(kFixedSkip), rest);
}

// A comma or a blank inside an extension would not survive as one name in the comma-separated
// line, so such names are refused before they are stored.
TEST_F(ListsTest, ASkipExtensionWithACommaOrABlankIsRefused) {
    for (const char* bad : {"a,b", "a b", ",", "=x"}) {
        SCOPED_TRACE(bad);
        SettingsSetLine(kFixedSkip, "SKIP=OBJ");
        // The console counts bells over the whole test, so each round compares with the count at
        // its own start.
        const int bells = screen.Bells();
        Press({kKeyEnter});
        Type(bad);
        Press({kKeyEnter});  // refused: the name is asked again
        Type("c");
        Press({kKeyEnter, kKeyPgDn});
        EXPECT_EQ(PageSkipList(), kKeyPgDn);
        // The name dialog itself turns down '=' with a message and no bell. The other names pass
        // the dialog and are refused by the page, which beeps once.
        EXPECT_EQ(screen.Bells(), bells + (bad[0] == '=' ? 0 : 1));
        EXPECT_EQ(Line(kFixedSkip), "SKIP=C,OBJ");
    }
    EXPECT_TRUE(SkipExtensionAllowed("BAK"));
    EXPECT_FALSE(SkipExtensionAllowed("A,B"));
    EXPECT_FALSE(SkipExtensionAllowed("A B"));
    // The function refuses '=' as well, although on the page the dialog stops it earlier, so a
    // caller without that dialog gets the same rule.
    EXPECT_FALSE(SkipExtensionAllowed("A=B"));
}

}  // namespace
}  // namespace zk::test
