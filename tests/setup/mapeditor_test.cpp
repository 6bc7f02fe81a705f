// The keyboard map editor in-process against the memory console: layout, scrolling, the
// light bar after a change, the messages, the questions, saving and abandoning.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "setup/mapeditor.h"
#include "tests/setup/keymap_fixture.h"
#include "tests/support/tmux.h"

namespace zk::test {
namespace {

constexpr std::uint16_t kShift = kShiftLeft;

// 50 functions on keys the editor shows, two more that it does not (no map name for the key,
// or no key), and two sharing one key.
HelpBuilder Fifty() {
    HelpBuilder help;
    for (int i = 0; i < 26; ++i)
        help.entries.push_back({"Alt function " + std::string(1, static_cast<char>('a' + i)),
                                "Alt" + std::string(1, static_cast<char>('A' + i))});
    for (int i = 2; i <= 12; ++i) help.entries.push_back({"Key F" + std::to_string(i), "F" + std::to_string(i)});
    for (int i = 1; i <= 12; ++i)
        help.entries.push_back({"Ctrl key " + std::to_string(i), "CtrlF" + std::to_string(i)});
    help.entries.push_back({"Scroll \x18", "Shft\x18"});
    help.entries.push_back({"Cursor up", "Up"});
    help.entries.push_back({"Sort lines", " "});
    help.entries.push_back({"Also on AltA", "AltA"});
    return help;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class MapEditorTest : public KeyMapTest {
protected:
    void SetUp() override {
        KeyMapTest::SetUp();
        PlatSetConsole(&typist);
        OpenScreen();
        MapEditor() = MapEditorState{};
        MapEditor().messagePauseMs = 0;
        WriteStandard(Fifty());
    }
    void Run(const char* name = "MINE", bool fallback = false) { EditKeyboardMap(name, fallback); }
    // Leaves the editor: Esc, then "Abandon map" or "Save map".
    void Abandon() {
        typist.Press(kKeyEsc);
        for (int i = 0; i < 3; ++i) typist.Press(kKeyDown);
        typist.Press(kKeyEnter);
    }
    void Save() {
        typist.Press(kKeyEsc);
        typist.Press(kKeyDown);
        typist.Press(kKeyDown);
        typist.Press(kKeyEnter);
    }
    const TypistConsole::Picture& Last() { return typist.pictures.back(); }
    // The key texts the display shows, in display order, by key (as the editor sorts).
    static std::vector<std::string> KeysByKey() {
        std::vector<std::string> keys;
        for (const auto& entry : Fifty().entries) {
            if (entry.second == "Up" || entry.second == " " || entry.first == "Also on AltA") continue;
            keys.push_back(entry.second);
        }
        std::sort(keys.begin(), keys.end(),
                  [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
        return keys;
    }
    static std::string Key(const TypistConsole::Picture& picture, int row, bool right) {
        std::string text = picture.rows[static_cast<std::size_t>(2 + row)].substr(right ? 44 : 2, 12);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    static std::string Name(const TypistConsole::Picture& picture, int row, bool right) {
        std::string text = picture.rows[static_cast<std::size_t>(2 + row)].substr(right ? 56 : 14, 20);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    // The screen row and side of the light bar (-1 when none shows).
    static std::pair<int, bool> Bar(const TypistConsole::Picture& picture) {
        for (int row = 0; row < 21; ++row) {
            for (bool right : {false, true}) {
                if (static_cast<std::uint8_t>(picture.attrs[static_cast<std::size_t>(2 + row)][right ? 44 : 2]) ==
                    SetupAttrs.slot[11])
                    return {row, right};
            }
        }
        return {-1, false};
    }

    TypistConsole typist;
};

TEST_F(MapEditorTest, LayoutOfTwoColumns) {
    Abandon();
    Run();
    const TypistConsole::Picture& screen = typist.pictures.at(0);
    EXPECT_EQ(screen.rows[0].substr(0, 80).find(" Keyboard map: MINE "), 30u);
    EXPECT_EQ(screen.rows[1].substr(2, 64),
              "Key:        Function:                     Key:        Function: ");
    EXPECT_EQ(static_cast<std::uint8_t>(screen.attrs[1][2]), 0x6E);
    EXPECT_EQ(screen.rows[23].substr(2, 30), " F1 \x18 \x19 \x1B \x1A Del PgUp PgDn Esc ");
    EXPECT_EQ(static_cast<std::uint8_t>(screen.attrs[10][40]), 0x6F);
    // 50 functions: 25 rows per column; the right column starts with display row 25.
    EXPECT_EQ(MapEditor().display.size(), 50u);
    EXPECT_EQ(MapEditor().rowsPerColumn, 25);
    std::vector<std::string> keys = KeysByKey();
    for (int row = 0; row < 21; ++row) {
        EXPECT_EQ(Key(screen, row, false), keys[static_cast<std::size_t>(row)]) << row;
        EXPECT_EQ(Key(screen, row, true), keys[static_cast<std::size_t>(25 + row)]) << row;
    }
    EXPECT_EQ(Name(screen, 0, false), "Alt function a");  // the group's first entry
    // The light bar: 32 cells at column 2 of row 2.
    EXPECT_EQ(Bar(screen), std::make_pair(0, false));
    EXPECT_EQ(static_cast<std::uint8_t>(screen.attrs[2][33]), 0x70);
    EXPECT_EQ(static_cast<std::uint8_t>(screen.attrs[2][34]), 0x6F);
    // Leaving redraws the title frame and the menu, and nothing was written.
    ScrShow();
    EXPECT_EQ(typist.Text(0).substr(14, 11), " Setup 2.0 ");
    EXPECT_EQ(typist.Text(3).substr(6, 8), "Keyboard");
    EXPECT_FALSE(dir.Exists("ZK/MINE.KBD"));
    EXPECT_FALSE(dir.Exists("ZK/MINE.HLP"));
    EXPECT_FALSE(MapBuffersHeld());
}

TEST_F(MapEditorTest, NamesAreCutAndLeadingBlanksHidden) {
    HelpBuilder help;
    help.entries = {{" Leading blank", "F2"}, {"A function name longer than twenty", "F3"}};
    WriteStandard(help);
    Abandon();
    Run();
    const TypistConsole::Picture& screen = typist.pictures.at(0);
    EXPECT_EQ(Name(screen, 0, false), "Leading blank");
    EXPECT_EQ(screen.rows[2].substr(56, 21), "A function name long ");
    EXPECT_EQ(MapEditor().rowsPerColumn, 1);
}

TEST_F(MapEditorTest, Scrolling) {
    struct Case {
        const char* what;
        std::vector<KeyCode> keys;
        std::uint16_t top, barRow;
        bool right;
    };
    const Case cases[] = {
        {"End shows rows 4 to 24", {kKeyEnd}, 4, 0, false},
        {"Home from there", {kKeyEnd, kKeyDown, kKeyHome}, 0, 0, false},
        {"Down to the last screen row", std::vector<KeyCode>(20, kKeyDown), 0, 20, false},
        {"Down past it scrolls", std::vector<KeyCode>(22, kKeyDown), 2, 20, false},
        {"scrolling stops at the last row", std::vector<KeyCode>(40, kKeyDown), 4, 20, false},
        {"Up at the top row scrolls back", {kKeyEnd, kKeyUp}, 3, 0, false},
        {"Up at the very top stays", {kKeyUp}, 0, 0, false},
        {"PgDn", {kKeyPgDn}, 21, 0, false},
        {"PgDn only below the last top row", {kKeyPgDn, kKeyPgDn}, 21, 0, false},
        {"PgUp back to 0", {kKeyPgDn, kKeyPgUp}, 0, 0, false},
        {"Right and Left switch the column", {kKeyRight}, 0, 0, true},
        {"twice", {kKeyRight, kKeyLeft}, 0, 0, false},
    };
    for (const Case& c : cases) {
        MapEditor() = MapEditorState{};
        MapEditor().messagePauseMs = 0;
        typist.pictures.clear();
        for (KeyCode key : c.keys) typist.Press(key);
        Abandon();
        Run();
        // The picture at the Esc that opened the menu.
        const TypistConsole::Picture& screen = typist.pictures.at(c.keys.size());
        EXPECT_EQ(MapEditor().top, c.top) << c.what;
        EXPECT_EQ(MapEditor().barRow, c.barRow) << c.what;
        EXPECT_EQ(MapEditor().right, c.right) << c.what;
        EXPECT_EQ(Bar(screen), std::make_pair(static_cast<int>(c.barRow), c.right)) << c.what;
        std::vector<std::string> keys = KeysByKey();
        if (c.top + 0u < 25) {
            EXPECT_EQ(Key(screen, 0, false), keys[c.top]) << c.what;
        }
        if (c.top + 25u < keys.size()) {
            EXPECT_EQ(Key(screen, 0, true), keys[c.top + 25u]) << c.what;
        }
    }
    // End: rows 4 to 24 of each column.
    MapEditor() = MapEditorState{};
    typist.pictures.clear();
    typist.Press(kKeyEnd);
    Abandon();
    Run();
    std::vector<std::string> keys = KeysByKey();
    EXPECT_EQ(Key(typist.pictures.at(1), 20, false), keys[24]);
    EXPECT_EQ(Key(typist.pictures.at(1), 20, true), keys[49]);
}

TEST_F(MapEditorTest, ShiftUpAssignsAndTheBarFollows) {
    // On the first function (AltA, "Alt function a" with its group), Shift+Up: the function
    // that held it shows an empty key and sorts first; the changed one moves to its place.
    typist.Press(kKeyUp, kShift);
    Save();
    typist.Press(kKeyEnter);  // two unassigned ("Scroll", "Sort lines")... OK
    Run();
    // "Alt function a" now sorts last, on a row below the page: the top row becomes its
    // row, the light bar on it.
    const TypistConsole::Picture& after = typist.pictures.at(1);
    EXPECT_EQ(MapEditor().top, 24);
    EXPECT_EQ(Bar(after), std::make_pair(0, true));
    EXPECT_EQ(Name(after, 0, true), "Alt function a");
    EXPECT_EQ(Key(after, 0, true), "Shft\x18");
    // Saved: the pair (Shift+Up, AltA) and the built-in Shift+Up doing nothing.
    EXPECT_EQ(dir.Read("ZK/MINE.KBD"), Words({0x48E0, 0x1E00, 0x1E00, 0x0000}));
    std::string help = dir.Read("ZK/MINE.HLP");
    EXPECT_NE(help.find(std::string("Alt function a\tShft\x18") + '\0'), std::string::npos);
    EXPECT_NE(help.find(std::string("Also on AltA\tShft\x18") + '\0'), std::string::npos);
    EXPECT_NE(help.find(std::string("Scroll \x18\t \0", 10)), std::string::npos);
}

TEST_F(MapEditorTest, TheBarFollowsToTheFirstRowAndToAnotherPage) {
    // The last row of the right column gets Alt0, which sorts before every other key.
    typist.Press(kKeyRight);
    typist.Press(kKeyEnd);
    for (int i = 0; i < 20; ++i) typist.Press(kKeyDown);
    typist.Press(0x8100);  // Alt+0
    Abandon();
    Run();
    const TypistConsole::Picture& after = typist.pictures.at(23);
    EXPECT_EQ(Bar(after), std::make_pair(0, false));
    EXPECT_EQ(Key(after, 0, false), "Alt0");
    EXPECT_EQ(MapEditor().top, 0);
    // Back in place from the top: F12 on the first function moves it below the page shown.
    MapEditor() = MapEditorState{};
    typist.pictures.clear();
    typist.Press(0x8600);  // F12
    Abandon();
    Run();
    const TypistConsole::Picture& moved = typist.pictures.at(1);
    std::pair<int, bool> bar = Bar(moved);
    ASSERT_GE(bar.first, 0);
    EXPECT_EQ(Name(moved, bar.first, bar.second), "Alt function a");
    EXPECT_EQ(Key(moved, bar.first, bar.second), "F12");
}

TEST_F(MapEditorTest, EvenCountLastFunctionCanBeAssignedAndCleared) {
    typist.Press(kKeyRight);
    typist.Press(kKeyEnd);
    for (int i = 0; i < 20; ++i) typist.Press(kKeyDown);
    typist.Press(kKeyDel);
    Abandon();
    Run();
    const TypistConsole::Picture& before = typist.pictures.at(22);
    EXPECT_EQ(Bar(before), std::make_pair(20, true));
    std::string name = Name(before, 20, true);
    EXPECT_EQ(Key(before, 20, true), KeysByKey().back());
    // Cleared: it sorts first now (an empty key), and the bar is with it.
    const TypistConsole::Picture& after = typist.pictures.at(23);
    EXPECT_EQ(Key(after, 0, false), "");
    EXPECT_EQ(Name(after, 0, false), name);
    EXPECT_EQ(Bar(after), std::make_pair(0, false));
}

TEST_F(MapEditorTest, KeysWithoutANameAreRefusedAndTypeAheadIsDropped) {
    typist.Press(0x1E61);        // a plain letter
    typist.TypeAhead(kKeyDel);   // typed while the message shows: dropped
    typist.TypeAhead(0x8600);
    typist.Press(0x1C0D);        // Enter has no name either
    Abandon();
    int bells = typist.Bells();
    Run();
    // At the next key the list is drawn again; the message was over the selected slot.
    EXPECT_EQ(typist.Bells(), bells + 2);
    EXPECT_EQ(typist.dropped, 2);
    EXPECT_EQ(Key(typist.pictures.at(1), 0, false), "AltA");
    EXPECT_FALSE(dir.Exists("ZK/MINE.KBD"));
}

TEST_F(MapEditorTest, TheMessageCoversTheSelectedSlot) {
    // A console that keeps the screen at the tone.
    struct BellConsole : TypistConsole {
        void Bell() override {
            TypistConsole::Bell();
            atBell = Text(2, 44, 32);
            attr = Attr(2, 44);
        }
        std::string atBell;
        std::uint8_t attr = 0;
    } bellConsole;
    PlatSetConsole(&bellConsole);
    bellConsole.Press(kKeyRight);
    bellConsole.Press(0x1E61);
    bellConsole.Press(kKeyEsc);
    for (int i = 0; i < 3; ++i) bellConsole.Press(kKeyDown);
    bellConsole.Press(kKeyEnter);
    Run();
    EXPECT_EQ(bellConsole.atBell, "not a reassignable key          ");
    EXPECT_EQ(bellConsole.attr, 0x76);
}

TEST_F(MapEditorTest, TakingAKeyFromAnotherFunction) {
    typist.Press(0x3C00);  // F2 onto "Alt function a"
    Abandon();
    Run();
    const TypistConsole::Picture& after = typist.pictures.at(1);
    EXPECT_EQ(Key(after, 0, false), "");
    EXPECT_EQ(Name(after, 0, false), "Key F2");
}

TEST_F(MapEditorTest, SaveAsksAboutUnassignedKeys) {
    // Two unassigned ("Sort lines" and the one that loses F2): the count 2, then Redo.
    typist.Press(0x3C00);
    Save();
    typist.Press(kKeyRight);  // Redo
    typist.Press(kKeyEnter);
    Save();
    typist.Press(kKeyEnter);  // OK
    Run();
    bool asked = false;
    for (const auto& picture : typist.pictures) {
        if (picture.rows[13].substr(19, 28) == "There are 2 unassigned keys.") asked = true;
    }
    EXPECT_TRUE(asked);
    // Redo went back to the list unchanged; OK saved.
    EXPECT_EQ(dir.Read("ZK/MINE.KBD"), Words({0x3C00, 0x1E00, 0x1E00, 0x0000}));
}

TEST_F(MapEditorTest, SaveWithEveryFunctionOnItsBuiltInKeyDeletesTheFiles) {
    HelpBuilder own = Fifty();
    own.entries[0].second = "AltZ";
    own.entries[25].second = "AltA";
    own.entries.back().second = "AltZ";
    WriteFile("MINE.HLP", own.Build(), kOld + 10);
    WriteFile("MINE.KBD", Words({0x2C00, 0x1E00, 0x1E00, 0x2C00}), kOld + 10);
    typist.Press(0x2C00);  // AltZ back onto "Alt function z" (first by key, on AltA)
    typist.Press(kKeyHome);  // "Alt function a", now without a key, sorts first
    typist.Press(kKeyLeft);
    typist.Press(0x1E00);  // AltA back onto it
    Save();
    typist.Press(kKeyEnter);  // the unassigned "Sort lines"
    Run();
    EXPECT_EQ(typist.Bells(), 1);  // the low tone
    EXPECT_FALSE(dir.Exists("ZK/MINE.KBD"));
    EXPECT_FALSE(dir.Exists("ZK/MINE.HLP"));
}

TEST_F(MapEditorTest, SortByFunction) {
    typist.Press(kKeyEsc);
    typist.Press(kKeyDown);
    typist.Press(kKeyEnter);
    Abandon();
    Run();
    const TypistConsole::Picture& sorted = typist.pictures.at(3);
    EXPECT_EQ(Name(sorted, 0, false), "Alt function a");
    EXPECT_EQ(Name(sorted, 1, false), "Alt function b");
    EXPECT_EQ(Name(sorted, 0, true), "Alt function z");
    EXPECT_EQ(Name(sorted, 1, true), "Ctrl key 1");
    EXPECT_EQ(Name(sorted, 2, true), "Ctrl key 10");
    // The menu: its lines and its bar.
    const TypistConsole::Picture& menu = typist.pictures.at(1);
    EXPECT_EQ(menu.rows[11].substr(34, 11), "Sort by key");
    EXPECT_EQ(menu.rows[14].substr(34, 11), "Abandon map");
    EXPECT_EQ(menu.rows[15].substr(34, 15), " \x18 \x19 Enter Esc ");
    EXPECT_EQ(static_cast<std::uint8_t>(menu.attrs[11][33]), 0x70);
    EXPECT_EQ(static_cast<std::uint8_t>(menu.attrs[11][51]), 0x70);
}

TEST_F(MapEditorTest, HelpWindowAndEmptySlots) {
    HelpBuilder three;
    three.entries = {{"One", "F2"}, {"Two", "F3"}, {"Three", "F4"}};
    WriteStandard(three);
    typist.Press(kKeyF1);
    typist.Press(0x1E61);  // ignored by the help window
    typist.Press(kKeyEsc);
    typist.Press(kKeyRight);
    typist.Press(kKeyDown);  // the right column has one function: an empty slot
    typist.Press(0x3E00 + 0x0100);  // F5 on the empty slot: ignored
    typist.Press(kKeyDel);
    Abandon();
    int bells = typist.Bells();
    Run();
    const TypistConsole::Picture& help = typist.pictures.at(1);
    EXPECT_EQ(help.rows[1].find("  help "), 37u);
    EXPECT_EQ(help.rows[3].substr(3, 20), "To assign a new keys");
    EXPECT_EQ(help.rows[7].substr(3, 5), " Esc ");
    EXPECT_EQ(typist.Bells(), bells);
    EXPECT_EQ(MapEditor().rowsPerColumn, 2);
    EXPECT_FALSE(dir.Exists("ZK/MINE.KBD"));
}

TEST_F(MapEditorTest, InvalidMapQuestion) {
    HelpBuilder own = Fifty();
    own.entries[0].second = "F12";
    for (bool rebuild : {false, true}) {
        WriteFile("MINE.HLP", own.Build(), kOld);  // as old as ZK.HLP: invalid
        WriteFile("MINE.KBD", Words({0x8600, 0x1E00}), kOld);
        typist.pictures.clear();
        if (rebuild) {
            typist.Press(kKeyEnter);  // Yes
            Abandon();
        } else {
            typist.Press(kKeyRight);
            typist.Press(kKeyEnter);  // No
        }
        Run();
        const TypistConsole::Picture& question = typist.pictures.at(0);
        EXPECT_EQ(question.rows[15].substr(34, 33), "The keyboard map MINE is invalid.");
        EXPECT_EQ(question.rows[16].substr(34, 26), "Do you want to rebuild it?");
        EXPECT_EQ(question.rows[16].substr(61, 6), "Yes No");
        EXPECT_EQ(dir.Exists("ZK/MINE.HLP"), !rebuild);
        EXPECT_EQ(dir.Exists("ZK/MINE.KBD"), !rebuild);
        EXPECT_EQ(typist.PressesLeft(), 0u);
        EXPECT_FALSE(MapBuffersHeld());
    }
}

TEST_F(MapEditorTest, MapsThatCannotBeOpened) {
    // No ZK.HLP, or one of 8192 bytes: the editor does not open, and nothing changes.
    std::remove((dir / "ZK/ZK.HLP").c_str());
    typist.Press(kKeyEnter);
    Run();
    EXPECT_EQ(typist.PressesLeft(), 1u);
    WriteFile("ZK.HLP", std::string(8192, 'x'), kOld);
    Run();
    EXPECT_EQ(typist.PressesLeft(), 1u);
    EXPECT_FALSE(MapBuffersHeld());
    EXPECT_FALSE(dir.Exists("ZK/MINE.KBD"));
}

// A map whose files are there but cannot be read, and the name of the standard help file:
// the tone, the editor does not open, and no file is written or deleted.
TEST_F(MapEditorTest, MapsThatCannotBeReadOpenNoEditor) {
    HelpBuilder own = Fifty();
    own.entries[0].second = "AltZ";
    const std::string help = own.Build();
    const std::string pairs = Words({0x2C00, 0x1E00, 0x1E00, 0x2C00});
    const std::string standard = dir.Read("ZK/ZK.HLP");
    struct Case {
        const char* what;
        const char* map;
        const char* unreadable;  // made a directory, or (with a "*") a file whose reads fail
    };
    const Case cases[] = {
        {"the map file is a directory", "MINE", "MINE.KBD"},
        {"the help file is a directory", "MINE", "MINE.HLP"},
        {"a read of the help file fails", "MINE", "*MINE.HLP"},
        {"a read of ZK.HLP fails", "MINE", "*ZK.HLP"},
        {"the map ZK", "ZK", ""},
        {"the map zk, with a map file", "zk", ""},
    };
    // Keys for an editor that should not open: Del, then leaving without a save.
    typist.Press(kKeyDel);
    Abandon();
    for (const Case& c : cases) {
        RunCapture("rm -rf " + ShellQuote(dir / "ZK") + "/*");
        WriteFile("ZK.HLP", standard, kOld);
        // Dated after the link's target too, which is as new as this process.
        const long long future = 4102444800;  // 2100-01-01
        WriteFile("MINE.HLP", help, future);
        WriteFile("MINE.KBD", pairs, future);
        if (c.map[0] == 'z') WriteFile("ZK.KBD", pairs, future);
        std::string unreadable = c.unreadable;
        if (unreadable[0] == '*') {
            unreadable.erase(0, 1);
            std::string path = dir / ("ZK/" + unreadable);
            std::remove(path.c_str());
            // Reading this process's memory at address 0 fails with an I/O error.
            ASSERT_EQ(symlink("/proc/self/mem", path.c_str()), 0);
        } else if (!unreadable.empty()) {
            std::remove((dir / ("ZK/" + unreadable)).c_str());
            dir.MakeDir("ZK/" + unreadable);
        }
        int bells = typist.Bells();
        Run(c.map);
        EXPECT_EQ(typist.Bells(), bells + 1) << c.what;
        EXPECT_EQ(typist.PressesLeft(), 6u) << c.what;  // the editor read no key
        EXPECT_FALSE(MapBuffersHeld()) << c.what;
        if (unreadable != "MINE.HLP") {
            EXPECT_EQ(dir.Read("ZK/MINE.HLP"), help) << c.what;
        }
        if (unreadable != "MINE.KBD") {
            EXPECT_EQ(dir.Read("ZK/MINE.KBD"), pairs) << c.what;
        }
        if (unreadable != "ZK.HLP") {
            EXPECT_EQ(dir.Read("ZK/ZK.HLP"), standard) << c.what;
        }
        std::string listing = RunCapture("LC_ALL=C ls " + ShellQuote(dir / "ZK"));
        EXPECT_EQ(listing, c.map[0] == 'z' ? "MINE.HLP\nMINE.KBD\nZK.HLP\nZK.KBD\n"
                                           : "MINE.HLP\nMINE.KBD\nZK.HLP\n") << c.what;
    }
}

// Del on a function whose key text is not in the key-name table gives it the unassigned
// marker, and the save writes it so.
TEST_F(MapEditorTest, DelClearsAKeyTextOutsideTheTable) {
    HelpBuilder own = Fifty();
    own.entries[0].second = "Aaa";  // "Alt function a": sorts first by key
    WriteFile("MINE.HLP", own.Build(), kOld + 10);
    WriteFile("MINE.KBD", Words({0x2500, 0x1E00}), kOld + 10);
    typist.Press(kKeyDel);
    Save();
    typist.Press(kKeyEnter);  // two unassigned: OK
    Run();
    EXPECT_EQ(Key(typist.pictures.at(0), 0, false), "Aaa");
    EXPECT_EQ(Key(typist.pictures.at(1), 0, false), "");
    EXPECT_EQ(Name(typist.pictures.at(1), 0, false), "Alt function a");
    EXPECT_NE(dir.Read("ZK/MINE.HLP").find(std::string("Alt function a\t ") + '\0'), std::string::npos);
    EXPECT_EQ(dir.Read("ZK/MINE.KBD"), Words({0x2500, 0x1E00}));
}

// Bad input: the editor opens what it can, and nothing on disk changes until "Save map".
TEST_F(MapEditorTest, BadFilesOpenWithoutHarm) {
    std::string noise;
    std::uint32_t seed = 12345;
    for (int i = 0; i < 8191; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise += static_cast<char>(seed >> 16);
    }
    struct Case {
        const char* what;
        std::string help;  // the map's help file ("" none)
        std::string kbd;
    };
    std::string offsets = Fifty().Build();
    for (std::size_t at = 10; at < 60; at += 2) offsets[at] = static_cast<char>(at * 37);
    const Case cases[] = {
        {"random help bytes", noise.substr(0, 3000), ""},
        {"8191 random bytes", noise, ""},
        {"offsets pointing anywhere", offsets, ""},
        {"a map file of 3 bytes", "", "abc"},
        {"a map file of 1023 bytes", "", noise.substr(0, 1023)},
        {"a map file of 100000 bytes", "", std::string(100000, '\x01')},
    };
    for (const Case& c : cases) {
        std::remove((dir / "ZK/MINE.HLP").c_str());
        std::remove((dir / "ZK/MINE.KBD").c_str());
        if (!c.help.empty()) WriteFile("MINE.HLP", c.help, kOld + 10);
        if (!c.kbd.empty()) WriteFile("MINE.KBD", c.kbd, kOld + 10);
        MapEditor() = MapEditorState{};
        typist.Press(kKeyDown);
        typist.Press(0x1E00);
        typist.Press(kKeyDel);
        typist.Press(kKeyEnd);
        Abandon();
        Run();
        EXPECT_EQ(typist.PressesLeft(), 0u) << c.what;
        EXPECT_EQ(dir.Exists("ZK/MINE.HLP"), !c.help.empty()) << c.what;
        if (!c.help.empty()) {
            EXPECT_EQ(dir.Read("ZK/MINE.HLP"), c.help) << c.what;
        }
        if (!c.kbd.empty()) {
            EXPECT_EQ(dir.Read("ZK/MINE.KBD"), c.kbd) << c.what;
        }
    }
}

}  // namespace
}  // namespace zk::test
