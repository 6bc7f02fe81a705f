// The setting pages, in-process against the memory console: what each draws where it
// matters, and what each ending key stores, with the clamps and defaults of every page.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "setup/menu.h"
#include "setup/pages.h"
#include "setup/settings.h"
#include "tests/setup/setup_fixture.h"

namespace zk::test {
namespace {

class PagesTest : public SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        Load("RES=C:\\ZK\r\n");
    }
    void Field(std::uint16_t field, const char* text) { ASSERT_EQ(TogSetText(field, text), 0); }
    std::string Tog(std::uint16_t field) {
        return TogGetText(field);
    }
    // The title as it stands in the top border, from its first column.
    void ExpectTitle(const char* title, std::uint16_t col) {
        EXPECT_EQ(console.Text(2, col, static_cast<std::uint16_t>(std::strlen(title))), title);
    }
    void ExpectFooter(const char* footer, std::uint16_t bottom = 19, std::uint16_t left = 30) {
        EXPECT_EQ(console.Text(bottom, static_cast<std::uint16_t>(left + 2),
                               static_cast<std::uint16_t>(std::strlen(footer))),
                  footer);
        EXPECT_EQ(console.Attr(bottom, static_cast<std::uint16_t>(left + 2)), 0x6E);
    }
};

// ---- Two-way choices ------------------------------------------------------------------------

// What each choice page shows, as the design places it: the title's first column, the
// choice's row as it reads from column 32 (the prompt, then the two labels), and the columns
// of the two labels.
struct ChoiceCase {
    const Page* page;
    const char* title;
    std::uint16_t titleCol;
    std::uint16_t field;      // the TOG= field number
    std::uint16_t row;
    const char* rowText;
    std::uint16_t firstCol, secondCol;
    bool oneIsSecond;         // a 1 in the field stands for the second label (tab key action)
    bool leavesOnUpDown;
    std::uint16_t bottom;
};

const ChoiceCase kChoicePages[] = {
{&PageInsertTypeoverMode, " insert/typeover mode ", 41,
     9, 11, "Start-up mode: Insert Typeover", 47, 54, false, true, 19},
    {&PageVideoZoom, " video zoom ", 46,
     10, 7, "Start-up in this mode? Yes No", 55, 59, false, false, 19},
    {&PageShowChangeLines, " show change lines ", 43,
     16, 9, "Start-up with show changes lines: On Off", 66, 69, false, false, 19},
    {&PageAutoPrompt, " auto-prompt ", 46,
     24, 8, "Set auto-prompt: On Off", 49, 52, false, false, 19},
    {&PageAutoIndent, " auto-indent ", 46,
     13, 9, "Set auto-indent: On Off", 49, 52, false, false, 19},
    {&PageTabKeyAction, " tab key action ", 44,
     22, 15, "Select: motion push", 40, 47, true, false, 19},
    {&PageShowHideMargin, " show/hide margin ", 43,
     14, 18, "Show margin? Yes No", 45, 49, false, false, 20},
    {&PageQueryMethod, " query method ", 45,
     25, 10, "Natural Language Query Reqular Expression", 32, 55, false, false, 19},
    {&PageIgnoreCaseQuery, " ignore letter capitalization ", 37,
     27, 9, "Ignore letter capitalization: On Off", 62, 65, false, false, 19},
    {&PageQueryMarks, " query marks ", 46,
     26, 8, "Set Query Marks: On Off", 49, 52, false, false, 19},
    {&PageIgnoreCaseSearch, " ignore letter capitalization ", 37,
     0, 9, "Ignore letter capitalization: On Off", 62, 65, false, false, 19},
    {&PageRegularExpressionSearch, " regular expression search ", 39,
     1, 12, "Regular expression search: On Off", 59, 62, false, false, 19},
    {&PageRestoreLastSession, " restore last session ", 41,
     30, 9, "Disable z/r start-up? Yes No", 54, 58, false, true, 19},
};

TEST_F(PagesTest, ChoicePagesDrawTheirTitlePromptAndLabels) {
    for (const ChoiceCase& c : kChoicePages) {
        SCOPED_TRACE(c.title);
        Field(c.field, "1");
        Keys({0x5100});  // PgDn
        EXPECT_EQ((*c.page)(), 0x5100);
        ExpectTitle(c.title, c.titleCol);
        ExpectFooter(" \x1B \x1A PgUp PgDn Esc ", c.bottom);
        EXPECT_EQ(console.Text(3, 32, 1), c.page == &PageShowHideMargin ? "W" : " ");
        EXPECT_EQ(console.Text(c.row, 32, static_cast<std::uint16_t>(std::strlen(c.rowText))),
                  c.rowText);
        // The field holds 1: the bar is on the first label, except for the tab key action.
        std::uint16_t barCol = c.oneIsSecond ? c.secondCol : c.firstCol;
        EXPECT_EQ(console.Attr(c.row, barCol), 0x7E);
        EXPECT_EQ(console.CursorRow(), c.row);
        EXPECT_EQ(console.CursorCol(), barCol);
        EXPECT_EQ(console.Attr(c.row, c.oneIsSecond ? c.firstCol : c.secondCol), 0x6E);
    }
    // The query method's labels are too long for its prompt's row: the prompt stands above.
    Keys({0x011B});  // Esc
    PageQueryMethod();
    EXPECT_EQ(console.Text(9, 32, 22), "Select a query method:");
}

TEST_F(PagesTest, ChoicePagesStoreTheChosenLabel) {
    for (const ChoiceCase& c : kChoicePages) {
        SCOPED_TRACE(c.title);
        // Start on the field's value, switch to the other label, leave with PgUp: stored.
        // (Left and Right both switch; either way the page stores the other value.)
        Field(c.field, "1");
        Keys({kKeyRight, kKeyPgUp});
        EXPECT_EQ((*c.page)(), kKeyPgUp);
        EXPECT_EQ(Tog(c.field), "0");
        Keys({kKeyLeft, kKeyPgDn});
        EXPECT_EQ((*c.page)(), kKeyPgDn);
        EXPECT_EQ(Tog(c.field), "1");
        // Esc leaves the field as it was, even after the choice moved.
        Keys({kKeyRight, kKeyEsc});
        EXPECT_EQ((*c.page)(), kKeyEsc);
        EXPECT_EQ(Tog(c.field), "1");
        // An empty field starts on the first label (the tab key action on its index 0).
        Field(c.field, "");
        Keys({kKeyPgDn});
        (*c.page)();
        EXPECT_EQ(Tog(c.field), c.oneIsSecond ? "0" : "1");
        // Up and Down end the choice only where the page allows it; elsewhere they are ignored.
        Field(c.field, "0");
        Keys({kKeyDown, kKeyPgDn});
        KeyCode ended = (*c.page)();
        EXPECT_EQ(ended, c.leavesOnUpDown ? kKeyDown : kKeyPgDn);
        console.FlushKeys();
        EXPECT_EQ(Tog(c.field), "0");
    }
}

TEST_F(PagesTest, StartUpModeAndTabKeyActionFollowTheirFields) {
    Field(9, "1");
    Keys({kKeyRight, kKeyUp});
    EXPECT_EQ(PageInsertTypeoverMode(), kKeyUp);  // the sequence shows the page again
    EXPECT_EQ(Tog(9), "0");                        // Typeover
    Field(22, "1");
    Keys({kKeyLeft, kKeyPgDn});                    // from "push" to "motion"
    EXPECT_EQ(PageTabKeyAction(), kKeyPgDn);
    EXPECT_EQ(Tog(22), "0");
}

TEST_F(PagesTest, ShowHideMarginShowsBothSamplesAndRedrawsTheMenu) {
    Keys({kKeyPgDn});
    PageShowHideMargin();
    EXPECT_EQ(console.Text(3, 32, 42), "When a right margin is set, Zk can either ");
    // The first box: top at row 5, text rows 6 to 9 with the margin; the second box below.
    EXPECT_EQ(static_cast<unsigned char>(console.Char(5, 32)), 0xDA);
    EXPECT_EQ(static_cast<unsigned char>(console.Char(5, 68)), 0xBF);
    EXPECT_EQ(console.Text(6, 34, 30), "XXX XXXXX X XXXX XXXXX XXXX X.");
    for (std::uint16_t row = 6; row <= 9; ++row) {
        EXPECT_EQ(static_cast<unsigned char>(console.Char(row, 64)), 0xB0) << row;
        EXPECT_EQ(console.Char(static_cast<std::uint16_t>(row + 7), 64), ' ') << row;
    }
    EXPECT_EQ(console.Text(11, 32, 11), "or hide it:");
    EXPECT_EQ(static_cast<unsigned char>(console.Char(17, 32)), 0xC0);
    // After the choice the title frame and the menu are drawn again (shown with the next page).
    ScrShow();
    EXPECT_EQ(console.Text(3, 6, 8), "Keyboard");
    EXPECT_EQ(console.Char(10, 64), ' ');
}

// ---- Light bars -----------------------------------------------------------------------------

TEST_F(PagesTest, CursorShapeBarStoresTheRowChosen) {
    Field(29, "");
    Keys({kKeyPgDn});
    EXPECT_EQ(PageCursorShape(), kKeyPgDn);
    ExpectTitle(" cursor shape ", 45);
    ExpectFooter(" \x18 \x19 PgUp PgDn Esc ");
    EXPECT_EQ(console.Text(8, 32, 20), "Select cursor shape:");
    EXPECT_EQ(console.Text(8, 53, 20), "Insert \x16 Typeover \xDB ");
    EXPECT_EQ(console.Text(9, 53, 20), "Insert \xDB Typeover \x16 ");
    EXPECT_EQ(console.Attr(8, 53), 0x7E);  // the empty field starts on the first line
    EXPECT_EQ(console.Attr(9, 53), 0x6E);
    EXPECT_EQ(Tog(29), "0");
    Keys({kKeyDown, kKeyPgUp});
    EXPECT_EQ(PageCursorShape(), kKeyPgUp);
    EXPECT_EQ(Tog(29), "1");
    Keys({kKeyDown, kKeyDown, kKeyUp, kKeyEsc});  // wraps both ways; Esc stores nothing
    Field(29, "0");
    EXPECT_EQ(PageCursorShape(), kKeyEsc);
    EXPECT_EQ(Tog(29), "0");
    Keys({kKeyUp, kKeyPgDn});
    PageCursorShape();
    EXPECT_EQ(Tog(29), "1");
}

TEST_F(PagesTest, TabCharacterProcessingBarAndItsStart) {
    const std::pair<const char*, std::uint16_t> starts[] = {
        {"", 13}, {"0", 7}, {"1", 10}, {"3", 16}, {"x", 13}, {"12", 13}};
    for (const auto& [text, row] : starts) {
        SCOPED_TRACE(text);
        Field(23, text);
        Keys({kKeyEsc});
        EXPECT_EQ(PageTabCharacterProcessing(), kKeyEsc);
        EXPECT_EQ(Tog(23), text);
        ScrShow();  // the redrawn menu shows; the bar was on the starting row before
    }
    Field(23, "");
    Keys({kKeyDown, kKeyDown, kKeyPgDn});  // 2 -> 3 -> 0
    EXPECT_EQ(PageTabCharacterProcessing(), kKeyPgDn);
    EXPECT_EQ(Tog(23), "0");
    Keys({kKeyUp, kKeyPgDn});  // 0 -> 3
    PageTabCharacterProcessing();
    EXPECT_EQ(Tog(23), "3");
}

TEST_F(PagesTest, TabCharacterProcessingDrawsItsWideWindow) {
    Field(23, "1");
    console.PushKey(kKeyDown);
    console.PushKey(kKeyEsc);
    PageTabCharacterProcessing();
    // Drawn before the last key was read: the bar on option 2 (row 13) after one Down.
    ExpectTitle(" tab character processing ", 39);
    EXPECT_EQ(console.Text(7, 29, 16), " 0  Transparency");
    EXPECT_EQ(console.Text(16, 29, 25), " 3  Partial Compression: ");
    EXPECT_EQ(console.Attr(13, 29), 0x7E);
    EXPECT_EQ(console.Attr(13, 31), 0x7E);
    EXPECT_EQ(console.Attr(13, 32), 0x6F);
    EXPECT_EQ(console.Attr(10, 29), 0x6F);
    EXPECT_EQ(console.CursorRow(), 13);
    EXPECT_EQ(console.CursorCol(), 30);
    ExpectFooter(" \x18 \x19 PgUp PgDn Esc ", 20, 27);
}

TEST_F(PagesTest, WordProcessorFilesStoresItsCodes) {
    struct Case {
        const char* field;
        std::uint16_t downs;
        const char* stored;
    } cases[] = {{"3", 0, "1"}, {"", 0, "1"}, {"5", 0, "5"}, {"2", 0, "2"}, {"1", 1, "5"},
                 {"1", 2, "2"}, {"1", 3, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " +" + std::to_string(c.downs));
        Field(12, c.field);
        for (std::uint16_t i = 0; i < c.downs; ++i) console.PushKey(kKeyDown);
        console.PushKey(kKeyPgDn);
        EXPECT_EQ(PageWordProcessorFiles(), kKeyPgDn);
        EXPECT_EQ(Tog(12), c.stored);
    }
    Field(12, "5");
    Keys({kKeyUp, kKeyPgDn});
    PageWordProcessorFiles();
    EXPECT_EQ(Tog(12), "1");
    EXPECT_EQ(console.Text(14, 32, 7), "  ASCII");
    EXPECT_EQ(console.Attr(14, 34), 0x7E);  // Up wrapped from WordPerfect to ASCII
    EXPECT_EQ(console.Attr(14, 45), 0x7E);
    EXPECT_EQ(console.Attr(14, 46), 0x6F);
    EXPECT_EQ(console.Attr(15, 34), 0x6F);
}

// ---- Numbers --------------------------------------------------------------------------------

// What each number page shows: its title from its first column, the field's row as it reads
// from column 32 with the default in the field, and the field's place.
struct NumberCase {
    const Page* page;
    const char* title;
    std::uint16_t titleCol;
    std::uint16_t field;  // the TOG= field number
    std::uint16_t row;
    const char* rowText;
    std::uint16_t col, width;
    const char* fallback;
};

const NumberCase kNumberPages[] = {
    {&PageMaximumQueryLength, " maximum query length ", 41, 11, 17, "Maximum query length: 63", 54,
     3, "63"},
    {&PageClipboardSize, " clipboard size ", 44, 35, 11, "Clipboard size: 8", 48, 2, "8"},
    {&PageCacheSize, " cache size ", 46, 33, 9, "Cache size: 32", 44, 2, "32"},
    {&PageChangeBufferSize, " change buffer size ", 42, 34, 16, "Change buffer size: 64", 52, 2,
     "64"},
    {&PageAutoSave, " auto-save ", 47, 21, 9, "than 15 seconds this file is updated.", 37, 2,
     "15"},
};

TEST_F(PagesTest, NumberPagesShowTheirValueAfterTheLabel) {
    for (const NumberCase& c : kNumberPages) {
        SCOPED_TRACE(c.title);
        Field(c.field, "");
        Keys({kKeyEsc});
        EXPECT_EQ((*c.page)(), kKeyEsc);
        EXPECT_EQ(Tog(c.field), "");  // Esc: nothing stored, not even the default
        ExpectTitle(c.title, c.titleCol);
        ExpectFooter(" PgUp PgDn Esc ");
        EXPECT_EQ(console.Text(c.row, 32, static_cast<std::uint16_t>(std::strlen(c.rowText))),
                  c.rowText);
        EXPECT_EQ(console.Attr(c.row, c.col), 0x7E);
        EXPECT_EQ(console.Attr(c.row, static_cast<std::uint16_t>(c.col + c.width - 1)), 0x7E);
        EXPECT_EQ(console.Attr(c.row, static_cast<std::uint16_t>(c.col + c.width)), 0x6F);
        EXPECT_EQ(console.CursorRow(), c.row);
        EXPECT_EQ(console.CursorCol(), c.col);
        // Leaving with PgDn stores the default that was offered.
        Keys({kKeyPgDn});
        EXPECT_EQ((*c.page)(), kKeyPgDn);
        EXPECT_EQ(Tog(c.field), c.fallback);
    }
}

TEST_F(PagesTest, NumberPagesClampWhatIsTyped) {
    struct Case {
        const Page* page;
        std::uint16_t field;
        const char* typed;
        const char* stored;
    } cases[] = {
        {&PageCacheSize, 33, "99", "60"},  {&PageCacheSize, 33, "5", "8"},
        {&PageCacheSize, 33, "", "8"},     {&PageCacheSize, 33, "x", "8"},
        {&PageCacheSize, 33, "40", "40"},  {&PageCacheSize, 33, " 9", "9"},
        {&PageClipboardSize, 35, "0", "1"}, {&PageClipboardSize, 35, "-3", "1"},
        {&PageClipboardSize, 35, "20", "20"}, {&PageClipboardSize, 35, "+7", "7"},
        {&PageAutoSave, 21, "10", "10"},   {&PageAutoSave, 21, "61", "60"},
        {&PageAutoSave, 21, "9", "10"},    {&PageChangeBufferSize, 34, "31", "32"},
        {&PageChangeBufferSize, 34, "99", "64"}, {&PageMaximumQueryLength, 11, "200", "125"},
        {&PageMaximumQueryLength, 11, "62", "63"}, {&PageMaximumQueryLength, 11, "7x1", "63"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed '") + c.typed + "'");
        Field(c.field, "123");
        // Del empties the field before the text is typed.
        Keys({kKeyDel, kKeyDel, kKeyDel});
        console.PushText(c.typed);
        console.PushKey(kKeyPgUp);
        EXPECT_EQ((*c.page)(), kKeyPgUp);
        EXPECT_EQ(Tog(c.field), c.stored);
    }
}

TEST_F(PagesTest, NumberPagesKeepTheFieldOnEsc) {
    Field(35, "12");
    Keys({kKeyDel, kKeyDel});
    console.PushText("40");
    console.PushKey(kKeyEsc);
    EXPECT_EQ(PageClipboardSize(), kKeyEsc);
    EXPECT_EQ(Tog(35), "12");
    // Typed over the value without clearing it: the field holds at most its width.
    console.PushText("345");
    console.PushKey(kKeyPgDn);
    EXPECT_EQ(PageClipboardSize(), kKeyPgDn);
    EXPECT_EQ(Tog(35), "35");
}

TEST_F(PagesTest, MaximumQueryLengthShowsItsValueClamped) {
    const std::pair<const char*, const char*> cases[] = {
        {"200", "125"}, {"40", "63"}, {"100", "100"}};
    for (const auto& [field, shown] : cases) {
        SCOPED_TRACE(field);
        Field(11, field);
        Keys({kKeyPgDn});
        EXPECT_EQ(PageMaximumQueryLength(), kKeyPgDn);
        EXPECT_EQ(console.Text(17, 54, static_cast<std::uint16_t>(std::strlen(shown))), shown);
        EXPECT_EQ(Tog(11), shown);
    }
}

// ---- The query path ---------------------------------------------------------------------------

TEST_F(PagesTest, QueryPathOffersTheCurrentDirectoryAndStoresAsTyped) {
    struct Case {
        const char* line;    // QPATH= line before ("" for none)
        const char* typed;   // typed over the field after clearing it (null: nothing typed)
        KeyCode key;
        const char* stored;
    } cases[] = {
        {"QPATH=", nullptr, kKeyPgDn, "QPATH=."},
        {"", nullptr, kKeyPgDn, "QPATH=."},
        {"QPATH=C:\\DOCS", nullptr, kKeyPgUp, "QPATH=C:\\DOCS"},
        {"QPATH=.", "=TEXT", kKeyPgDn, "QPATH==TEXT"},
        {"QPATH=.", "", kKeyPgDn, "QPATH=."},
        {"QPATH=.", "   ", kKeyPgDn, "QPATH=."},
        {"qpath=C:\\X", "D:\\Y", kKeyEsc, "qpath=C:\\X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SettingsSetLine(kFixedQpath, c.line);
        if (c.typed) {
            for (int i = 0; i < 40; ++i) console.PushKey(kKeyDel);
            console.PushText(c.typed);
        }
        console.PushKey(c.key);
        EXPECT_EQ(PageQueryPath(), c.key);
        EXPECT_STREQ(SettingsLine(kFixedQpath), c.stored);
    }
    SettingsSetLine(kFixedQpath, "");
    Keys({kKeyEsc});
    PageQueryPath();
    ExpectTitle(" query path ", 46);
    ExpectFooter(" PgUp PgDn Esc ");
    EXPECT_EQ(console.Text(14, 32, 7), "QPATH .");
    EXPECT_EQ(console.Attr(14, 38), 0x7E);
    EXPECT_EQ(console.Attr(14, 72), 0x7E);
    EXPECT_EQ(console.Attr(14, 73), 0x6F);
}

// ---- Directories ------------------------------------------------------------------------------

struct DirectoryCase {
    const Page* page;
    FixedKey key;
    const char* line;  // the key as the line starts
    const char* title;
    std::uint16_t titleCol;
    std::uint16_t fieldRow;
    const char* fallback;
    const char* prompt;
};

const DirectoryCase kDirectoryPages[] = {
    {&PageRestoreDirectory, kFixedRes, "RES=", " auto-restore directory ", 40, 10, "C:\\ZK",
     "Specify a restore directory:"},
    {&PageTempDirectory, kFixedTemp, "TEMP=", " temporary directory ", 42, 10, "C:\\ZK",
     "Specify a temp directory name:"},
    {&PageMacroDirectory, kFixedMac, "MAC=", " macro directory ", 44, 8, "C:\\ZK\\MAC",
     "Specify the macro directory name:"},
};

class DirectoryPagesTest : public PagesTest {
protected:
    // Clears the field and types a directory, then the ending key.
    void Type(const char* text, KeyCode key) {
        for (int i = 0; i < 45; ++i) console.PushKey(kKeyDel);
        console.PushText(text);
        console.PushKey(key);
    }
};

TEST_F(DirectoryPagesTest, OfferTheirDefaultsBelowThePrompt) {
    dir.MakeDir("ZK/MAC");
    for (const DirectoryCase& c : kDirectoryPages) {
        SCOPED_TRACE(c.title);
        SettingsSetLine(c.key, "");
        Keys({kKeyPgDn});
        EXPECT_EQ((*c.page)(), kKeyPgDn);
        ExpectTitle(c.title, c.titleCol);
        ExpectFooter(" PgUp PgDn Esc ", c.key == kFixedMac ? 20 : 19);
        EXPECT_EQ(console.Text(static_cast<std::uint16_t>(c.fieldRow - 1), 32,
                               static_cast<std::uint16_t>(std::strlen(c.prompt))),
                  c.prompt);
        EXPECT_EQ(console.Text(c.fieldRow, 32, static_cast<std::uint16_t>(std::strlen(c.fallback))),
                  c.fallback);
        EXPECT_EQ(console.Attr(c.fieldRow, 32), 0x7E);
        EXPECT_EQ(console.Attr(c.fieldRow, 71), 0x7E);
        EXPECT_EQ(console.Attr(c.fieldRow, 72), 0x6F);
        // The default passed the check and was stored.
        EXPECT_EQ(std::string(SettingsLine(c.key)),
                  std::string(c.line) + c.fallback);
        // An empty value offers the default too; Esc stores nothing.
        SettingsSetValue(c.key, "");
        Keys({kKeyEsc});
        EXPECT_EQ((*c.page)(), kKeyEsc);
        EXPECT_EQ(std::string(SettingsLine(c.key)), c.line);
        EXPECT_EQ(console.Text(c.fieldRow, 32, static_cast<std::uint16_t>(std::strlen(c.fallback))),
                  c.fallback);
    }
}

TEST_F(DirectoryPagesTest, StoreWhatPassesTheCheck) {
    dir.MakeDir("WORK");
    for (const DirectoryCase& c : kDirectoryPages) {
        SCOPED_TRACE(c.title);
        const std::pair<const char*, const char*> accepted[] = {
            {".", "."}, {"C:\\", "C:\\"}, {"c:\\work", "c:\\work"}, {"C:\\WORK", "C:\\WORK"}};
        for (const auto& [typed, value] : accepted) {
            Type(typed, kKeyPgUp);
            EXPECT_EQ((*c.page)(), kKeyPgUp) << typed;
            EXPECT_EQ(std::string(SettingsLine(c.key)), std::string(c.line) + value);
        }
        EXPECT_EQ(console.StarvedReads(), 0);  // no question was asked
    }
}

TEST_F(DirectoryPagesTest, TheCheckHandsItsMessageToTheErrorBox) {
    // The message travels from the check to the box as an argument; the edit buffer, which
    // holds the typed text, is neither read nor overwritten.
    std::snprintf(EditBuffer, sizeof EditBuffer, "%s", "Q:\\TYPED");
    char message[kDirectoryMessageSize] = "stale";
    EXPECT_EQ(DirectoryEnsure("Q:\\", 11, 32, message), -1);
    EXPECT_STREQ(message, "Invalid Drive.");
    EXPECT_STREQ(EditBuffer, "Q:\\TYPED");
    ShowDirectoryError(11, 32, message);
    EXPECT_EQ(console.Text(12, 34, 14), "Invalid Drive.");
    EXPECT_EQ(console.Text(12, 48, 25), std::string(25, ' '));
    // A declined creation leaves the message empty.
    std::strcpy(message, "stale");
    Keys({kKeyRight, kKeyEnter});  // "No"
    EXPECT_EQ(DirectoryEnsure("C:\\MISSING", 11, 32, message), -1);
    EXPECT_STREQ(message, "");
    // A message longer than the box shows its first 39 characters.
    ShowDirectoryError(11, 32, "0123456789012345678901234567890123456789ABC");
    EXPECT_EQ(console.Text(12, 34, 40), "012345678901234567890123456789012345678\xB3");
}

TEST_F(DirectoryPagesTest, InvalidDriveShowsTheErrorBox) {
    SettingsSetLine(kFixedRes, "RES=C:\\ZK");
    Type("Q:\\", kKeyPgDn);
    EXPECT_EQ(PageRestoreDirectory(), kKeyPgDn);
    EXPECT_EQ(LastKey, kKeyPgDn);
    EXPECT_STREQ(SettingsLine(kFixedRes), "RES=C:\\ZK");
    EXPECT_EQ(console.Bells(), 1);
    EXPECT_EQ(static_cast<unsigned char>(console.Char(11, 32)), 0xDA);
    EXPECT_EQ(static_cast<unsigned char>(console.Char(11, 73)), 0xBF);
    EXPECT_EQ(static_cast<unsigned char>(console.Char(12, 32)), 0xB3);
    EXPECT_EQ(static_cast<unsigned char>(console.Char(13, 73)), 0xD9);
    EXPECT_EQ(console.Text(12, 34, 14), "Invalid Drive.");
    EXPECT_EQ(console.Attr(12, 34), 0x6F);
    EXPECT_EQ(console.Attr(11, 40), 0x6E);
}

TEST_F(DirectoryPagesTest, MissingDirectoryIsCreatedWhenTheUserAgrees) {
    // "Yes" is offered first.
    Type("C:\\NEW", kKeyPgDn);
    Keys({kKeyEnter});
    EXPECT_EQ(PageTempDirectory(), kKeyPgDn);
    EXPECT_STREQ(SettingsLine(kFixedTemp), "TEMP=C:\\NEW");
    EXPECT_TRUE(dir.Exists("NEW"));

    // The question window as it was shown.
    SettingsSetLine(kFixedTemp, "TEMP=C:\\ZK");
    Type("C:\\OTHER", kKeyPgDn);
    Keys({kKeyRight, kKeyEnter});  // "No"
    EXPECT_EQ(PageTempDirectory(), kKeyPgDn);
    EXPECT_STREQ(SettingsLine(kFixedTemp), "TEMP=C:\\ZK");
    EXPECT_FALSE(dir.Exists("OTHER"));
    EXPECT_EQ(console.Text(12, 34, 14), "The directory ");
    EXPECT_EQ(console.Text(13, 34, 8), "C:\\OTHER");
    EXPECT_EQ(console.Text(14, 34, 24), "was not found.  Create? ");
    EXPECT_EQ(console.Text(14, 58, 6), "Yes No");
    EXPECT_EQ(console.Text(15, 34, 9), " \x1B \x1A Esc ");
    EXPECT_EQ(console.Bells(), 0);

    // Esc on the question declines too, and the sequence still moves on.
    Type("C:\\THIRD", kKeyPgUp);
    Keys({kKeyEsc});
    EXPECT_EQ(PageTempDirectory(), kKeyPgUp);
    EXPECT_FALSE(dir.Exists("THIRD"));
}

TEST_F(DirectoryPagesTest, RefusedCreationShowsItsMessage) {
    const char* const refused[] = {"C:\\NO\\SUCH", "C:\\ZK\\*"};
    for (const char* typed : refused) {
        SCOPED_TRACE(typed);
        SettingsSetLine(kFixedMac, "MAC=C:\\ZK");
        Type(typed, kKeyPgDn);
        Keys({kKeyEnter});
        EXPECT_EQ(PageMacroDirectory(), kKeyPgDn);
        EXPECT_STREQ(SettingsLine(kFixedMac), "MAC=C:\\ZK");
        EXPECT_EQ(console.Text(10, 34, 27), "Unable to create directory.");
    }
    EXPECT_EQ(console.Bells(), 2);
}

TEST_F(DirectoryPagesTest, NamesDosCouldNotHoldAreNotCreatedNorStored) {
    const std::set<std::string> before = dir.Names();
    const char* const refused[] = {"   ", "C:\\A<B", "C:\\A>B", "C:\\A|B", "C:\\\"T\""};
    for (const char* typed : refused) {
        SCOPED_TRACE(typed);
        SettingsSetLine(kFixedTemp, "TEMP=C:\\ZK");
        Type(typed, kKeyPgDn);
        Keys({kKeyEnter});  // "Yes", create it
        EXPECT_EQ(PageTempDirectory(), kKeyPgDn);
        EXPECT_STREQ(SettingsLine(kFixedTemp), "TEMP=C:\\ZK");
        bool shown = false;
        for (std::uint16_t row = 0; row < 25; ++row) {
            shown = shown || console.Text(row).find("Unable to create directory.") != std::string::npos;
        }
        EXPECT_TRUE(shown);
        EXPECT_EQ(dir.Names(), before);
    }
}

TEST_F(DirectoryPagesTest, DirectoryCheckResults) {
    dir.Write("FILE.TXT", "x");
    dir.MakeDir("SUB");
    ASSERT_EQ(DosSelectDisk(3), 0);
    const std::pair<const char*, int> cases[] = {
        {".", 0}, {"C:\\", 0}, {"c:\\", 0}, {"C:\\SUB", 0}, {"\\SUB", 0}, {"C:\\FILE.TXT", 1},
        {"C:\\NONE", 1}, {"C:\\S*", 1}, {"Q:\\", kErrInvalidDrive}, {"Q:\\X", kErrInvalidDrive},
        {"1:\\X", kErrInvalidDrive}, {" ", 1}, {"   ", 1}};
    for (const auto& [path, result] : cases) EXPECT_EQ(DirectoryCheck(path), result) << path;
}

TEST_F(DirectoryPagesTest, BackupOptionsFollowTheBakLine) {
    struct Case {
        const char* line;
        std::initializer_list<std::uint16_t> keys;
        const char* stored;
    } cases[] = {
        {"", {kKeyPgDn}, ""},                            // A stays A
        {"BAK=", {kKeyPgDn}, "BAK="},                    // C stays C
        {"BAK=C:\\OLD", {kKeyPgDn}, "BAK=C:\\OLD"},      // B keeps its directory
        {"", {kKeyDown, kKeyPgDn}, "BAK=C:\\ZK\\BAK"},    // A to B: the default directory
        {"", {kKeyUp, kKeyPgUp}, "BAK="},                // A up to C
        {"BAK=", {kKeyDown, kKeyPgDn}, ""},              // C down to A
        {"BAK=X", {kKeyDown, kKeyDown, kKeyDown, kKeyEsc}, "BAK=X"},  // Esc: unchanged
        {"bak=C:\\B", {kKeyDown, kKeyPgDn}, "BAK="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SettingsSetLine(kFixedBak, c.line);
        for (std::uint16_t key : c.keys) console.PushKey(key);
        EXPECT_EQ(PageBackupFiles(), *(c.keys.end() - 1));
        EXPECT_STREQ(SettingsLine(kFixedBak), c.stored);
    }
    EXPECT_TRUE(dir.Exists("ZK/BAK"));
    EXPECT_TRUE(dir.Exists("OLD"));

    // The bar on the option's letter.
    SettingsSetLine(kFixedBak, "BAK=");
    Keys({kKeyEsc});
    PageBackupFiles();
    ExpectTitle(" backup files ", 45);
    ExpectFooter(" \x18 \x19 PgUp PgDn Esc ");
    EXPECT_EQ(console.Text(12, 32, 29), " C  do not make backup files.");
    EXPECT_EQ(console.Attr(12, 32), 0x7E);
    EXPECT_EQ(console.Attr(12, 34), 0x7E);
    EXPECT_EQ(console.Attr(12, 35), 0x6F);
    EXPECT_EQ(console.Attr(6, 32), 0x6F);
    EXPECT_EQ(console.CursorRow(), 12);
    EXPECT_EQ(console.CursorCol(), 33);
}

TEST_F(DirectoryPagesTest, BackupDirectoryPageOnlyForASpecialDirectory) {
    for (const char* line : {"", "BAK="}) {
        SettingsSetLine(kFixedBak, line);
        LastKey = kKeyPgUp;
        console.Transfers().clear();
        EXPECT_EQ(PageBackupDirectory(), kKeyPgUp);
        EXPECT_TRUE(console.Transfers().empty());  // nothing drawn
    }
    dir.MakeDir("BK");
    SettingsSetLine(kFixedBak, "bak=C:\\ZK");
    Type("C:\\BK", kKeyPgDn);
    EXPECT_EQ(PageBackupDirectory(), kKeyPgDn);
    EXPECT_STREQ(SettingsLine(kFixedBak), "bak=C:\\BK");
    ExpectTitle(" backup directory ", 43);
    EXPECT_EQ(console.Text(7, 32, 34), "Specify the backup directory name:");
}

// ---- Printer options ---------------------------------------------------------------------------

class PrinterTest : public PagesTest {
protected:
    void Type(const char* text, KeyCode key) {
        Keys({kKeyDel, kKeyDel});
        console.PushText(text);
        console.PushKey(key);
    }
};

TEST_F(PrinterTest, AFileWithoutPrinterFieldsShowsTheDefaults) {
    Keys({kKeyEsc});
    EXPECT_EQ(PagePrinterOptions(), kKeyEsc);
    ExpectTitle(" printer options ", 44);
    ExpectFooter(" \x18 \x19 \x1B \x1A PgUp PgDn Esc ");
    EXPECT_EQ(console.Text(4, 32, 15), "Left margin = 0");
    EXPECT_EQ(console.Text(6, 32, 14), "Top margin = 0");
    EXPECT_EQ(console.Text(8, 32, 13), "Page size = 0");
    EXPECT_EQ(console.Text(10, 32, 23), "Form type is continuous");
    EXPECT_EQ(console.Text(12, 32, 31), "Form feed at end of print is ON");
    EXPECT_EQ(console.Text(14, 32, 22), "Printer device is LPT1");
    EXPECT_EQ(console.Text(14, 50, 24), "LPT1 LPT2 LPT3 COM1 COM2");
    EXPECT_EQ(console.Attr(6, 45), 0x6E);    // values in slot 7
    EXPECT_EQ(console.Attr(10, 45), 0x6E);
    EXPECT_EQ(console.Attr(14, 50), 0x6E);   // the stored device
    EXPECT_EQ(console.Attr(14, 55), 0x6F);
    EXPECT_EQ(console.Attr(4, 46), 0x7E);    // the left margin is being edited
    EXPECT_EQ(console.Attr(4, 47), 0x7E);
    EXPECT_EQ(console.CursorRow(), 4);
    EXPECT_EQ(console.CursorCol(), 46);
}

TEST_F(PrinterTest, MarginsAndPageSizeStoreTheirNumbers) {
    Type("-5", kKeyDown);   // left margin: a negative number stores 0
    Type("-5", kKeyDown);   // top margin: as typed
    Type("6x", kKeyPgDn);   // page size: the leading number
    EXPECT_EQ(PagePrinterOptions(), kKeyPgDn);
    EXPECT_EQ(Tog(3), "0");
    EXPECT_EQ(Tog(4), "-5");
    EXPECT_EQ(Tog(5), "6");
    Type("", kKeyPgUp);     // no digits give 0
    EXPECT_EQ(PagePrinterOptions(), kKeyPgUp);
    EXPECT_EQ(Tog(3), "0");
    Type("12", kKeyEsc);    // Esc leaves; the other stored values stay
    EXPECT_EQ(PagePrinterOptions(), kKeyEsc);
    EXPECT_EQ(Tog(3), "0");
    EXPECT_EQ(Tog(4), "-5");
}

TEST_F(PrinterTest, UpAndDownWrapBetweenTheSixFields) {
    Field(8, "2");
    // Up from the left margin goes to the device; Right picks COM1; Down stores it and wraps
    // back to the left margin, where 7 is typed.
    Keys({kKeyUp, kKeyRight, kKeyDown});
    Type("7", kKeyPgDn);
    EXPECT_EQ(PagePrinterOptions(), kKeyPgDn);
    EXPECT_EQ(Tog(8), "3");
    EXPECT_EQ(Tog(3), "7");
}

TEST_F(PrinterTest, ChoicesAndDevice) {
    // Down three times reaches the form type; Right picks single sheet; Down stores it and
    // moves to the form feed; Right picks Off; Down stores it; at the device Left wraps from
    // LPT1 to COM2; PgDn stores it and ends the page.
    Keys({kKeyDown, kKeyDown, kKeyDown, kKeyRight, kKeyDown, kKeyRight, kKeyDown, kKeyLeft,
          kKeyPgDn});
    EXPECT_EQ(PagePrinterOptions(), kKeyPgDn);
    EXPECT_EQ(Tog(7), "0");
    EXPECT_EQ(Tog(6), "0");
    EXPECT_EQ(Tog(8), "4");
    // Drawn again: the stored values.
    Keys({kKeyEsc});
    PagePrinterOptions();
    EXPECT_EQ(console.Text(10, 45, 12), "single sheet");
    EXPECT_EQ(console.Text(12, 61, 3), "OFF");
    EXPECT_EQ(console.Attr(14, 70), 0x6E);
    // Esc in the device field stores nothing.
    Keys({kKeyUp, kKeyRight, kKeyEsc});
    EXPECT_EQ(PagePrinterOptions(), kKeyEsc);
    EXPECT_EQ(Tog(8), "4");
}

TEST_F(PrinterTest, ADeviceOutOfRangeIsShownAsLpt1) {
    Field(8, "7");
    Keys({kKeyUp, kKeyDown, kKeyEsc});
    PagePrinterOptions();
    EXPECT_EQ(Tog(8), "0");
    EXPECT_EQ(console.Attr(14, 50), 0x6E);  // drawn again after Down: LPT1 stored
}

TEST_F(PrinterTest, ChoiceFieldsBlankTheirValueWhileChoosing) {
    Keys({kKeyDown, kKeyDown, kKeyDown, kKeyEsc});
    PagePrinterOptions();
    EXPECT_EQ(console.Text(10, 45, 25), "continuous single sheet  ");
    EXPECT_EQ(console.Attr(10, 45), 0x7E);   // the bar on "continuous"
    EXPECT_EQ(Tog(7), "1");
}

}  // namespace
}  // namespace zk::test
