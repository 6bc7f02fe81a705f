// The map save killed at every system call of the program (strace's fault injection): each of
// the two files is at every moment its old or its new contents, whole, and the help file is
// never new while the map file is old.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <map>
#include <string>

#include "tests/setup/keymap_fixture.h"
#include "tests/support/kill.h"
#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace zk::test {
namespace {

bool HaveStrace() {
    int status = 0;
    RunCapture("command -v strace >/dev/null 2>&1", &status);
    return status == 0;
}

HelpBuilder FourFunctions() {
    HelpBuilder help;
    help.entries = {{"Save file", "F2"}, {"Quit", "F3"}, {"Insert mode", "Ins"}, {"Paste", "ShftIns"}};
    return help;
}

TEST(MapSaveKilled, EveryFileIsOldOrNew) {
    if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
    int status = 0;
    TempDir dir;
    dir.MakeDir("ZK");
    HelpBuilder help = FourFunctions();
    dir.Write("ZK/ZK.HLP", help.Build());
    HelpBuilder own = help;
    own.entries[0].second = "AltA";
    const std::string oldHelp = own.Build();
    const std::string oldMap = Words({0x1E00, 0x3C00, 0x3C00, 0x0000});
    auto restore = [&] {
        RunCapture("rm -f " + ShellQuote(dir.Path()) + "/ZK/*");
        dir.Write("ZK/ZK.HLP", help.Build());
        dir.Write("ZK/MINE.HLP", oldHelp);
        dir.Write("ZK/MINE.KBD", oldMap);
    };
    // The leak checker of a sanitizer build cannot work under a tracer and would fail the run.
    const std::string driver = "cd " + ShellQuote(dir.Path()) +
                               " && ASAN_OPTIONS=detect_leaks=0 ZK_DRIVES=" +
                               ShellQuote(ConfinedDrives(dir.Path())) + " ";
    const std::string program = ShellQuote(std::string(ZK_BIN_DIR) + "/mapsave_driver") +
                                " 'C:\\ZK\\MINE' 1 CtrlF11";
    restore();
    RunCapture(driver + program, &status);
    ASSERT_EQ(status, 0);
    const std::string newHelp = dir.Read("ZK/MINE.HLP");
    const std::string newMap = dir.Read("ZK/MINE.KBD");
    ASSERT_NE(newHelp, oldHelp);
    ASSERT_NE(newMap, oldMap);

    int kills = 0;
    std::map<std::string, int> calls = CountFileCalls(driver, program, dir / "trace.log");
    KillAtEachCall(driver, program, calls, restore, [&](const std::string& call, int n, int killed) {
        std::string kbd = dir.Read("ZK/MINE.KBD");
        std::string hlp = dir.Read("ZK/MINE.HLP");
        SCOPED_TRACE(call + " #" + std::to_string(n));
        EXPECT_TRUE(kbd == oldMap || kbd == newMap);
        EXPECT_TRUE(hlp == oldHelp || hlp == newHelp);
        EXPECT_FALSE(hlp == newHelp && kbd == oldMap);
        if (killed == 0) {
            // Not killed (a call the run makes after its last file is in place): the save is
            // complete.
            EXPECT_EQ(kbd, newMap);
            EXPECT_EQ(hlp, newHelp);
            return;
        }
        // Killed at that call (by the signal, or as the shell reports it: 128 + 9). Under
        // the sanitizers the runtime's own calls may end the run otherwise.
        if ((WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) ||
            (WIFEXITED(killed) && WEXITSTATUS(killed) == 128 + SIGKILL))
            ++kills;
    });
    EXPECT_GT(kills, 25);
}

// A map file whose reads fail (strace's fault injection on the reads of that one file) is not
// taken as a map without pairs: the load fails, and nothing is saved over the user's map.
TEST(MapReadFault, AMapFileThatCannotBeReadIsNotSavedOver) {
    if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
    int status = 0;
    TempDir dir;
    dir.MakeDir("ZK");
    HelpBuilder help = FourFunctions();
    dir.Write("ZK/ZK.HLP", help.Build());
    HelpBuilder own = help;
    own.entries[0].second = "AltA";
    own.entries[1].second = "AltB";
    const std::string oldHelp = own.Build();
    const std::string oldMap = Words({0x1E00, 0x3000, 0x3C00, 0x3D00, 0x3C00, 0x3D00, 0x0000, 0x0000});
    for (const char* unreadable : {"MINE.KBD", "MINE.HLP"}) {
        SCOPED_TRACE(unreadable);
        dir.Write("ZK/MINE.HLP", oldHelp);
        dir.Write("ZK/MINE.KBD", oldMap);
        std::string path = RealHostPath(dir / ("ZK/" + std::string(unreadable)));
        RunCapture("cd " + ShellQuote(dir.Path()) + " && ASAN_OPTIONS=detect_leaks=0 ZK_DRIVES=" +
                       ShellQuote(ConfinedDrives(dir.Path())) + " strace -f -qq -o /dev/null -P " +
                       ShellQuote(path) + " -e trace=read -e inject=read:error=EIO " +
                       ShellQuote(std::string(ZK_BIN_DIR) + "/mapsave_driver") + " 'C:\\ZK\\MINE' 2 CtrlF11",
                   &status);
        EXPECT_EQ(status, 2);  // the load failed
        EXPECT_EQ(dir.Read("ZK/MINE.KBD"), oldMap);
        EXPECT_EQ(dir.Read("ZK/MINE.HLP"), oldHelp);
    }
}

}  // namespace
}  // namespace zk::test
