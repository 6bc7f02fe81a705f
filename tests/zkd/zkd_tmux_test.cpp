// The built Zkd in a real terminal under tmux, on a temporary drive C:.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace zk::test {
namespace {

using std::chrono::milliseconds;
// Drives the built program from outside, through keys typed into a tmux session and text read back
// from its screen. Start launches it in the work directory of a temporary drive, and the tests
// then alternate between sending keys and waiting for the text those keys should bring up or
// remove. The program runs in its own process, so a screen or host file may only be checked after
// such a wait. A delete needs more: ConfirmDelete, a wait for the new count, then Settle before
// the next key. This constant is the upper limit for a wait, not a fixed delay.
constexpr milliseconds kWait{10000};

class ZkdTmux : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, and gtest then does not run the test body.
        if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        drive_.MakeDir("work");
    }

    void Start(const std::string& args, int rows = 25,
               std::map<std::string, std::string> env = {}) {
        std::string command = "cd " + ShellQuote(drive_ / "work") + " && " +
                              ShellQuote(std::string(ZK_BIN_DIR) + "/Zkd") +
                              (args.empty() ? "" : " " + args);
        env["ZK_DRIVES"] = ConfinedDrives(drive_.Path());
        session_ = std::make_unique<TmuxSession>(command, env, 80, rows);
    }
    // Starts and waits for the first full list.
    void StartList(const std::string& args = "") {
        Start(args);
        ASSERT_TRUE(session_->WaitFor("files", kWait)) << session_->ScreenText();
        ASSERT_TRUE(session_->WaitFor("Esc", kWait)) << session_->ScreenText();
    }
    void Keys(const std::string& keys) { session_->SendKeys(keys); }
    bool WaitFor(const std::string& text) { return session_->WaitFor(text, kWait); }
    // Waits until the screen no longer holds the text.
    bool WaitGone(const std::string& text) {
        auto end = std::chrono::steady_clock::now() + kWait;
        while (std::chrono::steady_clock::now() < end) {
            if (session_->ScreenText().find(text) == std::string::npos) return true;
            std::this_thread::sleep_for(milliseconds(20));
        }
        return false;
    }
    // Waits until a row holds the text.
    bool WaitRow(std::size_t row, const std::string& text) {
        auto end = std::chrono::steady_clock::now() + kWait;
        while (std::chrono::steady_clock::now() < end) {
            if (Row(row).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(milliseconds(20));
        }
        return false;
    }
    std::vector<std::string> Rows() { return session_->Capture(); }
    std::string Row(std::size_t row) {
        std::vector<std::string> rows = Rows();
        return row < rows.size() ? rows[row] : std::string();
    }
    // Ends the program with Esc and checks the last screen.
    void Leave() {
        Keys("Escape");
        EXPECT_EQ(session_->WaitExit(kWait), 0);
        std::vector<std::string> rows = Rows();
        ASSERT_EQ(rows.size(), 25u);
        EXPECT_NE(rows[0].find("Zk directory display"), std::string::npos);
        EXPECT_EQ(rows[24].find_first_not_of(' '), std::string::npos) << rows[24];
        EXPECT_EQ(session_->Cursor(), std::make_pair(24, 0));
    }
    // Del, the prompt, Del.
    void ConfirmDelete() {
        Keys("DC");
        ASSERT_TRUE(WaitFor("Del to confirm"));
        Keys("DC");
    }
    // After a delete the program discards keys until none has come for 100 ms. The help
    // window shows once a key is taken again: F1 is sent until it appears (the ones that
    // were discarded did nothing, and a late one is ignored by the help window), then Esc
    // closes it.
    void Settle() {
        bool shown = false;
        for (int attempt = 0; attempt < 50 && !shown; ++attempt) {
            Keys("F1");
            shown = session_->WaitFor("move the lightbar", milliseconds(200));
        }
        ASSERT_TRUE(shown) << session_->ScreenText();
        Keys("Escape");
        ASSERT_TRUE(WaitGone("move the lightbar")) << session_->ScreenText();
    }
    bool Exists(const std::string& name) {
        struct stat status {};
        return lstat((drive_ / ("work/" + name)).c_str(), &status) == 0;
    }

    // Members are destroyed in reverse order, so the session declared below goes before the drive
    // it works on.
    TempDir drive_;
    std::unique_ptr<TmuxSession> session_;
};

TEST_F(ZkdTmux, StartsWithoutArgumentsAndLeavesWithEsc) {
    drive_.Write("work/readme.txt", "hello\r\n");
    drive_.MakeDir("work/sub");
    StartList();
    EXPECT_NE(Row(1).find("path: C:\\WORK\\*.*"), std::string::npos) << Row(1);
    EXPECT_NE(Row(1).find("files    2"), std::string::npos);
    // The size is 7 because the line end counts as two bytes: five letters, CR and LF.
    EXPECT_NE(session_->ScreenText().find("README   TXT          7"), std::string::npos);
    EXPECT_NE(session_->ScreenText().find("SUB           <DIR>"), std::string::npos);
    Leave();
}

// Keys typed before the program reads the terminal's answer to its keyboard probe are kept,
// and the terminal gets the probe, then the console's modes, then the first frame.
TEST_F(ZkdTmux, KeysTypedBeforeTheFirstListAreKeptAndTheProbeComesFirst) {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) drive_.Write("work/" + std::string(name), "");
    std::string output = drive_ / "pane.out";
    // The shell waits before it starts Zkd: the keys are in the terminal's input by then.
    std::string command = "cd " + ShellQuote(drive_ / "work") + " && sleep 0.5 && " +
                          ShellQuote(std::string(ZK_BIN_DIR) + "/Zkd");
    session_ = std::make_unique<TmuxSession>(
        command, std::map<std::string, std::string>{{"ZK_DRIVES", ConfinedDrives(drive_.Path())}});
    session_->PipeOutput(output);
    Keys("Down");
    Keys("Down");
    ASSERT_TRUE(WaitFor("files    4")) << session_->ScreenText();
    auto end = std::chrono::steady_clock::now() + kWait;
    while (session_->Cursor() != std::make_pair(4, 1) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(milliseconds(20));
    }
    EXPECT_EQ(session_->Cursor(), std::make_pair(4, 1)) << session_->ScreenText();
    EXPECT_NE(Row(4).find("C        TXT"), std::string::npos) << Row(4);
    Leave();
    std::string bytes = drive_.Read("pane.out");
    std::size_t probe = bytes.find("\x1b[?u\x1b[c");
    ASSERT_NE(probe, std::string::npos);
    std::size_t frame = bytes.find("\x1b[?2026h");
    ASSERT_NE(frame, std::string::npos);
    EXPECT_LT(probe, frame);
    // Only the echo of the typed keys comes before the probe; the modes follow it at once.
    EXPECT_EQ(bytes.find_first_not_of("^[B"), probe) << bytes.substr(0, probe + 7);
    EXPECT_EQ(bytes.compare(probe + 7, 2, "\x1b="), 0) << bytes.substr(probe, 40);
}

TEST_F(ZkdTmux, SwitchSubDirectoryAndMissingDirectory) {
    drive_.Write("work/b.a", "");
    drive_.Write("work/a.b", "");
    drive_.Write("work/sub/inner.txt", "x");
    // B.A before A.B is the order by extension; by name the two would be the other way round.
    StartList("/e");
    std::string screen = session_->ScreenText();
    EXPECT_LT(screen.find("SUB "), screen.find("B        A"));
    EXPECT_LT(screen.find("B        A"), screen.find("A        B"));
    Leave();

    StartList("sub");
    EXPECT_NE(Row(1).find("path: C:\\WORK\\SUB\\*.*"), std::string::npos) << Row(1);
    EXPECT_NE(session_->ScreenText().find("INNER    TXT"), std::string::npos);
    Leave();

    // StartList would wait for a list that does not come, so the failing starts use Start and wait
    // for the exit. The quotes keep the shell from touching the backslash and the star.
    Start(ShellQuote("nodir\\*.c"));
    EXPECT_EQ(session_->WaitExit(kWait), 1);
    EXPECT_TRUE(WaitFor("directory not found"));
    EXPECT_EQ(session_->ScreenText().find("Zk directory display"), std::string::npos);

    Start(std::string(200, 'x'));
    EXPECT_EQ(session_->WaitExit(kWait), 1);
    EXPECT_TRUE(WaitFor("invalid pathname"));
}

TEST_F(ZkdTmux, MovePageSortAndWalkDirectories) {
    for (int i = 0; i < 40; ++i) drive_.Write("work/f" + std::to_string(100 + i) + ".txt", "");
    drive_.MakeDir("work/zsub");
    drive_.Write("work/zsub/deep.c", "c");
    StartList("/n");
    EXPECT_NE(Row(2).find("ZSUB"), std::string::npos);
    // The list has 41 entries, ZSUB and F100 to F139, on 22 rows. A page down moves entry 22,
    // counted from 0, to the top, which is F121. End puts F139 on the last list row and so F118,
    // 21 entries earlier, on row 2.
    Keys("NPage");
    ASSERT_TRUE(WaitRow(2, "F121")) << session_->ScreenText();
    Keys("End");
    ASSERT_TRUE(WaitRow(23, "F139")) << session_->ScreenText();
    EXPECT_NE(Row(2).find("F118"), std::string::npos) << Row(2);
    Keys("Home");
    ASSERT_TRUE(WaitGone("F139"));
    EXPECT_NE(Row(2).find("ZSUB"), std::string::npos);
    // Into the sub-directory with keypad plus, back with keypad minus.
    Keys("KP+");
    ASSERT_TRUE(WaitFor("DEEP     C"));
    EXPECT_NE(Row(1).find("C:\\WORK\\ZSUB\\*.*"), std::string::npos);
    Keys("KP-");
    ASSERT_TRUE(WaitFor("F100"));
    EXPECT_NE(Row(1).find("C:\\WORK\\*.*"), std::string::npos);
    // Down walks the bar; d sorts by date and keeps the screen rows.
    Keys("Down");
    Keys("Down");
    // Moving the bar changes no text to wait for. The help window shows that the keys sent before
    // F1 have been read.
    Keys("F1");
    ASSERT_TRUE(WaitFor("move the lightbar"));
    Keys("Escape");
    ASSERT_TRUE(WaitGone("move the lightbar"));
    Leave();
}

TEST_F(ZkdTmux, EnterAndBackspaceWalkDirectoriesWithoutAKeypad) {
    drive_.Write("work/a.txt", "a");
    drive_.Write("work/zsub/deep.c", "c");
    drive_.Write("work/zsub/inner/x.y", "x");
    StartList("/n");
    // ZSUB is the only directory: first. Enter on a file does nothing.
    EXPECT_NE(Row(2).find("ZSUB"), std::string::npos) << Row(2);
    // The bar goes to A.TXT, where Enter must change nothing, and back up to ZSUB. The second
    // Enter opens ZSUB only if the first one was ignored.
    Keys("Down");
    Keys("Enter");
    Keys("Up");
    Keys("Enter");
    ASSERT_TRUE(WaitFor("DEEP     C")) << session_->ScreenText();
    EXPECT_NE(Row(1).find("C:\\WORK\\ZSUB\\*.*"), std::string::npos) << Row(1);
    // INNER is a directory and sorts before DEEP.C, so the bar is already on it.
    Keys("Enter");
    ASSERT_TRUE(WaitFor("X        Y")) << session_->ScreenText();
    EXPECT_NE(Row(1).find("C:\\WORK\\ZSUB\\INNER\\*.*"), std::string::npos) << Row(1);
    Keys("BSpace");
    ASSERT_TRUE(WaitFor("DEEP     C")) << session_->ScreenText();
    Keys("BSpace");
    ASSERT_TRUE(WaitFor("A        TXT")) << session_->ScreenText();
    EXPECT_NE(Row(1).find("C:\\WORK\\*.*"), std::string::npos) << Row(1);
    // The bar came back on the directory that was left, and the footer is as it was.
    EXPECT_EQ(session_->Cursor(), std::make_pair(2, 1));
    EXPECT_NE(Row(24).find("keypad+ keypad- Del"), std::string::npos) << Row(24);
    Leave();
}

TEST_F(ZkdTmux, DeleteAndItsFailures) {
    drive_.Write("work/a.txt", "a");
    drive_.Write("work/b.txt", "b");
    drive_.Write("work/full/x", "x");
    drive_.Write("work/locked.txt", "l");
    // On a POSIX host a file without write permission can still be removed when its directory is
    // writable, so the error expected below comes from the program's own check.
    ASSERT_EQ(chmod((drive_ / "work/locked.txt").c_str(), 0444), 0);
    StartList("/n");
    // Row 2 FULL, 3 A.TXT, 4 B.TXT, 5 LOCKED.TXT.
    ConfirmDelete();
    ASSERT_TRUE(WaitFor("error - directory not empty"));
    EXPECT_TRUE(Exists("full/x"));
    // This key both clears the message and moves the bar from FULL to A.TXT, the entry the next
    // prompts are about.
    Keys("Down");
    ASSERT_TRUE(WaitGone("error - directory not empty"));
    Keys("DC");
    ASSERT_TRUE(WaitFor("Del to confirm"));
    Keys("Escape");
    ASSERT_TRUE(WaitGone("Del to confirm"));
    EXPECT_TRUE(Exists("a.txt"));
    ConfirmDelete();
    ASSERT_TRUE(WaitFor("files    3"));
    // Without this the Down below could be among the discarded keys, and the bar would stay on
    // B.TXT, which moved up to row 3, instead of reaching LOCKED.TXT.
    Settle();
    EXPECT_FALSE(Exists("a.txt"));
    EXPECT_EQ(session_->ScreenText().find("A        TXT"), std::string::npos);
    EXPECT_NE(Row(3).find("B        TXT"), std::string::npos) << Row(3);
    Keys("Down");
    ConfirmDelete();
    ASSERT_TRUE(WaitFor("error - file marked read only"));
    EXPECT_TRUE(Exists("locked.txt"));
    EXPECT_TRUE(Exists("b.txt"));
    Leave();
}

TEST_F(ZkdTmux, DeleteHitsExactlyTheHostFileUnderTheBar) {
    drive_.Write("work/readme.txt", "1");
    // Two host names that differ only in case can't both show as README.TXT in an 8.3 list. Their
    // sizes of 1 and 2 bytes tell them apart on the screen.
    drive_.Write("work/README.TXT", "22");
    drive_.MakeDir("target");
    drive_.Write("target/keep", "keep");
    ASSERT_EQ(symlink((drive_ / "target").c_str(), (drive_ / "work/link").c_str()), 0);
    StartList("/n");
    // The link to a directory goes as a link.
    EXPECT_NE(Row(2).find("LINK          <DIR>"), std::string::npos) << Row(2);
    ConfirmDelete();
    ASSERT_TRUE(WaitFor("files    2"));
    Settle();
    EXPECT_FALSE(Exists("link"));
    EXPECT_EQ(ReadHostFile(drive_ / "target/keep"), "keep");
    // The entry of size 2 is README.TXT on the host, whatever name it shows.
    int row = Row(2).find("         2  ") != std::string::npos ? 2 : 3;
    // After the link is gone the bar is on row 2, so one Down is needed only when the 2-byte entry
    // is on row 3.
    if (row == 3) Keys("Down");
    ConfirmDelete();
    ASSERT_TRUE(WaitFor("files    1"));
    Settle();
    EXPECT_FALSE(Exists("README.TXT"));
    EXPECT_EQ(ReadHostFile(drive_ / "work/readme.txt"), "1");
    Leave();
}

TEST_F(ZkdTmux, ViewersOpenAndReturn) {
    std::string text;
    // Ten lines of 13 bytes and ninety of 14 make the 1390 bytes that the hex view's last page
    // depends on.
    for (int i = 0; i < 100; ++i) text += "text line " + std::to_string(i) + "\r\n";
    drive_.Write("work/notes.txt", text);
    StartList();
    Keys("a");
    ASSERT_TRUE(WaitFor("text line 24"));
    EXPECT_EQ(session_->ScreenText().find("Zk directory display"), std::string::npos);
    Keys("NPage");
    ASSERT_TRUE(WaitFor("text line 49"));
    Keys("Escape");
    ASSERT_TRUE(WaitFor("Zk directory display"));
    Keys("h");
    ASSERT_TRUE(WaitFor("File: C:\\WORK\\NOTES.TXT"));
    EXPECT_TRUE(WaitFor("000000"));
    // These are the ASCII codes of "text", the first four bytes of the notes.
    EXPECT_NE(session_->ScreenText().find("74 65 78 74"), std::string::npos);
    Keys("End");
    ASSERT_TRUE(WaitFor("000500"));  // 1390 bytes: the last page of block 1
    Keys("Escape");
    ASSERT_TRUE(WaitFor("Zk directory display"));
    Leave();
}

// A UTF-8 file in a UTF-8 terminal: its characters as they are, wide ones in two cells, U
// for the bytes; in the C locale the characters beyond code page 437 show as '?'.
TEST_F(ZkdTmux, Utf8TextDecodedAndSwitched) {
    drive_.Write("work/utf8.txt",
                 "caf\xc3\xa9 \xe2\x94\x80\r\n\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e|\r\n"
                 "\xe2\x80\x94 dash\r\n");
    for (const char* locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        const bool utf8 = std::string(locale) != "C";
        Start("/n", 25, {{"LC_ALL", locale}});
        ASSERT_TRUE(WaitFor("Esc")) << session_->ScreenText();
        Keys("a");
        if (utf8) {
            ASSERT_TRUE(WaitRow(0, "caf\xc3\xa9 \xe2\x94\x80")) << session_->ScreenText();
            EXPECT_EQ(Row(1).substr(0, 10), "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e|");  // | in column 6
            EXPECT_EQ(Row(2).substr(0, 8), "\xe2\x80\x94 dash");
            EXPECT_NE(Row(24).find("UTF-8"), std::string::npos);
            EXPECT_EQ(session_->Format("#{cursor_x},#{cursor_y}"), "0,0");
        } else {
            ASSERT_TRUE(WaitRow(1, "? ? ? |")) << session_->ScreenText();
            EXPECT_EQ(Row(2).substr(0, 6), "? dash");
        }
        Keys("U");
        if (utf8) {
            // The bytes as cp437 characters: the three of each character.
            ASSERT_TRUE(WaitRow(0, "caf\xe2\x94\x9c\xe2\x8c\x90")) << session_->ScreenText();
            EXPECT_NE(Row(24).find("cp437"), std::string::npos);
        } else {
            ASSERT_TRUE(WaitRow(24, "cp437")) << session_->ScreenText();
        }
        Keys("Escape");
        ASSERT_TRUE(WaitFor("Zk directory display"));
        Leave();
    }
}

TEST_F(ZkdTmux, SearchFindsMarksAndStopsOnEsc) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "text line " + std::to_string(i) + (i == 70 ? " Needle" : "") + "\n";
    drive_.Write("work/notes.txt", text);
    // A sparse file of 64 GB without the pattern: a search long enough to show its progress
    // (the lines before the hole fill more than the pages that the view reads ahead).
    {
        std::string head = "first line\n";
        for (int i = 0; i < 60; ++i) head += "more\n";
        int fd = open((drive_ / "work/vast.txt").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 64ll << 30), 0);
        ASSERT_EQ(pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
        close(fd);
    }
    StartList("/n");
    Keys("a");
    ASSERT_TRUE(WaitFor("text line 24"));
    Keys("/");
    ASSERT_TRUE(WaitRow(24, "/"));
    session_->SendKeys("needle", true);
    Keys("Enter");
    ASSERT_TRUE(WaitFor("text line 70 Needle")) << session_->ScreenText();
    EXPECT_EQ(Row(0).substr(0, 13), "text line 70 ");
    EXPECT_EQ(session_->Cursor(), std::make_pair(0, 13));
    Keys("n");
    ASSERT_TRUE(WaitFor("Pattern not found"));
    EXPECT_EQ(Row(0).substr(0, 13), "text line 70 ");
    Keys("Home");
    ASSERT_TRUE(WaitGone("Pattern not found"));
    ASSERT_TRUE(WaitRow(1, "text line 1"));
    Keys("Escape");
    ASSERT_TRUE(WaitFor("Zk directory display"));
    Keys("Down");
    Keys("a");
    ASSERT_TRUE(WaitRow(0, "first line"));
    Keys("/");
    ASSERT_TRUE(WaitRow(24, "/"));
    session_->SendKeys("absent", true);
    Keys("Enter");
    ASSERT_TRUE(WaitFor("Searching")) << session_->ScreenText();
    EXPECT_TRUE(WaitFor("%   Esc stops"));
    Keys("Escape");
    ASSERT_TRUE(WaitGone("Searching")) << session_->ScreenText();
    EXPECT_EQ(Row(0), "first line");
    EXPECT_EQ(session_->ScreenText().find("Pattern not found"), std::string::npos);
    Keys("Escape");
    ASSERT_TRUE(WaitFor("Zk directory display"));
    Leave();
}

TEST_F(ZkdTmux, EndThroughAHugeHoleShowsProgressAndStopsOnEsc) {
    // 60 lines, a hole of 64 GB, a last line: End reads back through the whole hole.
    {
        std::string head;
        for (int i = 0; i < 60; ++i) head += "line " + std::to_string(i) + "\n";
        const long long size = 64ll << 30;
        int fd = open((drive_ / "work/hole.txt").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
        ASSERT_EQ(pwrite(fd, "last\n", 5, size - 5), 5);
        close(fd);
    }
    StartList();
    Keys("a");
    ASSERT_TRUE(WaitRow(24, "line 24"));
    Keys("Down");
    Keys("End");
    ASSERT_TRUE(WaitFor("Reading")) << session_->ScreenText();
    EXPECT_TRUE(WaitFor("%   Esc stops"));
    Keys("Escape");
    ASSERT_TRUE(WaitGone("Reading")) << session_->ScreenText();
    // The view where it was: the first page, the cursor on row 1.
    EXPECT_EQ(Row(0), "line 0");
    EXPECT_EQ(Row(24), "line 24");
    EXPECT_EQ(session_->Cursor(), std::make_pair(1, 0));
    Keys("Escape");
    ASSERT_TRUE(WaitFor("Zk directory display"));
    Leave();
}

TEST_F(ZkdTmux, TallerTerminalShowsMoreEntries) {
    for (int i = 0; i < 40; ++i) drive_.Write("work/g" + std::to_string(100 + i), "");
    Start("/n", 50);
    ASSERT_TRUE(session_->WaitFor("files   40", kWait)) << session_->ScreenText();
    std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 50u);
    // 40 entries from row 2 on end at row 41, which a 25-row screen does not have.
    EXPECT_NE(rows[41].find("G139"), std::string::npos) << rows[41];
    EXPECT_NE(rows[49].find("F1"), std::string::npos);
    Keys("Escape");
    EXPECT_EQ(session_->WaitExit(kWait), 0);
}

}  // namespace
}  // namespace zk::test
