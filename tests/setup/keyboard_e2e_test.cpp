// The keyboard pages and the map editor of the built program in a real terminal under tmux,
// with the project's own ZK.HLP: the standard choice that creates ZK2, a new map given keys
// from the terminal, the message for a key without a name, and a save on a full disk.
#include <gtest/gtest.h>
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
    ASSERT_TRUE(session.WaitFor("Save settings"));
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor(" insert/typeover mode "));
    session.SendKeys("PageDown");
    ASSERT_TRUE(session.WaitFor("Move the lightbar to your choice."));
    session.SendKeys("Down");
    session.SendKeys("PageDown");
    ASSERT_TRUE(session.WaitFor(" keyboard map "));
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
    // Save: one function without a key ("Sort block"), OK.
    session.SendKeys("Escape");
    ASSERT_TRUE(session.WaitFor("Sort by function"));
    session.SendKeys("Down");
    session.SendKeys("Down");
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor("There are 1 unassigned keys."));
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor(" keyboard map "));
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
    ASSERT_TRUE(session.WaitFor("MINE"));
    session.SendKeys("Down");
    session.SendKeys("Down");
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor(" Keyboard map: MINE "));
    ASSERT_TRUE(WaitForBar(session, "AltC        Copy block"));
    session.SendKeys("F12");
    ASSERT_TRUE(session.WaitFor("F12         Copy block"));
    std::string before = ReadHostFile(output);
    session.SendKeys("Escape");
    ASSERT_TRUE(session.WaitFor("Sort by function"));
    session.SendKeys("Down");
    session.SendKeys("Down");
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor("There are 1 unassigned keys."));
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor(" keyboard map "));
    session.SendKeys("Escape");
    ASSERT_TRUE(WaitGone(session, " keyboard map "));
    session.SendKeys("Escape");
    ASSERT_TRUE(session.WaitFor("Z.ENV file not written: update?"));
    session.SendKeys("Enter");  // No
    ASSERT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(dir.Read("ZK/MINE.KBD"), oldKbd);
    EXPECT_EQ(dir.Read("ZK/MINE.HLP"), oldHelp);
    // The tone: a bell after the save began.
    std::string after = ReadHostFile(output).substr(before.size());
    EXPECT_NE(after.find('\a'), std::string::npos);
    // Nothing is left behind in the Z directory.
    EXPECT_EQ(RunCapture("LC_ALL=C ls " + ShellQuote(dir / "ZK")), "MINE.HLP\nMINE.KBD\nZ.ENV\nZK.HLP\n");
}

}  // namespace
}  // namespace zk::test
