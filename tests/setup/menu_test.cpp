// The whole program in-process: start-up, the main menu and its light bar, the page
// sequences with PgUp, PgDn and Esc, the exit question, the save and the closing texts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "setup/menu.h"
#include "setup/settings.h"
#include "tests/setup/setup_fixture.h"

namespace zk::test {
namespace {

// A memory console that keeps a picture of the screen at every key read, so that a test can
// look at what the user saw when pressing each key. Its typist waits for the screen: the
// flushes of the "Working" notice do not throw the queued keys away.
class SnapConsole : public MemoryConsole {
public:
    Result FlushKeys() override {
        ++flushes;
        return 0;
    }
    int flushes = 0;
    // One byte per screen cell, one string per row. The bytes are plain char, which may be signed,
    // so the tests cast to std::uint8_t before comparing: a cell of 0xDA would otherwise read as
    // -38 and not match.
    struct Picture {
        std::vector<std::string> rows;
        std::vector<std::string> attrs;
        std::uint16_t cursorRow, cursorCol;
    };
    explicit SnapConsole(bool colour) : MemoryConsole(25, colour) {}
    // The picture is taken before the key is handed over, so it shows the screen the key was
    // pressed on, not what the key caused. A read from an empty queue leaves a picture too. The 25
    // rows match the height given to MemoryConsole in the constructor.
    Result CharIn(KeyRecord& key, std::uint16_t wait) override {
        Picture picture;
        for (std::uint16_t row = 0; row < 25; ++row) {
            picture.rows.push_back(Text(row));
            picture.attrs.push_back(Attrs(row));
        }
        picture.cursorRow = CursorRow();
        picture.cursorCol = CursorCol();
        pictures.push_back(picture);
        return MemoryConsole::CharIn(key, wait);
    }
    // Picture n is the screen at key read n, counted from 0. After nine Downs and an Enter,
    // pictures[9] is still the menu and pictures[10] is the page that Enter opened.
    std::vector<Picture> pictures;
};

// A save without changes must give back exactly these bytes, so the text has to be in the form the
// save writes, CR LF included. TheRoadOfOneChange also looks for "32,64,8," here; without it, find
// gives npos and replace throws.
const std::string kSample =
    "TOG=1,0,0,5,3,66,1,1,0,1,0,63,1,1,1,,0,,,,,15,0,2,0,1,1,1,,0,0,,,32,64,8,\r\n"
    "SKIP=OBJ,EXE\r\nTAB=9,17\r\nQPATH=.\r\nMAC=C:\\ZK\\MAC\r\nRES=C:\\ZK\r\nTEMP=C:\\ZK\r\n"
    "COMP.C=cc -c %\r\nTAB.C=5,9\r\nPATH.TEXT=C:\\TEXT\r\nQREF.TODO=TODO\r\n";

// A test queues its whole key script first, then calls Run, which returns only when the program
// has ended. After that it looks at the pictures for what was shown on the way, at Row for the
// final screen and at ReadEnv for the file.
class MenuTest : public SetupTest {
protected:
    explicit MenuTest(bool colour = true) : snap(colour) {}
    void SetUp() override {
        SetupTest::SetUp();
        // Set after the base SetUp, so that the program reads its keys from snap whatever console
        // the base has installed.
        PlatSetConsole(&snap);
        WriteEnv(kSample);
    }
    int Run() {
        // An array rather than a literal, because argv takes pointers to writable char. The null
        // after the name ends the list as main's argv does.
        char name[] = "setup";
        char* argv[] = {name, nullptr};
        return SetupMain(1, argv);
    }
    void Push(std::initializer_list<std::uint16_t> keys) {
        for (std::uint16_t key : keys) snap.PushKey(key);
    }
    // The bar starts on Keyboard in row 3, so up to 12 Downs lead to row 3 + times. The 13th
    // passes the separator in row 16 and lands on row 17. Each Down also adds a picture, which
    // shifts the index of all later ones.
    void Down(int times) {
        for (int i = 0; i < times; ++i) snap.PushKey(kKeyDown);
    }
    // The menu row that carries the light bar in a picture (-1 for none).
    static int BarRow(const SnapConsole::Picture& picture) {
        // Rows 3 to 15 hold the 13 entries, 16 the separator and 17 "Save settings". Column 6 is
        // where the labels start and so the first cell of the bar; one cell is enough to tell.
        for (int row = 3; row <= 17; ++row) {
            if (static_cast<std::uint8_t>(picture.attrs[row][6]) == SetupAttrs.slot[3]) return row;
        }
        return -1;
    }
    static bool Shows(const SnapConsole::Picture& picture, const std::string& text) {
        // The text must lie within one row. The blanks around the titles that tests look for
        // belong to the match, so that a title is not mistaken for the same words inside a longer
        // text.
        for (const std::string& row : picture.rows) {
            if (row.find(text) != std::string::npos) return true;
        }
        return false;
    }
    // Reads the screen as it is now, not a picture. The closing texts need this: no key is read
    // after them, so no picture holds them.
    std::string Row(std::uint16_t row) { return snap.Text(row); }
    // A fresh program state for the next run within one test.
    void Restart() {
        SetupReset();
        // Comes after SetupReset, so that the reset cannot undo it.
        zk::Setup().errorPauseMs = 0;
        ToolkitReset();
        // Picture numbers count from the start of a run, so the old ones have to go. Flushes do
        // not empty snap's key queue: a case must use up all the keys it pushes, or the rest would
        // open the next run.
        snap.pictures.clear();
    }

    SnapConsole snap;
};

TEST_F(MenuTest, EscAtOnceEndsWithoutQuestionOrWrite) {
    Push({kKeyEsc});
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Row(22).substr(2, 31), "The Z.ENV file was not updated ");
    EXPECT_EQ(snap.CursorRow(), 23);
    EXPECT_EQ(snap.CursorCol(), 79);
    EXPECT_EQ(ReadEnv(), kSample);
    EXPECT_FALSE(dir.Exists("ZK/Z$ENV.TMP"));
    // A question would have to read a key and so would leave a picture of itself; none may show
    // its text.
    for (const auto& picture : snap.pictures) EXPECT_FALSE(Shows(picture, "update?"));
}

TEST_F(MenuTest, DrawsTheTitleFrameAndTheMenu) {
    Push({kKeyEsc});
    Run();
    // at() throws if the program read no key at all, where [] would read past the end.
    const SnapConsole::Picture& menu = snap.pictures.at(0);
    EXPECT_EQ(menu.rows[0].substr(14, 11), " Setup 2.0 ");
    EXPECT_EQ(static_cast<std::uint8_t>(menu.attrs[0][14]), 0x1E);
    // The corners of the frame, top left here and bottom right below: it covers rows 0 to 23 and
    // all 80 columns.
    EXPECT_EQ(static_cast<std::uint8_t>(menu.rows[0][0]), 0xDA);
    EXPECT_EQ(static_cast<std::uint8_t>(menu.rows[23][79]), 0xD9);
    EXPECT_EQ(static_cast<std::uint8_t>(menu.attrs[20][40]), 0x1F);
    const char* const labels[] = {"Keyboard", "Display", "Printer", "Auto-Indent",
                                  "Tabs & margins", "Query", "Search", "Macro sets", "Compilers",
                                  "Memory usage", "Auto-save", "Backup files", "Temp Directory"};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(menu.rows[3 + i].substr(6, std::strlen(labels[i])), labels[i]);
    EXPECT_EQ(menu.rows[17].substr(6, 13), "Save settings");
    // The separator spans columns 4 to 24, the full width of the box: a tee at each end and 19
    // line cells between them.
    EXPECT_EQ(menu.rows[16].substr(4, 21),
              "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4");
    EXPECT_EQ(menu.rows[18].substr(6, 15), " \x18 \x19 Enter Esc ");
    EXPECT_EQ(static_cast<std::uint8_t>(menu.attrs[18][6]), 0x3E);
    EXPECT_EQ(static_cast<std::uint8_t>(menu.attrs[10][4]), 0x30);
    // The bar on Keyboard, 17 cells from column 6.
    EXPECT_EQ(BarRow(menu), 3);
    EXPECT_EQ(static_cast<std::uint8_t>(menu.attrs[3][22]), 0x1B);
    EXPECT_EQ(static_cast<std::uint8_t>(menu.attrs[3][23]), 0x30);
    EXPECT_EQ(static_cast<std::uint8_t>(menu.attrs[4][6]), 0x30);
}

TEST_F(MenuTest, TheRoadOfOneChange) {
    Down(9);                        // Memory usage
    Push({kKeyEnter, kKeyDel, kKeyDel});
    snap.PushText("20");            // clipboard size
    // PgDn leaves the clipboard page and keeps the typed 20; Esc on the cache page then does not
    // take it back. The second Esc brings the question from the menu, Left moves from "No" to
    // "Yes" and Enter saves.
    Push({kKeyPgDn, kKeyEsc, kKeyEsc, kKeyLeft, kKeyEnter});
    EXPECT_EQ(Run(), 0);
    std::string expected = kSample;
    // Only this one number may differ; every other byte of the file must come back as it was.
    expected.replace(expected.find("32,64,8,"), 8, "32,64,20,");
    EXPECT_EQ(ReadEnv(), expected);
    EXPECT_EQ(Row(22).substr(2, 32), "The Z.ENV file has been updated ");
    // Nine Downs and Enter take pictures 0 to 9, so 10 is the first page. Two Dels, two digits and
    // PgDn take 10 to 14, so 15 is the second page.
    EXPECT_TRUE(Shows(snap.pictures.at(10), " clipboard size "));
    EXPECT_TRUE(Shows(snap.pictures.at(15), " cache size "));
}

TEST_F(MenuTest, ExitQuestionStartsOnNoAndEscReturnsToTheMenu) {
    // Nothing is changed on the page, yet the question comes: having opened an entry is enough,
    // unlike Esc at once.
    Push({kKeyEnter, kKeyEsc,  // Keyboard's first page, left with Esc
          kKeyEsc,             // the menu: the question
          kKeyEsc,             // Esc on the question: back to the menu, on Keyboard
          kKeyEsc,             // the question again
          kKeyEnter});         // "No"
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(snap.pictures.size(), 6u);
    const SnapConsole::Picture& question = snap.pictures[3];
    // The text fills columns 2 to 39, with "Yes" from column 34 and "No" from column 38, the two
    // cells checked below.
    EXPECT_EQ(question.rows[22].substr(2, 38), "Z.ENV file not written: update? Yes No");
    EXPECT_EQ(static_cast<std::uint8_t>(question.attrs[22][38]), 0x7E);  // the bar on "No"
    EXPECT_EQ(static_cast<std::uint8_t>(question.attrs[22][34]), 0x1E);  // labels on the blue screen
    // Leaving Keyboard's page had moved the bar on to Display in row 4. Esc on the question does
    // not go back there but to the first entry.
    EXPECT_EQ(BarRow(snap.pictures[4]), 3);
    EXPECT_EQ(snap.pictures[4].rows[22].substr(2, 42), std::string(42, ' '));
    EXPECT_EQ(ReadEnv(), kSample);
    EXPECT_EQ(Row(22).substr(2, 30), "The Z.ENV file was not updated");
}

TEST_F(MenuTest, SaveSettingsSavesWithoutAQuestion) {
    Down(13);  // the separator is passed over
    Push({kKeyEnter});
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(BarRow(snap.pictures.back()), 17);
    EXPECT_EQ(ReadEnv(), kSample);
    EXPECT_EQ(Row(22).substr(2, 31), "The Z.ENV file has been updated");
    // The file has the same bytes whether or not it was written, so the count is what proves the
    // save.
    EXPECT_EQ(zk::Setup().SaveCount, 1);
}

TEST_F(MenuTest, ASaveThatFailsEndsNotUpdated) {
    // Mode 0444 leaves the file readable, so the load still works and only the save fails.
    ASSERT_EQ(chmod((dir / "ZK/Z.ENV").c_str(), 0444), 0);
    Down(13);
    Push({kKeyEnter});
    // The status is 0 even though the save failed; only the closing text tells.
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Row(22).substr(2, 30), "The Z.ENV file was not updated");
    EXPECT_EQ(ReadEnv(), kSample);
}

TEST_F(MenuTest, TheBarNeverRestsOnTheSeparator) {
    Down(12);
    Push({kKeyDown, kKeyDown, kKeyUp, kKeyRight, kKeyLeft, kKeyUp, kKeyEsc});
    Run();
    std::vector<int> rows;
    for (const auto& picture : snap.pictures) rows.push_back(BarRow(picture));
    // After the twelve Downs the bar is on 15. Down goes to 17, a second Down stays there, Up
    // gives 15, Right acts as Down and gives 17, Left acts as Up and gives 15, and the last Up
    // gives 14.
    EXPECT_EQ(rows, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 17, 15,
                                      17, 15, 14}));
}

TEST_F(MenuTest, UpAndDownStopAtTheEnds) {
    Push({kKeyUp, kKeyLeft});
    Down(20);
    Push({kKeyEsc});
    Run();
    EXPECT_EQ(BarRow(snap.pictures[1]), 3);
    EXPECT_EQ(BarRow(snap.pictures[2]), 3);
    EXPECT_EQ(BarRow(snap.pictures.back()), 17);
}

TEST_F(MenuTest, PgDnPastTheLastPageMovesToTheNextEntry) {
    struct Case {
        const char* name;
        int downs;
        std::vector<std::uint16_t> keys;  // after Enter on the entry
        int barRow;
    } cases[] = {
        {"Keyboard to Display", 0, {kKeyPgDn, kKeyPgDn, kKeyPgDn}, 4},
        {"Esc leaves the pages and moves on too", 0, {kKeyEsc}, 4},
        {"Temp Directory to Save settings", 12, {kKeyPgDn}, 17},
        {"Compilers to Memory usage", 8, {kKeyPgDn}, 12},
        {"backup option A skips the backup directory page", 11, {kKeyPgDn}, 15},
        {"PgUp before the first page stays on the entry", 1, {kKeyPgUp}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        Down(c.downs);
        Push({kKeyEnter});
        for (std::uint16_t key : c.keys) snap.PushKey(key);
        Push({kKeyEsc, kKeyEnter});  // leave: question, "No"
        EXPECT_EQ(Run(), 0);
        ASSERT_GE(snap.pictures.size(), 3u);
        // The last two pictures are the menu, where Esc was pressed, and the question, where Enter
        // was. The one before last therefore shows where the bar went after the pages.
        EXPECT_EQ(BarRow(snap.pictures[snap.pictures.size() - 2]), c.barRow);
    }
}

TEST_F(MenuTest, PgUpOpensTheEntryAboveAtItsLastPage) {
    struct Case {
        const char* name;
        int downs;
        const char* title;
    } cases[] = {
        {"Auto-save: Memory usage at its last page", 10, " change buffer size "},
        {"Display: Keyboard at its last page", 1, " keyboard map "},
        {"Keyboard: Keyboard at its first page", 0, " insert/typeover mode "},
        {"Save settings: Temp Directory", 13, " temporary directory "},
        {"Temp Directory: Backup files at its last page (backup options for option A)", 12,
         " backup files "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        Down(c.downs);
        Push({kKeyPgUp, kKeyEsc, kKeyEsc, kKeyEnter});
        EXPECT_EQ(Run(), 0);
        ASSERT_GE(snap.pictures.size(), static_cast<std::size_t>(c.downs + 2));
        // The Downs take pictures 0 to downs - 1 and PgUp takes picture downs, so the page it
        // opened is in downs + 1. For Save settings that is picture 14.
        EXPECT_TRUE(Shows(snap.pictures[static_cast<std::size_t>(c.downs + 1)], c.title));
    }
}

TEST_F(MenuTest, PgUpOnTheFirstPageOfKeyboardShowsItsPagesFromTheStart) {
    // PgUp on Keyboard runs its pages from the first page, as PgDn would; PgDn through its
    // three pages then passes the end and the bar moves to Display.
    Push({kKeyPgUp, kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyEsc, kKeyEnter});
    Run();
    EXPECT_TRUE(Shows(snap.pictures[1], " insert/typeover mode "));
    EXPECT_TRUE(Shows(snap.pictures[2], " standard keyboard "));
    EXPECT_TRUE(Shows(snap.pictures[3], " keyboard map "));
    EXPECT_EQ(BarRow(snap.pictures[4]), 4);
}

TEST_F(MenuTest, ThePageRunsWhileItsEntryStaysHighlighted) {
    Down(9);
    Push({kKeyEnter, kKeyEsc, kKeyEsc, kKeyEnter});
    Run();
    const SnapConsole::Picture& page = snap.pictures[10];
    EXPECT_TRUE(Shows(page, " clipboard size "));
    EXPECT_EQ(BarRow(page), 12);
    EXPECT_EQ(page.rows[18].substr(6, 15), std::string(15, '\xC4'));  // no footer on the menu
}

class MonochromeMenuTest : public MenuTest {
protected:
    // The colour of snap is fixed when it is built, so monochrome needs a fixture of its own.
    MonochromeMenuTest() : MenuTest(false) {}
};

TEST_F(MonochromeMenuTest, UsesTheMonochromeTable) {
    // Down moves the bar to row 4, so that row 3 shows the attribute of an ordinary entry in
    // picture 1.
    Push({kKeyDown, kKeyEsc});
    Run();
    const SnapConsole::Picture& menu = snap.pictures.at(1);
    EXPECT_EQ(static_cast<std::uint8_t>(menu.attrs[10][4]), 0x70);   // the box
    EXPECT_EQ(static_cast<std::uint8_t>(menu.attrs[3][6]), 0x70);    // an entry
    EXPECT_EQ(static_cast<std::uint8_t>(menu.attrs[4][6]), 0x07);    // the bar
    EXPECT_EQ(static_cast<std::uint8_t>(menu.attrs[0][14]), 0x07);   // the title
    EXPECT_EQ(static_cast<std::uint8_t>(menu.attrs[20][40]), 0x07);  // the screen
    EXPECT_EQ(static_cast<std::uint8_t>(menu.attrs[18][6]), 0x7F);   // the footer
}

TEST_F(MenuTest, AFailedLoadShowsTheMessageWindow) {
    struct Case {
        const char* name;
        const char* z;  // null: unset
    } cases[] = {{"Z unset", nullptr}, {"a drive that does not exist", "Q:\\ZK"},
                 {"a Z.ENV that cannot be read", "C:\\BAD"}};
    // A directory in place of the file: the name is there, but reading it fails.
    dir.MakeDir("BAD/Z.ENV");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        if (c.z) setenv("Z", c.z, 1);
        else unsetenv("Z");
        EXPECT_EQ(Run(), 0);
        EXPECT_TRUE(snap.pictures.empty());  // no key was read
        EXPECT_EQ(Row(0).substr(35, 11), " setup.exe ");
        EXPECT_EQ(Row(2).substr(2, 63),
                  "Unable to find the Z.ENV file - please run the install program.");
        EXPECT_EQ(Row(3).substr(2, 68),
                  "If you have already run the install program, reboot and rerun setup.");
        EXPECT_EQ(static_cast<std::uint8_t>(snap.Char(4, 0)), 0xC0);
        EXPECT_EQ(snap.Attr(2, 2), 0x1F);
        EXPECT_EQ(snap.Attr(10, 10), 0x07);
        EXPECT_EQ(snap.CursorRow(), 4);
        EXPECT_EQ(snap.CursorCol(), 79);
        // Only a Z that is not set gets the line below the window, naming it and the page.
        std::string note = PlatClosingNote();
        if (c.z) {
            EXPECT_EQ(note, "");
        } else {
            EXPECT_NE(note.find("Z is not set"), std::string::npos) << note;
            EXPECT_NE(note.find("zk-setup(1)"), std::string::npos) << note;
        }
    }
}

// ---- PageSequence with pages that only count and answer ------------------------------------

struct FakePages {
    static std::vector<int> runs;
    static std::vector<KeyCode> answers;
    // The page number is a template argument, so each page gets a plain function of its own that
    // knows which page it is. The lists are static for the same reason and outlive a case, so
    // every case has to set them anew.
    template <int N>
    static KeyCode Run(const Page&) {
        runs.push_back(N);
        // Once the answers are used up a page answers Esc, which ends the sequence. One that runs
        // too many pages thus shows up in runs instead of looping without end.
        KeyCode key = answers.empty() ? KeyCode{kKeyEsc} : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        LastKey = key;
        return key;
    }
};
std::vector<int> FakePages::runs;
std::vector<KeyCode> FakePages::answers;

TEST(PageSequence, MovesWithPgUpPgDnAndEsc) {
    const Page page0 = CustomPage(" zero ", FakePages::Run<0>);
    const Page page1 = CustomPage(" one ", FakePages::Run<1>);
    const Page page2 = CustomPage(" two ", FakePages::Run<2>);
    const Page* const pages[] = {&page0, &page1, &page2};
    struct Case {
        const char* name;
        KeyCode lastKey;
        std::vector<KeyCode> answers;
        std::vector<int> runs;
        KeyCode result;
    } cases[] = {
        {"forward to the end", kKeyEnter, {kKeyPgDn, kKeyPgDn, kKeyPgDn}, {0, 1, 2}, kKeyPgDn},
        {"back before the first", kKeyEnter, {kKeyPgDn, kKeyPgUp, kKeyPgUp}, {0, 1, 0}, kKeyPgUp},
        {"Esc leaves at once", kKeyEnter, {kKeyPgDn, kKeyEsc}, {0, 1}, kKeyEsc},
        {"other keys repeat the page", kKeyEnter, {kKeyUp, kKeyEnter, kKeyPgDn, kKeyEsc},
         {0, 0, 0, 1}, kKeyEsc},
        {"PgUp starts at the last page", kKeyPgUp, {kKeyPgUp, kKeyPgUp, kKeyPgUp}, {2, 1, 0},
         kKeyPgUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePages::runs.clear();
        FakePages::answers = c.answers;
        // The key that led here decides where the sequence starts: with PgUp it begins on page 2
        // although the index passed is 0.
        LastKey = c.lastKey;
        EXPECT_EQ(PageSequence(pages, 0, 3), c.result);
        EXPECT_EQ(FakePages::runs, c.runs);
    }
    // A sequence without pages runs nothing and leaves the key as it was.
    FakePages::runs.clear();
    LastKey = kKeyEnter;
    EXPECT_EQ(PageSequence(pages, 0, 0), kKeyEnter);
    EXPECT_TRUE(FakePages::runs.empty());
}

bool Always() { return true; }

TEST(PageSequence, PassesASkippedPageInTheDirectionOfTravel) {
    const Page page0 = CustomPage(" zero ", FakePages::Run<0>);
    const Page skipped = CustomPage(" one ", FakePages::Run<1>).SkippedWhen(Always);
    const Page page2 = CustomPage(" two ", FakePages::Run<2>);
    const Page* const pages[] = {&page0, &skipped, &page2};
    struct Case {
        const char* name;
        KeyCode lastKey;
        std::vector<KeyCode> answers;
        std::vector<int> runs;
        KeyCode result;
    } cases[] = {
        {"forward over it", kKeyEnter, {kKeyPgDn, kKeyPgDn}, {0, 2}, kKeyPgDn},
        {"back over it", kKeyPgUp, {kKeyPgUp, kKeyPgUp}, {2, 0}, kKeyPgUp},
        {"back and forth", kKeyEnter, {kKeyPgDn, kKeyPgUp, kKeyEsc}, {0, 2, 0}, kKeyEsc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePages::runs.clear();
        FakePages::answers = c.answers;
        LastKey = c.lastKey;
        // The skipped page hands back the key that led to it, so travel goes on the same way: PgDn
        // on page 0 passes 1 and runs 2, PgUp on 2 passes 1 and runs 0. Its own function is not
        // called, so 1 is missing from runs.
        EXPECT_EQ(PageSequence(pages, 0, 3), c.result);
        EXPECT_EQ(FakePages::runs, c.runs);
    }
    // Entered on the skipped page with a key that is neither PgUp nor PgDn, the sequence goes
    // on to the next page instead of coming back to it.
    FakePages::runs.clear();
    FakePages::answers = {kKeyPgDn};
    LastKey = kKeyEnter;
    EXPECT_EQ(PageSequence(pages, 1, 3), kKeyPgDn);
    EXPECT_EQ(FakePages::runs, std::vector<int>{2});
    // Called alone, a skipped page leaves LastKey as it was and returns it.
    FakePages::runs.clear();
    LastKey = kKeyPgUp;
    EXPECT_EQ(skipped(), kKeyPgUp);
    EXPECT_TRUE(FakePages::runs.empty());
}

}  // namespace
}  // namespace zk::test
