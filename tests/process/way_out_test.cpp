// Every way out of the full-screen programs in a real terminal (tmux): after the program
// ends, what the shell writes next (a marker standing for its prompt) starts at column 0 of
// the row below the program's cursor, and the program's last screen above it stays whole.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace zk::test {
namespace {

using namespace std::chrono_literals;

constexpr char kPrompt[] = "PROMPT>";
constexpr char kSample[] =
    "TOG=1,0,0,5,3,66,1,1,0,1,0,63,1,1,1,,0,,,,,15,0,2,0,1,1,1,,0,0,,,32,64,8,\r\n"
    "MAC=C:\\ZK\\MAC\r\nRES=C:\\ZK\r\nTEMP=C:\\ZK\r\n";

class WayOutTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        dir.MakeDir("ZK");
        dir.Write("ZK/Z.ENV", kSample);
        dir.Write("LIST/A.TXT", "a");
        dir.Write("LIST/B.TXT", "b");
    }

    // Starts a program, with the marker printed by the shell once it has ended.
    std::unique_ptr<TmuxSession> Start(const std::string& program, const std::string& arguments,
                                       std::map<std::string, std::string> env = {}) {
        env.emplace("ZK_DRIVES", ConfinedDrives(dir.Path()));
        env.emplace("Z", "C:\\ZK");
        std::string command = "cd " + ShellQuote(dir.Path()) + " && " +
                              ShellQuote(std::string(ZK_BIN_DIR) + "/" + program) + " " +
                              arguments + "; printf '" + kPrompt + "'";
        return std::make_unique<TmuxSession>(command, env);
    }

    // The program's own process: the one child of the pane's shell.
    static int ProgramPid(TmuxSession& session) {
        std::string pid = RunCapture("ps -o pid= --ppid " + std::to_string(session.PanePid()));
        return std::atoi(pid.c_str());
    }

    // The row the shell writes on after a line end from the cursor's row (the bottom row
    // scrolls).
    static int RowBelow(int row, int col) { return col == 0 ? row : std::min(row + 1, 24); }

    // After a termination from outside the shell reports it first: on the row below the
    // cursor, or, from the bottom row, on the row that scrolls up above the marker.
    static void ExpectTerminatedBelow(TmuxSession& session, int row, int col) {
        int below = RowBelow(row, col);
        if (below == 24) {
            ExpectPromptAt(session, 24);
            ExpectPromptAt(session, 23, "Terminated");
        } else {
            ExpectPromptAt(session, below, "Terminated");
        }
    }

    // Waits for the marker and checks that the shell's first words after the program (the
    // marker, or the shell's report of a signal) start at column 0 of row.
    static void ExpectPromptAt(TmuxSession& session, int row, const char* first = kPrompt) {
        ASSERT_TRUE(session.WaitFor(kPrompt));
        std::vector<std::string> rows = session.Capture();
        ASSERT_LT(static_cast<std::size_t>(row), rows.size());
        EXPECT_EQ(rows[static_cast<std::size_t>(row)].rfind(first, 0), 0u)
            << "row " << row << ": \"" << rows[static_cast<std::size_t>(row)] << "\"";
    }

    TempDir dir;
};

TEST_F(WayOutTest, SetupsClosingTextsKeepTheirFrame) {
    struct Case {
        const char* name;
        const char* keys;  // after the main menu shows
        const char* text;  // on row 22
    } cases[] = {
        {"leaving at once", "Escape", "The Z.ENV file was not updated"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        auto session = Start("setup", "");
        ASSERT_TRUE(session->WaitFor("Save settings"));
        session->SendKeys(each.keys);
        ExpectPromptAt(*session, 24);
        std::vector<std::string> rows = session->Capture();
        EXPECT_NE(rows[22].find(each.text), std::string::npos) << rows[22];
        // The frame's bottom-right corner, where the cursor stood, is not overwritten.
        EXPECT_NE(rows[23].find("\u2518"), std::string::npos) << rows[23];
    }
}

TEST_F(WayOutTest, SetupsFailedLoadAndATerminationFromOutside) {
    {
        SCOPED_TRACE("no Z in the environment");
        std::map<std::string, std::string> env = {{"Z", ""}};
        auto session = Start("setup", "", env);
        ASSERT_TRUE(session->WaitFor(kPrompt));
        auto [row, col] = session->Cursor();
        (void)col;
        ExpectPromptAt(*session, row);
        EXPECT_NE(session->ScreenText().find("Unable to find the Z.ENV file"), std::string::npos);
        // Below the window's frame (rows 0 to 4), on the row before the prompt: the line that
        // names the variable and the man page.
        std::vector<std::string> rows = session->Capture();
        EXPECT_EQ(row, 6);
        EXPECT_EQ(rows[5].rfind("zk-setup: Z is not set", 0), 0u) << rows[5];
        EXPECT_NE(rows[5].find("(see zk-setup(1))"), std::string::npos) << rows[5];
    }
    {
        SCOPED_TRACE("SIGTERM in the main menu");
        auto session = Start("setup", "");
        ASSERT_TRUE(session->WaitFor("Save settings"));
        auto [row, col] = session->Cursor();
        int pid = ProgramPid(*session);
        ASSERT_GT(pid, 0);
        kill(pid, SIGTERM);
        ExpectTerminatedBelow(*session, row, col);
    }
}

TEST_F(WayOutTest, ZkdsWaysOut) {
    {
        SCOPED_TRACE("Esc from the list: the prompt on the blanked bottom row");
        auto session = Start("Zkd", "C:\\\\LIST");
        ASSERT_TRUE(session->WaitFor("files")) << session->ScreenText();
        ASSERT_TRUE(session->WaitFor("Esc")) << session->ScreenText();
        session->SendKeys("Escape");
        ExpectPromptAt(*session, 24);
        std::vector<std::string> rows = session->Capture();
        EXPECT_EQ(rows[24].substr(std::string(kPrompt).size()).find_first_not_of(' '),
                  std::string::npos)
            << rows[24];
        EXPECT_NE(rows[0].find("Zk directory display"), std::string::npos);
        EXPECT_NE(rows[23].find("\u2502"), std::string::npos) << rows[23];  // the list's frame
    }
    {
        SCOPED_TRACE("a bad path: the message, then the prompt below it");
        auto session = Start("Zkd", "C:\\\\NONE\\\\MISSING");
        ASSERT_TRUE(session->WaitFor(kPrompt));
        std::vector<std::string> rows = session->Capture();
        std::size_t message = 0;
        while (message < rows.size() && rows[message].find("directory not found") == std::string::npos) {
            ++message;
        }
        ASSERT_LT(message, rows.size());
        ExpectPromptAt(*session, static_cast<int>(message) + 1);
    }
    {
        SCOPED_TRACE("SIGTERM in the list: the prompt below the cursor's row");
        auto session = Start("Zkd", "C:\\\\LIST");
        ASSERT_TRUE(session->WaitFor("files")) << session->ScreenText();
        ASSERT_TRUE(session->WaitFor("Esc")) << session->ScreenText();
        auto [row, col] = session->Cursor();
        int pid = ProgramPid(*session);
        ASSERT_GT(pid, 0);
        kill(pid, SIGTERM);
        ExpectTerminatedBelow(*session, row, col);
    }
}

#ifdef ZK_DIST_DIR
TEST_F(WayOutTest, TheInstallersWaysOut) {
    const std::string installer = ShellQuote(std::string(ZK_DIST_DIR) + "/INSTALL.EXE");
    std::map<std::string, std::string> env = {
        {"ZK_DRIVES", "C=" + dir.Path() + ":Z=" + dir.Path()}, {"ZK_SYSTEM", "dos"}};
    {
        SCOPED_TRACE("cancelled");
        TmuxSession session("cd " + ShellQuote(dir.Path()) + " && " + installer + "; printf '" +
                                kPrompt + "'",
                            env);
        ASSERT_TRUE(session.WaitFor("Where do you want Zk installed?"));
        session.SendKeys("Escape");
        ASSERT_TRUE(session.WaitFor("Exit Redo"));
        session.SendKeys("Escape");
        ASSERT_TRUE(session.WaitFor(kPrompt));
        std::vector<std::string> rows = session.Capture();
        std::size_t text = 0;
        while (text < rows.size() && rows[text].find("Install was canceled") == std::string::npos) {
            ++text;
        }
        ASSERT_LT(text, rows.size());
        auto [row, col] = session.Cursor();
        EXPECT_EQ(col, static_cast<int>(std::string(kPrompt).size()));
        EXPECT_GT(row, static_cast<int>(text));  // below the closing text, never over it
        ExpectPromptAt(session, row);
    }
    {
        SCOPED_TRACE("SIGTERM at the first question");
        TmuxSession session("cd " + ShellQuote(dir.Path()) + " && " + installer + "; printf '" +
                                kPrompt + "'",
                            env);
        ASSERT_TRUE(session.WaitFor("Where do you want Zk installed?"));
        auto [row, col] = session.Cursor();
        int pid = ProgramPid(session);
        ASSERT_GT(pid, 0);
        kill(pid, SIGTERM);
        ExpectTerminatedBelow(session, row, col);
    }
}
#endif

}  // namespace
}  // namespace zk::test
