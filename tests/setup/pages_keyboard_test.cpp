// The " standard keyboard " and " keyboard map " pages in-process: the choice and the ZK2 map
// it creates, the KBD= rules of both pages, the map list with its scrolling, the name prompt.
#include <cstring>

#include "setup/mapeditor.h"
#include "setup/pages.h"
#include "setup/settings.h"
#include "tests/setup/keymap_fixture.h"
#include "tests/support/tmux.h"

namespace zk::test {
namespace {

constexpr KeyCode kIns = 0x5200, kShftIns = 0x52E0;

// The order of the entries matters: TheStandardMapZk2 takes entries[1] as "Insert/Typeover" and
// entries[2] as "Paste", and erases the latter by its position.
HelpBuilder Standard() {
    HelpBuilder help;
    help.entries = {{"Save file", "F2"}, {"Insert/Typeover", "Ins"}, {"Paste", "ShftIns"},
                    {"Quit", "F3"}};
    return help;
}

// The TOG= fields count from 0, so the choice is the third number: "TOG=1,0,1," reads back as
// TogGetFlag(2) == 1. An empty kbd leaves the KBD= line out altogether instead of writing one
// without a name.
std::string Env(int standardChoice, const std::string& kbd) {
    std::string tog = standardChoice == 1 ? "TOG=1,0,1," : "TOG=1,0,0,";
    return tog + "\r\n" + (kbd.empty() ? "" : kbd + "\r\n");
}

class KeyboardPagesTest : public KeyMapTest {
protected:
    void SetUp() override {
        KeyMapTest::SetUp();
        PlatSetConsole(&typist);
        MapEditor() = MapEditorState{};
        // Has to follow the assignment of a fresh MapEditorState, which would put the pause back
        // to its default.
        MapEditor().messagePauseMs = 0;
        WriteStandard(Standard());
    }
    // The ASSERT leaves only this helper when loading fails; the calling test is marked as failed
    // but still runs on.
    void LoadEnv(int standardChoice, const std::string& kbd) {
        WriteEnv(Env(standardChoice, kbd));
        OpenScreen();
        ASSERT_EQ(SettingsLoad(), 0);
    }
    std::string Kbd() { return SettingsLine(kFixedKbd); }
    // Finds the light bar by colour, not by text: the list shows seven items in rows 12 to 18, and
    // the bar's item has slot 10 or 11 at column 32. Gives -1 when no row has either colour. While
    // the list is not scrolled, the row is 12 plus the item's index.
    static int BarItemRow(const TypistConsole::Picture& picture) {
        for (int row = 12; row <= 18; ++row) {
            std::uint8_t attr = static_cast<std::uint8_t>(picture.attrs[static_cast<std::size_t>(row)][32]);
            if (attr == SetupAttrs.slot[11] || attr == SetupAttrs.slot[10]) return row;
        }
        return -1;
    }
    TypistConsole typist;
};

TEST_F(KeyboardPagesTest, StandardKeyboardPageLayout) {
    LoadEnv(0, "");
    // Keys are queued before the page runs, and the console keeps one picture for each key read.
    // So pictures.at(0) is the page before Down takes effect and pictures.at(1) the page after it.
    typist.Press(kKeyDown);
    typist.Press(kKeyEsc);
    EXPECT_EQ(PageStandardKeyboard(), kKeyEsc);
    const TypistConsole::Picture& first = typist.pictures.at(0);
    EXPECT_NE(first.rows[2].find(" standard keyboard "), std::string::npos);
    // The escape \xF1 ends only because "I" is no hex digit; a label starting with A to F would be
    // taken into it.
    EXPECT_EQ(first.rows[7].substr(32, 29), "  Ins:       \xF1Insert/Typeover");
    EXPECT_EQ(first.rows[19].substr(32, 19), " \x18 \x19 PgUp PgDn Esc ");
    EXPECT_EQ(static_cast<std::uint8_t>(first.attrs[7][34]), 0x7E);  // chosen: slot 8
    EXPECT_EQ(static_cast<std::uint8_t>(first.attrs[8][60]), 0x7E);
    // The bar is as wide as the 29 columns of text from column 32, so its last column is 60 and 61
    // has the window's colour again.
    EXPECT_EQ(static_cast<std::uint8_t>(first.attrs[8][61]), 0x6F);
    EXPECT_EQ(static_cast<std::uint8_t>(first.attrs[10][34]), 0x6E);  // the other: slot 7
    const TypistConsole::Picture& second = typist.pictures.at(1);
    EXPECT_EQ(static_cast<std::uint8_t>(second.attrs[11][34]), 0x7E);
    EXPECT_EQ(static_cast<std::uint8_t>(second.attrs[7][34]), 0x6E);
    // Esc changes nothing.
    EXPECT_EQ(TogGetFlag(2), 0);
    EXPECT_FALSE(dir.Exists("ZK/ZK2.KBD"));
}

TEST_F(KeyboardPagesTest, StandardChoiceAndTheKbdLine) {
    struct Case {
        const char* what;
        int choice;               // TOG= field 2 before
        std::string kbd;          // KBD= line before
        std::vector<KeyCode> keys;
        int after;                // field 2 after
        std::string kbdAfter;
        bool zk2;                 // ZK2 exists afterwards
    };
    // The last key of a case is the one that ends the page, and the page must return it. Up from
    // the first use reaches the second, so the two choices wrap, and Left and Right switch them as
    // well.
    const Case cases[] = {
        {"choosing the second use writes KBD=ZK2", 0, "", {kKeyDown, kKeyPgDn}, 1, "KBD=ZK2", true},
        {"a map of the user's stays in force", 0, "KBD=MINE", {kKeyUp, kKeyPgDn}, 1, "KBD=MINE", true},
        {"the first use removes KBD=ZK2", 1, "KBD=ZK2", {kKeyRight, kKeyPgUp}, 0, "", false},
        {"and leaves a map of the user's", 1, "KBD=MINE", {kKeyLeft, kKeyPgDn}, 0, "KBD=MINE", false},
        {"the name is compared exactly", 1, "KBD=zk2", {kKeyLeft, kKeyPgDn}, 0, "KBD=zk2", false},
        {"Esc changes nothing", 0, "", {kKeyDown, kKeyEsc}, 0, "", false},
        {"other keys are ignored", 0, "", {kKeyEnter, 0x1E61, kKeyPgDn}, 0, "", false},
    };
    for (const Case& c : cases) {
        SetupReset();
        ToolkitReset();
        // The cases share one directory. A ZK2 made by an earlier case would otherwise still be
        // there when a later one expects none.
        std::remove((dir / "ZK/ZK2.KBD").c_str());
        std::remove((dir / "ZK/ZK2.HLP").c_str());
        LoadEnv(c.choice, c.kbd);
        for (KeyCode key : c.keys) typist.Press(key);
        EXPECT_EQ(PageStandardKeyboard(), c.keys.back()) << c.what;
        EXPECT_EQ(TogGetFlag(2), c.after) << c.what;
        EXPECT_EQ(Kbd(), c.kbdAfter) << c.what;
        EXPECT_EQ(dir.Exists("ZK/ZK2.KBD"), c.zk2) << c.what;
        EXPECT_EQ(dir.Exists("ZK/ZK2.HLP"), c.zk2) << c.what;
    }
}

TEST_F(KeyboardPagesTest, TheStandardMapZk2) {
    LoadEnv(0, "");
    CreateStandardMap();
    // The map is a list of word pairs: the key pressed, then the standard key whose function it
    // gets. ShiftIns acts as Ins and Ins as ShiftIns.
    EXPECT_EQ(dir.Read("ZK/ZK2.KBD"), Words({kShftIns, kIns, kIns, kShftIns}));
    HelpBuilder exchanged = Standard();
    exchanged.entries[1].second = "ShftIns";
    exchanged.entries[2].second = "Ins";
    EXPECT_EQ(dir.Read("ZK/ZK2.HLP"), exchanged.Build());
    // A valid ZK2 (newer than ZK.HLP) is not made again.
    WriteFile("ZK2.KBD", "mine", kOld + 100);
    SetTime("ZK2.HLP", kOld + 100);
    CreateStandardMap();
    // The text "mine" is no real map, only a mark: it survives only if CreateStandardMap left the
    // file alone.
    EXPECT_EQ(dir.Read("ZK/ZK2.KBD"), "mine");
    // An invalid one (as old as ZK.HLP) is.
    SetTime("ZK2.HLP", kOld);
    CreateStandardMap();
    EXPECT_EQ(dir.Read("ZK/ZK2.KBD"), Words({kShftIns, kIns, kIns, kShftIns}));
    // Without a function on ShiftIns there is nothing to exchange; without ZK.HLP nothing
    // to start from.
    std::remove((dir / "ZK/ZK2.KBD").c_str());
    std::remove((dir / "ZK/ZK2.HLP").c_str());
    HelpBuilder noPaste = Standard();
    noPaste.entries.erase(noPaste.entries.begin() + 2);
    WriteStandard(noPaste);
    CreateStandardMap();
    EXPECT_FALSE(dir.Exists("ZK/ZK2.KBD"));
    std::remove((dir / "ZK/ZK.HLP").c_str());
    CreateStandardMap();
    EXPECT_FALSE(dir.Exists("ZK/ZK2.KBD"));
    // Checked after calls that made a map and calls that gave up early, so neither way out may
    // keep the buffers.
    EXPECT_FALSE(MapBuffersHeld());
}

TEST_F(KeyboardPagesTest, MapListNeverShowsZk2AndStartsOnTheMapInForce) {
    WriteFile("ZK2.KBD", "x");
    WriteFile("ALPHA.KBD", "x");
    WriteFile("beta.kbd", "x");
    WriteFile("RO.KBD", "x");
    chmod((dir / "ZK/RO.KBD").c_str(), 0444);  // read-only maps are not listed
    struct Case {
        std::string kbd;
        int barRow;
    };
    // The rows follow from the items: Standard 12, New 13, ALPHA 14, BETA 15. "KBD=beta" finds the
    // item shown as BETA, while ZK2 and a name without a file both start on Standard.
    const Case cases[] = {{"", 12}, {"KBD=ZK2", 12}, {"KBD=beta", 15}, {"KBD=ALPHA", 14},
                          {"KBD=NOSUCH", 12}};
    for (const Case& c : cases) {
        SetupReset();
        ToolkitReset();
        // Without this, at(0) would still be the page of the first case.
        typist.pictures.clear();
        LoadEnv(0, c.kbd);
        typist.Press(kKeyEsc);
        EXPECT_EQ(PageKeyboardMap(), kKeyEsc);
        const TypistConsole::Picture& page = typist.pictures.at(0);
        EXPECT_EQ(page.rows[12].substr(32, 8), "Standard");
        EXPECT_EQ(page.rows[13].substr(32, 3), "New");
        EXPECT_EQ(static_cast<std::uint8_t>(page.attrs[13][32]), 0x6B);  // slot 9
        EXPECT_EQ(page.rows[14].substr(32, 6), "ALPHA ");
        EXPECT_EQ(page.rows[15].substr(32, 5), "BETA ");
        // The blank row after BETA proves that neither RO nor ZK2 was listed.
        EXPECT_EQ(page.rows[16].substr(32, 8), "        ");
        EXPECT_EQ(BarItemRow(page), c.barRow) << c.kbd;
        EXPECT_EQ(Kbd(), c.kbd);  // Esc leaves the line as it was
    }
}

TEST_F(KeyboardPagesTest, NineMapsScroll) {
    for (int i = 1; i <= 9; ++i) WriteFile("MAP" + std::to_string(i) + ".KBD", "x");
    LoadEnv(0, "");
    // Standard, New and nine maps make eleven items, so ten Downs reach the last one and two more
    // test that the bar stops there instead of wrapping.
    for (int i = 0; i < 12; ++i) typist.Press(kKeyDown);
    typist.Press(kKeyPgDn);
    EXPECT_EQ(PageKeyboardMap(), kKeyPgDn);
    // The eleventh item: the light bar on row 6 with the top item 4.
    const TypistConsole::Picture& last = typist.pictures.at(10);
    EXPECT_EQ(BarItemRow(last), 18);
    // With top item 4, counted from 0, the window starts after Standard, New, MAP1 and MAP2; item
    // 10 then stands on row 12 + 10 - 4 = 18.
    EXPECT_EQ(last.rows[12].substr(32, 4), "MAP3");
    EXPECT_EQ(last.rows[18].substr(32, 4), "MAP9");
    EXPECT_EQ(BarItemRow(typist.pictures.at(12)), 18);  // no further
    EXPECT_EQ(Kbd(), "KBD=MAP9");
    // Starting on a map beyond the first seven items.
    SetupReset();
    ToolkitReset();
    typist.pictures.clear();
    LoadEnv(0, "KBD=map8");
    typist.Press(kKeyEsc);
    PageKeyboardMap();
    EXPECT_EQ(BarItemRow(typist.pictures.at(0)), 18);
    // MAP8 is item 9. The list scrolls just far enough to put it on the last row, so the top is
    // item 3, MAP2.
    EXPECT_EQ(typist.pictures.at(0).rows[12].substr(32, 4), "MAP2");
}

TEST_F(KeyboardPagesTest, PgUpAndPgDnSetTheKbdLine) {
    WriteFile("MINE.KBD", "x");
    struct Case {
        const char* what;
        int choice;
        std::string kbd;
        int downs;
        std::string after;
        bool zk2 = true;  // ZK2 exists
    };
    const Case cases[] = {
        {"on Standard with the second use", 1, "KBD=MINE", 0, "KBD=ZK2"},
        {"on Standard with the second use, but no ZK2", 1, "KBD=MINE", 0, "", false},
        {"and with KBD=ZK2 naming no map", 1, "KBD=ZK2", 0, "", false},
        {"on Standard with the first use", 0, "KBD=MINE", 0, ""},
        {"on New: unchanged", 0, "KBD=MINE", 1, "KBD=MINE"},
        {"on New without a line", 0, "", 1, ""},
        {"on a map", 0, "", 2, "KBD=MINE"},
    };
    for (const Case& c : cases) {
        SetupReset();
        ToolkitReset();
        std::remove((dir / "ZK/ZK2.KBD").c_str());
        std::remove((dir / "ZK/ZK2.HLP").c_str());
        LoadEnv(c.choice, c.kbd);
        if (c.zk2) CreateStandardMap();
        if (!c.kbd.empty()) {
            // Start from "Standard" whatever the line names.
            for (int i = 0; i < 3; ++i) typist.Press(kKeyUp);
        }
        for (int i = 0; i < c.downs; ++i) typist.Press(kKeyDown);
        typist.Press(kKeyPgUp);
        EXPECT_EQ(PageKeyboardMap(), kKeyPgUp) << c.what;
        EXPECT_EQ(Kbd(), c.after) << c.what;
    }
}

// The standard page stores KBD=ZK2 only when the map ZK2 is there: without ZK.HLP, or
// without a function on Ins or ShiftIns, it cannot be made.
TEST_F(KeyboardPagesTest, Zk2IsNamedOnlyWhenItExists) {
    HelpBuilder noPaste = Standard();
    noPaste.entries.erase(noPaste.entries.begin() + 2);
    struct Case {
        const char* what;
        int standard;  // ZK.HLP: 0 none, 1 the full one, 2 without ShiftIns
        std::string kbd;
        std::string after;
    };
    const Case cases[] = {
        {"ZK2 made", 1, "", "KBD=ZK2"},
        {"no ZK.HLP", 0, "", ""},
        {"no ZK.HLP, and KBD=ZK2 before", 0, "KBD=ZK2", ""},
        {"nothing on ShiftIns", 2, "", ""},
        {"a map of the user's stays", 0, "KBD=MINE", "KBD=MINE"},
    };
    for (const Case& c : cases) {
        SetupReset();
        ToolkitReset();
        RunCapture("rm -f " + ShellQuote(dir / "ZK") + "/*");
        if (c.standard == 1) WriteStandard(Standard());
        if (c.standard == 2) WriteStandard(noPaste);
        LoadEnv(0, c.kbd);
        typist.Press(kKeyDown);
        typist.Press(kKeyPgDn);
        EXPECT_EQ(PageStandardKeyboard(), kKeyPgDn) << c.what;
        EXPECT_EQ(TogGetFlag(2), 1) << c.what;
        EXPECT_EQ(Kbd(), c.after) << c.what;
        EXPECT_EQ(dir.Exists("ZK/ZK2.KBD"), c.standard == 1) << c.what;
    }
}

// A map in force that the list does not show (read-only, or not there): leaving the page
// keeps its KBD= line unless the user moved the light bar.
TEST_F(KeyboardPagesTest, TheMapInForceThatIsNotListedStays) {
    WriteFile("ALPHA.KBD", "x");
    WriteFile("RO.KBD", "x");
    chmod((dir / "ZK/RO.KBD").c_str(), 0444);
    CreateStandardMap();
    struct Case {
        const char* what;
        int choice;
        std::string kbd;
        std::vector<KeyCode> keys;
        std::string after;
    };
    const Case cases[] = {
        {"PgDn at once", 0, "KBD=RO", {kKeyPgDn}, "KBD=RO"},
        {"PgUp at once", 1, "KBD=RO", {kKeyPgUp}, "KBD=RO"},
        {"Up does not move the bar", 1, "KBD=RO", {kKeyUp, kKeyPgDn}, "KBD=RO"},
        {"a map that is not there", 0, "KBD=NOSUCH", {kKeyPgDn}, "KBD=NOSUCH"},
        {"moved away and back to Standard", 1, "KBD=RO", {kKeyDown, kKeyUp, kKeyPgDn}, "KBD=ZK2"},
        {"moved onto a map", 0, "KBD=RO", {kKeyDown, kKeyDown, kKeyPgDn}, "KBD=ALPHA"},
        {"ZK2 stands for Standard", 0, "KBD=zk2", {kKeyPgDn}, ""},
    };
    for (const Case& c : cases) {
        SetupReset();
        ToolkitReset();
        LoadEnv(c.choice, c.kbd);
        for (KeyCode key : c.keys) typist.Press(key);
        EXPECT_EQ(PageKeyboardMap(), c.keys.back()) << c.what;
        EXPECT_EQ(Kbd(), c.after) << c.what;
    }
}

// The map ZK would be the standard help file itself: the prompt refuses the name, and a
// map file ZK.KBD in the list opens no editor; ZK.HLP stays.
TEST_F(KeyboardPagesTest, TheNameZkIsRefused) {
    const std::string standard = dir.Read("ZK/ZK.HLP");
    LoadEnv(0, "");
    typist.Press(kKeyDown);
    typist.Press(kKeyEnter);
    typist.PressText("a=b");
    typist.Press(kKeyEnter);  // refused for its character
    typist.PressText("zk");
    typist.Press(kKeyEnter);  // refused for its name
    typist.PressText("ZK");
    typist.Press(kKeyEnter);
    typist.Press(kKeyEsc);
    typist.Press(kKeyEsc);
    EXPECT_EQ(PageKeyboardMap(), kKeyEsc);
    std::vector<std::string> messages;
    for (const auto& picture : typist.pictures) {
        std::string message = picture.rows[17].substr(43, 28);
        if (message.find("illegal") != std::string::npos &&
            (messages.empty() || messages.back() != message))
            messages.push_back(message);
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"'=' is an illegal character.",
                                                  "'zk' is an illegal name.    ",
                                                  "'ZK' is an illegal name.    "}));
    EXPECT_EQ(dir.Read("ZK/ZK.HLP"), standard);
    EXPECT_EQ(RunCapture("LC_ALL=C ls " + ShellQuote(dir / "ZK")), "Z.ENV\nZK.HLP\n");

    // ZK.KBD listed as a map: Enter sounds the tone and the page stays.
    WriteFile("ZK.KBD", Words({kIns, 0}), kOld + 10);
    SetupReset();
    ToolkitReset();
    typist.pictures.clear();
    LoadEnv(0, "");
    typist.Press(kKeyDown);
    typist.Press(kKeyDown);
    typist.Press(kKeyEnter);
    typist.Press(kKeyEsc);
    int bells = typist.Bells();
    EXPECT_EQ(PageKeyboardMap(), kKeyEsc);
    EXPECT_EQ(typist.Bells(), bells + 1);
    EXPECT_EQ(typist.pictures.at(2).rows[14].substr(32, 2), "ZK");
    EXPECT_NE(typist.pictures.back().rows[2].find(" keyboard map "), std::string::npos);
    EXPECT_EQ(dir.Read("ZK/ZK.HLP"), standard);
    EXPECT_EQ(dir.Read("ZK/ZK.KBD"), Words({kIns, 0}));
}

TEST_F(KeyboardPagesTest, NewMapFromTheNamePrompt) {
    LoadEnv(1, "");  // the second use: a new map starts from ZK2
    // LoadEnv only sets the choice and makes no map, so ZK2 has to be created here for the new map
    // to start from.
    CreateStandardMap();
    typist.Press(kKeyDown);
    typist.Press(kKeyEnter);
    typist.PressText("a=b");
    typist.Press(kKeyEnter);  // refused
    // The refused "a=b" does not stay in the field: the file ends up named just "mine".
    typist.PressText("mine");
    typist.Press(kKeyEnter);
    // The editor: assign F3 to the first function by key (F2, "Save file"), save.
    typist.Press(0x3D00);
    typist.Press(kKeyEsc);
    typist.Press(kKeyDown);
    typist.Press(kKeyDown);
    typist.Press(kKeyEnter);
    // F3 belonged to "Quit", so giving it to "Save file" leaves "Quit" without a key, and the
    // editor asks about that before saving.
    typist.Press(kKeyEnter);  // one unassigned: OK
    typist.Press(kKeyPgDn);   // on the new map
    EXPECT_EQ(PageKeyboardMap(), kKeyPgDn);
    bool refused = false;
    // The message is gone by the end, so every picture taken on the way is searched.
    for (const auto& picture : typist.pictures) {
        if (picture.rows[17].substr(43, 28) == "'=' is an illegal character.") refused = true;
    }
    EXPECT_TRUE(refused);
    // The line gets the name in capitals, while the files keep it as typed, "mine".
    EXPECT_EQ(Kbd(), "KBD=MINE");  // the name as the list shows it
    // Ins and ShiftIns start exchanged; F3 moved onto "Save file".
    EXPECT_EQ(dir.Read("ZK/mine.KBD"),
              Words({kShftIns, kIns, 0x3D00, 0x3C00, kIns, kShftIns, 0x3C00, 0x0000}));
    std::string help = dir.Read("ZK/mine.HLP");
    // The closing NUL is part of the search, so a longer key name that merely begins the same way
    // would not match.
    EXPECT_NE(help.find(std::string("Insert/Typeover\tShftIns") + '\0'), std::string::npos);
    EXPECT_NE(help.find(std::string("Save file\tF3") + '\0'), std::string::npos);
    // After the editor the page shows again, the light bar on the new map.
    const TypistConsole::Picture& back = typist.pictures.back();
    EXPECT_EQ(back.rows[14].substr(32, 4), "MINE");
    EXPECT_EQ(BarItemRow(back), 14);
}

TEST_F(KeyboardPagesTest, NamesThatCannotBeFileNames) {
    LoadEnv(0, "");
    // All four rounds are queued first and run in a single call of the page. The Up at the end of
    // each returns to Standard, so that the next Down lands on New again.
    for (const char* name : {"..\\x", "a.b", "a/b", "a*"}) {
        typist.Press(kKeyDown);
        typist.Press(kKeyEnter);
        typist.PressText(name);
        typist.Press(kKeyEnter);
        typist.Press(kKeyEsc);  // the prompt again: Esc cancels
        typist.Press(kKeyUp);
    }
    typist.Press(kKeyEsc);
    EXPECT_EQ(PageKeyboardMap(), kKeyEsc);
    int refusals = 0;
    for (const auto& picture : typist.pictures) {
        if (picture.rows[17].find("is an illegal character.") != std::string::npos) ++refusals;
    }
    // At least one picture for each name; a message still on the screen at a later key is counted
    // again.
    EXPECT_GE(refusals, 4);
    // The complete listing catches a file left in ZK under whatever name, and LC_ALL=C keeps its
    // order independent of the locale.
    EXPECT_EQ(RunCapture("LC_ALL=C ls " + ShellQuote(dir / "ZK")), "Z.ENV\nZK.HLP\n");
}

}  // namespace
}  // namespace zk::test
