// The built program in a real terminal under tmux: the road of one change, the creation of a
// new Z.ENV, leaving at once, the monochrome table, failed loads, and a save on a full disk.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace zk::test {
namespace {

using namespace std::chrono_literals;

// The tests compare the saved file with this text byte for byte, so its CR LF line ends and empty
// TOG fields matter. The text "32,64,8," must occur just once, since one test finds the clipboard
// size by it.
const std::string kSample =
    "TOG=1,0,0,5,3,66,1,1,0,1,0,63,1,1,1,,0,,,,,15,0,2,0,1,1,1,,0,0,,,32,64,8,\r\n"
    "SKIP=OBJ,EXE\r\nTAB=9,17\r\nQPATH=.\r\nMAC=C:\\ZK\\MAC\r\nRES=C:\\ZK\r\nTEMP=C:\\ZK\r\n"
    "COMP.ASM=masm %;\r\nCOMP.C=cc -c %\r\nTAB.C=5,9\r\nPATH.TEXT=C:\\TEXT\r\nQREF.TODO=TODO\r\n";

// Each test runs the built program in its own temporary directory, whose ZK subdirectory the
// program sees as C:\ZK. Key presses go through tmux, and results are read from the screen and
// from the files left in that directory.
class SetupTerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test starts a session
        // without tmux.
        if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        dir.MakeDir("ZK");
    }
    std::map<std::string, std::string> Env(const std::string& z = "C:\\ZK") const {
        return {{"ZK_DRIVES", ConfinedDrives(dir.Path())}, {"Z", z}};
    }
    static std::string Program() { return ShellQuote(std::string(ZK_BIN_DIR) + "/setup"); }
    // Waits until the screen no longer shows a text.
    static bool WaitGone(TmuxSession& session, const std::string& text) {
        // 250 polls, 20 ms apart, give the screen at least 5 seconds; running out returns false,
        // so the caller's assertion reports it.
        for (int i = 0; i < 250; ++i) {
            if (session.ScreenText().find(text) == std::string::npos) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    static std::string Row(TmuxSession& session, std::size_t row) {
        // A row past the end of the capture gives an empty string, so a text search in it fails as
        // an ordinary expectation instead of reading outside the vector.
        auto rows = session.Capture();
        return row < rows.size() ? rows[row] : std::string();
    }
    // Cursor shown again and the keypad back in normal mode: the terminal was restored.
    static void ExpectRestored(TmuxSession& session) {
        // The flags belong to the tmux pane, so they can still be asked for after the program has
        // ended. If tmux itself fails, its error text is dropped and the comparison with "1 0"
        // fails.
        std::string flags = RunCapture(TmuxCommand() + " display-message -p -t " + session.Name() +
                                       " '#{cursor_flag} #{keypad_flag}' 2>/dev/null");
        EXPECT_EQ(flags, "1 0\n");
    }

    TempDir dir;
};

TEST_F(SetupTerminalTest, TheRoadOfOneChange) {
    dir.Write("ZK/Z.ENV", kSample);
    TmuxSession session(Program(), Env());
    ASSERT_TRUE(session.WaitFor("Save settings"));
    for (int i = 0; i < 9; ++i) session.SendKeys("Down");
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor(" clipboard size "));
    EXPECT_NE(Row(session, 11).find("Clipboard size: 8"), std::string::npos);
    // DC is tmux's name for the Delete key. The old 8 has to go before 20 is typed, or its digit
    // would stay in the value.
    session.SendKeys("DC DC");
    session.SendKeys("20", true);
    ASSERT_TRUE(session.WaitFor("Clipboard size: 20"));
    // PageDown keeps the 20 and moves to the next page; the Escape there does not take it back, as
    // the file comparison at the end shows.
    session.SendKeys("PageDown");
    ASSERT_TRUE(session.WaitFor(" cache size "));
    session.SendKeys("Escape");
    // The page must be gone before the second Escape is sent, so that this one reaches the main
    // menu and brings up the question.
    ASSERT_TRUE(WaitGone(session, " cache size "));
    session.SendKeys("Escape");
    ASSERT_TRUE(session.WaitFor("Z.ENV file not written: update? Yes No"));
    // The bar starts on No, so Left is needed to reach Yes.
    session.SendKeys("Left");
    session.SendKeys("Enter");
    ASSERT_EQ(session.WaitExit(), 0);
    EXPECT_NE(Row(session, 22).find("The Z.ENV file has been updated"), std::string::npos);
    std::string expected = kSample;
    // The 8 is the length of "32,64,8,", not the old clipboard size. Only that field may differ;
    // the other lines must come back unchanged and in order.
    expected.replace(expected.find("32,64,8,"), 8, "32,64,20,");
    EXPECT_EQ(dir.Read("ZK/Z.ENV"), expected);
    EXPECT_FALSE(dir.Exists("ZK/Z$ENV.TMP"));
    EXPECT_FALSE(dir.Exists("ZK/Z$ENV.OLD"));
    ExpectRestored(session);
}

TEST_F(SetupTerminalTest, EscAtOnceWritesNothing) {
    dir.Write("ZK/Z.ENV", kSample);
    struct stat before {};
    ASSERT_EQ(stat((dir / "ZK/Z.ENV").c_str(), &before), 0);
    TmuxSession session(Program(), Env());
    ASSERT_TRUE(session.WaitFor("Save settings"));
    session.SendKeys("Escape");
    ASSERT_EQ(session.WaitExit(), 0);
    EXPECT_NE(Row(session, 22).find("The Z.ENV file was not updated"), std::string::npos);
    EXPECT_EQ(session.ScreenText().find("update?"), std::string::npos);
    struct stat after {};
    ASSERT_EQ(stat((dir / "ZK/Z.ENV").c_str(), &after), 0);
    // Equal contents alone would not reveal a rewrite with the same bytes; the modification time
    // does, down to the nanosecond.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(dir.Read("ZK/Z.ENV"), kSample);
    ExpectRestored(session);
}

TEST_F(SetupTerminalTest, CreatesANewZEnvFromATypedDirectory) {
    dir.Write("DIST/Z.ENV", kSample);
    // The explicit length of 8 keeps the two NUL bytes and what follows; without it the string
    // would end after "ZK".
    dir.Write("DIST/ZK.HLP", std::string("ZK\0\0help", 8));
    TmuxSession session(Program(), Env());
    ASSERT_TRUE(session.WaitFor("Proceed to create a new Z.ENV file?"));
    EXPECT_NE(session.ScreenText().find(" setup.exe "), std::string::npos);
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor("Enter the pathname of the directory Zk was installed in:"));
    ASSERT_TRUE(session.WaitFor("C:\\Z"));
    session.SendKeys("C:\\DIST", true);
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor("Save settings"));
    // Both files are already copied when the menu appears, before anything is saved.
    EXPECT_EQ(dir.Read("ZK/Z.ENV"), kSample);
    EXPECT_EQ(dir.Read("ZK/ZK.HLP"), std::string("ZK\0\0help", 8));
    // Save at once: the new file is rewritten in the Z directory.
    for (int i = 0; i < 13; ++i) session.SendKeys("Down");
    session.SendKeys("Enter");
    ASSERT_EQ(session.WaitExit(), 0);
    EXPECT_NE(Row(session, 22).find("The Z.ENV file has been updated"), std::string::npos);
    EXPECT_EQ(dir.Read("ZK/Z.ENV"), kSample);
}

TEST_F(SetupTerminalTest, NoColorUsesTheMonochromeTable) {
    dir.Write("ZK/Z.ENV", kSample);
    // The screen is captured before Escape, while the menu is still drawn. The lambda returns a
    // value, so it uses EXPECT: a failing ASSERT needs a function returning void.
    auto withEscapes = [&](std::map<std::string, std::string> env) {
        TmuxSession session(Program(), env);
        EXPECT_TRUE(session.WaitFor("Save settings"));
        std::string screen;
        for (const std::string& row : session.Capture(true)) screen += row + "\n";
        session.SendKeys("Escape");
        EXPECT_EQ(session.WaitExit(), 0);
        return screen;
    };
    std::string colour = withEscapes(Env());
    auto env = Env();
    env["NO_COLOR"] = "1";
    std::string mono = withEscapes(env);
    // Colour: the cyan menu box on the blue screen. Monochrome: reverse video, no colours.
    EXPECT_NE(colour.find("\x1b[46m"), std::string::npos);
    EXPECT_NE(colour.find("\x1b[44m"), std::string::npos);
    EXPECT_NE(mono.find("\x1b[7m"), std::string::npos);
    for (const char* background : {"\x1b[44m", "\x1b[46m", "\x1b[43m", "\x1b[47m"}) {
        // The + 1 skips the escape byte, so a failure prints readable text such as "[44m" and does
        // not colour the output.
        EXPECT_EQ(mono.find(background), std::string::npos) << background + 1;
    }
}

TEST_F(SetupTerminalTest, FailedLoadsShowTheMessageWindow) {
    // A directory named Z.ENV exists but cannot be read as a file, and unlike permission bits this
    // holds for root too.
    dir.MakeDir("BAD/Z.ENV");
    const std::pair<const char*, std::string> cases[] = {
        {"Z unset", ""}, {"a drive that does not exist", "Q:\\ZK"},
        {"a Z.ENV that cannot be read", "C:\\BAD"}};
    for (const auto& [name, z] : cases) {
        SCOPED_TRACE(name);
        auto env = Env(z);
        // The empty string only marks this case: Z is removed from the environment map, not passed
        // as an empty value.
        if (z.empty()) env.erase("Z");
        TmuxSession session(Program(), env);
        ASSERT_EQ(session.WaitExit(), 0);
        EXPECT_NE(Row(session, 2).find(
                      "Unable to find the Z.ENV file - please run the install program."),
                  std::string::npos);
        EXPECT_NE(Row(session, 3).find(
                      "If you have already run the install program, reboot and rerun setup."),
                  std::string::npos);
        EXPECT_NE(Row(session, 0).find(" setup.exe "), std::string::npos);
        ExpectRestored(session);
    }
}

TEST_F(SetupTerminalTest, ATerminalTooSmallFailsWithItsLine) {
    dir.Write("ZK/Z.ENV", kSample);
    TmuxSession session(Program(), Env(), 60, 20);
    ASSERT_EQ(session.WaitExit(), 1);
    std::string screen = session.ScreenText();
    EXPECT_NE(screen.find("terminal too small"), std::string::npos);
    EXPECT_EQ(screen.find("Setup 2.0"), std::string::npos);
    EXPECT_EQ(dir.Read("ZK/Z.ENV"), kSample);
}

TEST_F(SetupTerminalTest, ASaveOnAFullDiskLeavesTheOldFile) {
    const std::string zk = dir / "ZK";
    // Mounting needs privileges, so the test is skipped where they are lacking. The small file
    // system covers only ZK, so filling it leaves the host's disk alone.
    if (mount("tmpfs", zk.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    // The destructor unmounts even when an assertion returns early. It runs after the
    // later-declared session is destroyed and before the fixture's directory goes; MNT_DETACH
    // works even if the mount is still busy.
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{zk};
    // Z.ENV is written before the filler, while there is still room for it.
    dir.Write("ZK/Z.ENV", kSample);
    {
        std::ofstream filler(dir / "ZK/FILLER", std::ios::binary);
        // The loop ends when a write fails for lack of space and the stream turns false. The
        // enclosing block then closes the file before the program starts.
        while (filler.put('f')) {}
    }
    TmuxSession session(Program(), Env());
    ASSERT_TRUE(session.WaitFor("Save settings"));
    for (int i = 0; i < 13; ++i) session.SendKeys("Down");
    session.SendKeys("Enter");
    // A failed save still exits with 0; the message and the untouched file are what show the
    // failure.
    ASSERT_EQ(session.WaitExit(), 0);
    EXPECT_NE(Row(session, 22).find("The Z.ENV file was not updated"), std::string::npos);
    EXPECT_EQ(dir.Read("ZK/Z.ENV"), kSample);
    EXPECT_FALSE(dir.Exists("ZK/Z$ENV.TMP"));
}

}  // namespace
}  // namespace zk::test
