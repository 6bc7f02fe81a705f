// The keyboard pages and the map editor of the built program in a real terminal under tmux,
// with the project's own ZK.HLP: the standard choice that creates ZK2, a new map given keys
// from the terminal, the message for a key without a name, and a save on a full disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace zk::test {
namespace {

using namespace std::chrono_literals;

const std::string kEnv =
    "TOG=1,0,0,5,3,66,1,1,0,1,0,63,1,1,1,,0,,,,,15,0,2,0,1,1,1,,0,0,,,32,64,8,\r\n"
    "MAC=C:\\ZK\\MAC\r\nRES=C:\\ZK\r\nTEMP=C:\\ZK\r\n";

std::string Words(std::initializer_list<std::uint16_t> words) {
    std::string out;
    for (std::uint16_t w : words) {
        out += static_cast<char>(w & 0xFF);
        out += static_cast<char>(w >> 8);
    }
    return out;
}

class KeyboardTerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        dir.MakeDir("ZK");
        dir.Write("ZK/Z.ENV", kEnv);
        dir.Write("ZK/ZK.HLP", ReadHostFile(ZK_STANDARD_HELP));
        struct utimbuf old {};
        old.actime = old.modtime = 946684800;  // the editor's file, older than any map
        utime((dir / "ZK/ZK.HLP").c_str(), &old);
    }
    std::map<std::string, std::string> Env() const {
        return {{"ZK_DRIVES", ConfinedDrives(dir.Path())}, {"Z", "C:\\ZK"}};
    }
    static std::string Program() { return ShellQuote(std::string(ZK_BIN_DIR) + "/setup"); }
    static bool WaitGone(TmuxSession& session, const std::string& text) {
        for (int i = 0; i < 250; ++i) {
            if (session.ScreenText().find(text) == std::string::npos) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // Waits until the light bar (black on light grey) begins with the text.
    static bool WaitForBar(TmuxSession& session, const std::string& text) {
        for (int i = 0; i < 250; ++i) {
            for (const std::string& row : session.Capture(true)) {
                if (row.find("\x1b[30m\x1b[47m" + text) != std::string::npos) return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // The screen column where the light bar starts, or -1: the cells before it counted
    // without the escape sequences.
    static int BarColumn(TmuxSession& session) {
        for (const std::string& row : session.Capture(true)) {
            std::size_t bar = row.find("\x1b[30m\x1b[47m");
            if (bar == std::string::npos) continue;
            int column = 0;
            for (std::size_t i = 0; i < bar; ++i) {
                if (row[i] == '\x1b') {
                    while (i < bar && row[i] != 'm') ++i;
                } else if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) {
                    ++column;
                }
            }
            return column;
        }
        return -1;
    }
    // Puts the light bar on the first row of the left column, where the text must show; every
    // key sent has a visible effect before the next one goes (the editor drops keys typed
    // ahead of its screen).
    static bool GoToFirst(TmuxSession& session, const std::string& text) {
        for (const std::string& row : session.Capture(true)) {
            if (row.find("\x1b[30m\x1b[47m" + text) != std::string::npos && BarColumn(session) == 2)
                return true;
        }
        if (BarColumn(session) == 44) {
            session.SendKeys("Left");
            for (int i = 0; i < 250 && BarColumn(session) != 2; ++i) std::this_thread::sleep_for(20ms);
            for (const std::string& row : session.Capture(true)) {
                if (row.find("\x1b[30m\x1b[47m" + text) != std::string::npos) return true;
            }
        }
        session.SendKeys("Home");
        return WaitForBar(session, text);
    }
    // From the main menu: the second use of Ins and ShiftIns on the " standard keyboard " page,
    // then on to the " keyboard map " page.
    static void ChooseTheSecondStandardUse(TmuxSession& session) {
        ASSERT_TRUE(session.WaitFor("Save settings"));
        session.SendKeys("Enter");
        ASSERT_TRUE(session.WaitFor(" insert/typeover mode "));
        session.SendKeys("PageDown");
        ASSERT_TRUE(session.WaitFor("Move the lightbar to your choice."));
        session.SendKeys("Down");
        session.SendKeys("PageDown");
        ASSERT_TRUE(session.WaitFor(" keyboard map "));
    }
    // From the keyboard map page: the editor on the first map of the list.
    static void OpenFirstMap(TmuxSession& session, const std::string& name) {
        ASSERT_TRUE(session.WaitFor(name));
        session.SendKeys("Down");
        session.SendKeys("Down");
        session.SendKeys("Enter");
        ASSERT_TRUE(session.WaitFor(" Keyboard map: " + name + " "));
    }
    // From the main menu to the " keyboard map " page.
    static void OpenKeyboardMapPage(TmuxSession& session) {
        ASSERT_TRUE(session.WaitFor("Save settings"));
        session.SendKeys("Enter");
        ASSERT_TRUE(session.WaitFor(" insert/typeover mode "));
        session.SendKeys("PageDown");
        ASSERT_TRUE(session.WaitFor(" standard keyboard "));
        session.SendKeys("PageDown");
        ASSERT_TRUE(session.WaitFor(" keyboard map "));
    }
    // From the keyboard map page: "New", the name, and the editor on it.
    static void NewMap(TmuxSession& session, const std::string& name) {
        session.SendKeys("Down");
        session.SendKeys("Enter");
        ASSERT_TRUE(session.WaitFor("Enter a name for this keyboard map."));
        session.SendKeys(name, true);
        session.SendKeys("Enter");
        ASSERT_TRUE(session.WaitFor(" Keyboard map: " + name + " "));
    }
    // Leaves the pages and the program with the settings saved.
    static void SaveAndLeave(TmuxSession& session) {
        session.SendKeys("Escape");
        ASSERT_TRUE(WaitGone(session, " keyboard map "));
        session.SendKeys("Escape");
        ASSERT_TRUE(session.WaitFor("Z.ENV file not written: update?"));
        session.SendKeys("Left");
        session.SendKeys("Enter");
        ASSERT_EQ(session.WaitExit(), 0);
    }
    // "Save map" from the editor's menu, with nothing unassigned: back on the page at once.
    static void SaveMap(TmuxSession& session) {
        session.SendKeys("Escape");
        ASSERT_TRUE(session.WaitFor("Sort by function"));
        session.SendKeys("Down");
        session.SendKeys("Down");
        session.SendKeys("Enter");
        ASSERT_TRUE(session.WaitFor(" keyboard map "));
        EXPECT_EQ(session.ScreenText().find("unassigned"), std::string::npos);
    }
    // Leaves the pages and the program without saving the settings.
    static void LeaveUnsaved(TmuxSession& session) {
        session.SendKeys("Escape");
        ASSERT_TRUE(WaitGone(session, " keyboard map "));
        session.SendKeys("Escape");
        ASSERT_TRUE(session.WaitFor("Z.ENV file not written: update?"));
        session.SendKeys("Enter");  // No
        ASSERT_EQ(session.WaitExit(), 0);
    }
    // Waits until the program has written a bell past the first bytes of its output.
    static bool WaitForBell(const std::string& output, std::size_t from) {
        for (int i = 0; i < 250; ++i) {
            std::string written = ReadHostFile(output);
            if (written.size() > from && written.find('\a', from) != std::string::npos) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // The project's ZK.HLP with the key text of one function changed (of the same length, so
    // that no offset moves).
    static std::string StandardWith(const std::string& entry, const std::string& replacement) {
        std::string help = ReadHostFile(ZK_STANDARD_HELP);
        std::size_t at = help.find(entry);
        EXPECT_NE(at, std::string::npos) << entry;
        EXPECT_EQ(entry.size(), replacement.size());
        if (at != std::string::npos) help.replace(at, entry.size(), replacement);
        return help;
    }
    std::string Line(const std::string& content, const std::string& key) {
        std::size_t at = content.find("\r\n" + key);
        if (at == std::string::npos) return "";
        at += 2;
        return content.substr(at, content.find("\r\n", at) - at);
    }

    TempDir dir;
};

TEST_F(KeyboardTerminalTest, TheSecondStandardUseCreatesZk2) {
    TmuxSession session(Program(), Env());
    ChooseTheSecondStandardUse(session);
    SaveAndLeave(session);
    EXPECT_EQ(dir.Read("ZK/ZK2.KBD"), Words({0x52E0, 0x5200, 0x5200, 0x52E0}));
    std::string help = dir.Read("ZK/ZK2.HLP");
    EXPECT_NE(help.find(std::string("Insert/Typeover\tShftIns") + '\0'), std::string::npos);
    EXPECT_NE(help.find(std::string("Paste\tIns") + '\0'), std::string::npos);
    std::string env = dir.Read("ZK/Z.ENV");
    EXPECT_EQ(Line(env, "KBD="), "KBD=ZK2");
    EXPECT_EQ(Line("\r\n" + env, "TOG=").substr(0, 10), "TOG=1,0,1,");
}

TEST_F(KeyboardTerminalTest, ANewMapGetsKeysFromTheTerminal) {
    TmuxSession session(Program(), Env());
    OpenKeyboardMapPage(session);
    NewMap(session, "MINE");
    // By key the first function is "Set bookmark" on AltB. Each step: to the first function,
    // then a key for it; the screen shows the key on it before the next key goes.
    ASSERT_TRUE(WaitForBar(session, "AltB        Set bookmark"));
    session.SendKeys("S-Up");
    ASSERT_TRUE(session.WaitFor("Shft\u2191       Set bookmark"));
    ASSERT_TRUE(GoToFirst(session, "            Scroll \u2191"));  // lost Shift+Up
    session.SendKeys("C-Left");
    ASSERT_TRUE(session.WaitFor("Ctrl\u2190       Scroll \u2191"));
    ASSERT_TRUE(GoToFirst(session, "            Word \u2190"));  // lost Ctrl+Left
    session.SendKeys("M-a");
    ASSERT_TRUE(session.WaitFor("AltA        Word \u2190"));
    ASSERT_TRUE(GoToFirst(session, "AltA        Word \u2190"));
    session.SendKeys("F11");
    ASSERT_TRUE(session.WaitFor("F11         Word \u2190"));
    ASSERT_TRUE(GoToFirst(session, "AltC        Copy block"));
    session.SendKeys("C-F5");
    ASSERT_TRUE(session.WaitFor("CtrlF5      Copy block"));
    // A plain letter has no name in the table.
    session.SendKeys("x", true);
    ASSERT_TRUE(session.WaitFor("not a reassignable key"));
    ASSERT_TRUE(WaitGone(session, "not a reassignable key"));
    // Save: every function of the project's ZK.HLP has a key, so nothing is unassigned and
    // the save asks nothing.
    SaveMap(session);
    ASSERT_TRUE(session.WaitFor("MINE"));
    session.SendKeys("PageDown");  // the new map is in force
    ASSERT_TRUE(WaitGone(session, " keyboard map "));
    session.SendKeys("Escape");
    ASSERT_TRUE(session.WaitFor("Z.ENV file not written: update?"));
    session.SendKeys("Left");
    session.SendKeys("Enter");
    ASSERT_EQ(session.WaitExit(), 0);
    // Shift+Up does "Set bookmark" (AltB), and AltB nothing; Ctrl+Left scrolls up (Shift+Up);
    // F11 moves a word left (Ctrl+Left); Ctrl+F5 copies the block (AltC), and AltC nothing.
    // Alt+A had Ctrl+Left's function for a moment, and gave it to F11: no pair is left.
    EXPECT_EQ(dir.Read("ZK/MINE.KBD"),
              Words({0x48E0, 0x3000, 0x7300, 0x8500, 0x6200, 0x2E00,
                     0x3000, 0x0000, 0x48E0, 0x7300, 0x2E00, 0x0000}));
    std::string help = dir.Read("ZK/MINE.HLP");
    EXPECT_NE(help.find(std::string("Set bookmark\tShft\x18") + '\0'), std::string::npos);
    EXPECT_NE(help.find(std::string("Scroll \x18\tCtrl\x1B") + '\0'), std::string::npos);
    EXPECT_NE(help.find(std::string("Word \x1B\tF11") + '\0'), std::string::npos);
    EXPECT_NE(help.find(std::string("Copy block\tCtrlF5") + '\0'), std::string::npos);
    EXPECT_EQ(Line(dir.Read("ZK/Z.ENV"), "KBD="), "KBD=MINE");
}

TEST_F(KeyboardTerminalTest, ASaveOnAFullDiskLeavesTheOldPairAndBeeps) {
    // A map of the user's, newer than ZK.HLP.
    std::string standard = ReadHostFile(ZK_STANDARD_HELP);
    std::string oldHelp = standard;
    std::size_t at = oldHelp.find("Set bookmark\tAltB");
    ASSERT_NE(at, std::string::npos);
    oldHelp.replace(at, 17, "Set bookmark\tAltK");
    const std::string oldKbd = Words({0x2500, 0x3000, 0x3000, 0x0000});
    dir.Write("ZK/MINE.HLP", oldHelp);
    dir.Write("ZK/MINE.KBD", oldKbd);
    std::string output = dir / "output";
    // Every file the program writes is limited to 1024 bytes, as on a disk that is full: the
    // help file (some 1900 bytes) cannot be written whole.
    TmuxSession session("trap '' XFSZ; ulimit -f 1; " + Program(), Env());
    session.PipeOutput(output);
    OpenKeyboardMapPage(session);
    OpenFirstMap(session, "MINE");
    ASSERT_TRUE(WaitForBar(session, "AltC        Copy block"));
    session.SendKeys("F12");
    ASSERT_TRUE(session.WaitFor("F12         Copy block"));
    std::string before = ReadHostFile(output);
    SaveMap(session);
    LeaveUnsaved(session);
    EXPECT_EQ(dir.Read("ZK/MINE.KBD"), oldKbd);
    EXPECT_EQ(dir.Read("ZK/MINE.HLP"), oldHelp);
    // The tone: a bell after the save began.
    std::string after = ReadHostFile(output).substr(before.size());
    EXPECT_NE(after.find('\a'), std::string::npos);
    // Nothing is left behind in the Z directory.
    EXPECT_EQ(RunCapture("LC_ALL=C ls " + ShellQuote(dir / "ZK")), "MINE.HLP\nMINE.KBD\nZ.ENV\nZK.HLP\n");
}

// The map named ZK would be ZK.HLP itself: the prompt refuses the name, and a map file ZK.KBD
// in the list opens no editor (the tone); ZK.HLP and ZK.KBD stay as they were.
TEST_F(KeyboardTerminalTest, TheNameZkIsRefusedAndZkHlpStays) {
    const std::string standard = dir.Read("ZK/ZK.HLP");
    const std::string zkKbd = Words({0x5200, 0x0000});
    dir.Write("ZK/ZK.KBD", zkKbd);
    std::string output = dir / "output";
    TmuxSession session(Program(), Env());
    session.PipeOutput(output);
    OpenKeyboardMapPage(session);
    ASSERT_TRUE(session.WaitFor("ZK"));
    session.SendKeys("Down");
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor("Enter a name for this keyboard map."));
    session.SendKeys("ZK", true);
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor("'ZK' is an illegal name."));
    session.SendKeys("Escape");
    ASSERT_TRUE(WaitGone(session, "Enter a name for this keyboard map."));
    std::size_t before = ReadHostFile(output).size();
    session.SendKeys("Down");  // onto ZK
    session.SendKeys("Enter");
    ASSERT_TRUE(WaitForBell(output, before));
    EXPECT_NE(session.ScreenText().find(" keyboard map "), std::string::npos);
    EXPECT_EQ(session.ScreenText().find(" Keyboard map: ZK "), std::string::npos);
    LeaveUnsaved(session);
    EXPECT_EQ(dir.Read("ZK/ZK.HLP"), standard);
    EXPECT_EQ(dir.Read("ZK/ZK.KBD"), zkKbd);
}

// A map file left without its help file is a new map: no pairs of it are loaded, so what is
// saved holds only the keys given in the editor.
TEST_F(KeyboardTerminalTest, AMapFileWithoutItsHelpFileStartsNew) {
    dir.Write("ZK/MYMAP.KBD", Words({0x2500, 0x8500, 0x3000, 0x3000, 0x3000, 0x0000}));
    TmuxSession session(Program(), Env());
    OpenKeyboardMapPage(session);
    OpenFirstMap(session, "MYMAP");
    ASSERT_TRUE(WaitForBar(session, "AltB        Set bookmark"));  // the standard binding
    session.SendKeys("F12");
    ASSERT_TRUE(session.WaitFor("F12         Set bookmark"));
    SaveMap(session);
    LeaveUnsaved(session);
    EXPECT_EQ(dir.Read("ZK/MYMAP.KBD"), Words({0x8600, 0x3000, 0x3000, 0x0000}));
    std::string help = dir.Read("ZK/MYMAP.HLP");
    EXPECT_NE(help.find(std::string("Set bookmark\tF12") + '\0'), std::string::npos);
    EXPECT_EQ(help.size(), ReadHostFile(ZK_STANDARD_HELP).size() - 1);  // "AltB" to "F12"
}

// A key text that is not in the key-name table (a hand-made help file) is cleared by Del.
TEST_F(KeyboardTerminalTest, DelClearsAKeyTextOutsideTheTable) {
    const std::string help = StandardWith(std::string("Set bookmark\tAltB") + '\0',
                                          std::string("Set bookmark\tAbcd") + '\0');
    const std::string pairs = Words({0x2500, 0x3000});
    dir.Write("ZK/MINE.HLP", help);
    dir.Write("ZK/MINE.KBD", pairs);
    TmuxSession session(Program(), Env());
    OpenKeyboardMapPage(session);
    OpenFirstMap(session, "MINE");
    ASSERT_TRUE(WaitForBar(session, "Abcd        Set bookmark"));
    session.SendKeys("DC");
    ASSERT_TRUE(WaitForBar(session, "            Set bookmark"));
    session.SendKeys("Escape");
    ASSERT_TRUE(session.WaitFor("Sort by function"));
    session.SendKeys("Down");
    session.SendKeys("Down");
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor("There are 1 unassigned keys."));
    session.SendKeys("Enter");  // OK
    ASSERT_TRUE(session.WaitFor(" keyboard map "));
    LeaveUnsaved(session);
    std::string saved = dir.Read("ZK/MINE.HLP");
    EXPECT_NE(saved.find(std::string("Set bookmark\t ") + '\0'), std::string::npos);
    EXPECT_EQ(saved.size(), help.size() - 3);
    EXPECT_EQ(dir.Read("ZK/MINE.KBD"), pairs);
}

// Without ZK.HLP the map ZK2 cannot be made: the second standard use is kept, but no KBD=
// line names the missing map.
TEST_F(KeyboardTerminalTest, Zk2IsNotNamedWhenItCannotBeMade) {
    std::remove((dir / "ZK/ZK.HLP").c_str());
    TmuxSession session(Program(), Env());
    ChooseTheSecondStandardUse(session);
    SaveAndLeave(session);
    EXPECT_FALSE(dir.Exists("ZK/ZK2.KBD"));
    std::string env = dir.Read("ZK/Z.ENV");
    EXPECT_EQ(env.find("KBD="), std::string::npos);
    EXPECT_EQ(Line("\r\n" + env, "TOG=").substr(0, 10), "TOG=1,0,1,");
}

// A read-only map in force is not listed; paging through the keyboard pages keeps KBD=MINE.
TEST_F(KeyboardTerminalTest, TheMapInForceThatIsNotListedStays) {
    dir.Write("ZK/MINE.HLP", StandardWith(std::string("Set bookmark\tAltB") + '\0',
                                          std::string("Set bookmark\tAltK") + '\0'));
    dir.Write("ZK/MINE.KBD", Words({0x2500, 0x3000, 0x3000, 0x0000}));
    chmod((dir / "ZK/MINE.HLP").c_str(), 0444);
    chmod((dir / "ZK/MINE.KBD").c_str(), 0444);
    dir.Write("ZK/Z.ENV", kEnv + "KBD=MINE\r\n");
    TmuxSession session(Program(), Env());
    OpenKeyboardMapPage(session);
    EXPECT_EQ(session.ScreenText().find("MINE"), std::string::npos);
    session.SendKeys("PageDown");
    ASSERT_TRUE(WaitGone(session, " keyboard map "));
    session.SendKeys("Escape");
    ASSERT_TRUE(session.WaitFor("Z.ENV file not written: update?"));
    session.SendKeys("Left");
    session.SendKeys("Enter");
    ASSERT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(Line(dir.Read("ZK/Z.ENV"), "KBD="), "KBD=MINE");
}

// A map whose map file or help file cannot be read (every read of it fails, by strace's fault
// injection), or whose help file's status cannot be had when the map is checked: the tone, no
// editor, the page stays, and neither file is written or deleted.
TEST_F(KeyboardTerminalTest, AMapThatCannotBeReadOpensNoEditor) {
    int status = 0;
    RunCapture("command -v strace >/dev/null 2>&1", &status);
    if (status != 0) GTEST_SKIP() << "strace is not installed";
    const std::string help = StandardWith(std::string("Set bookmark\tAltB") + '\0',
                                          std::string("Set bookmark\tAltK") + '\0');
    const std::string pairs = Words({0x2500, 0x3000, 0x3000, 0x0000});
    struct Case {
        const char* unreadable;
        const char* fault;  // strace's -e options
    };
    const Case cases[] = {
        {"MINE.KBD", "-e trace=read -e inject=read:error=EIO"},
        {"MINE.HLP", "-e trace=read -e inject=read:error=EIO"},
        // The first status call of the help file is the check's search for it.
        {"MINE.HLP", "-e trace=%%stat -e inject=%%stat:error=EIO:when=1"},
    };
    for (const Case& c : cases) {
        const char* unreadable = c.unreadable;
        SCOPED_TRACE(std::string(unreadable) + " " + c.fault);
        dir.Write("ZK/MINE.HLP", help);
        dir.Write("ZK/MINE.KBD", pairs);
        std::string output = dir / "output";
        std::remove(output.c_str());
        std::string path = RealHostPath(dir / ("ZK/" + std::string(unreadable)));
        TmuxSession session("ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -P " +
                                ShellQuote(path) + " " + c.fault + " " + Program(),
                            Env());
        session.PipeOutput(output);
        OpenKeyboardMapPage(session);
        ASSERT_TRUE(session.WaitFor("MINE"));
        std::size_t before = ReadHostFile(output).size();
        session.SendKeys("Down");
        session.SendKeys("Down");
        session.SendKeys("Enter");
        ASSERT_TRUE(WaitForBell(output, before));
        ASSERT_TRUE(WaitGone(session, "Working"));
        EXPECT_NE(session.ScreenText().find(" keyboard map "), std::string::npos);
        EXPECT_EQ(session.ScreenText().find(" Keyboard map: MINE "), std::string::npos);
        // Keys the editor would take: a key for its first function, then the save.
        session.SendKeys("F12");
        LeaveUnsaved(session);
        EXPECT_EQ(dir.Read("ZK/MINE.HLP"), help);
        EXPECT_EQ(dir.Read("ZK/MINE.KBD"), pairs);
    }
}

}  // namespace
}  // namespace zk::test
