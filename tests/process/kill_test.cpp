// Saves killed at every file call: each run is stopped with SIGKILL at the N-th call of one
// system call (strace's fault injection), for every call that the save makes, and the file
// it replaces must then be the old one or the new one, whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/kill.h"
#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace zk::test {
namespace {

// What a kill loop saw.
struct KillTally {
    int runs = 0;
    int killed = 0;
    int oldWhole = 0;
    int newWhole = 0;
    std::set<std::string> leftovers;  // names beside the target after a kill
};

// Kills command (run after place, which sets its directory and environment) at every file
// call it makes. reset puts the old file (and anything else the command needs) back; result
// reads the file the command replaces.
template <typename Reset, typename Result>
KillTally KillAtEveryCall(const std::string& place, const std::string& command,
                          const std::string& log,
                          const std::string& oldContent, const std::string& newContent,
                          Reset reset, Result result) {
    KillTally tally;
    reset();
    std::map<std::string, int> counts = CountFileCalls(place, command, log);
    EXPECT_EQ(result(), newContent) << "the untouched run";
    EXPECT_GT(counts["rename"] + counts["renameat"] + counts["renameat2"], 0);
    KillAtEachCall(place, command, counts, reset, [&](const std::string& call, int n, int status) {
        ++tally.runs;
        tally.killed += status != 0;
        std::string now = result();
        if (now == oldContent) {
            ++tally.oldWhole;
        } else if (now == newContent) {
            ++tally.newWhole;
        } else {
            ADD_FAILURE() << "killed at " << call << " call " << n << ": the file holds \"" << now
                          << "\"";
        }
    });
    return tally;
}

class KillTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    }

    // The working directory and the environment of a run: every drive the programs can
    // reach is the temporary directory. The leak checker of a sanitizer build cannot work
    // under a tracer and would fail every run.
    std::string Place() const {
        return "cd " + ShellQuote(dir / "work") + " && export ZK_DRIVES=" +
               ShellQuote("C=" + dir.Path() + ":Z=" + dir.Path() + ":A=" + dir.Path()) +
               " Z='C:\\Z' ASAN_OPTIONS=detect_leaks=0 && ";
    }
    void Report(const char* what, const KillTally& tally) const {
        std::printf("%s: %d runs, %d killed, old file whole %d, new file whole %d\n", what,
                    tally.runs, tally.killed, tally.oldWhole, tally.newWhole);
    }
    // Removes whatever a killed run left beside the files of the fixture.
    void Sweep(const std::string& directory, const std::set<std::string>& keep) const {
        for (const std::string& name : dir.Names(directory)) {
            if (keep.count(name) == 0) std::filesystem::remove_all(dir / (directory + "/" + name));
        }
    }

    // Kills command at every file call while it replaces directory/name (kept with that
    // host name and mode), and checks that some runs found the old file, some the new one,
    // never anything else, and that the name and mode held through every run.
    void ExpectWholeAfterEveryKill(const char* what, const std::string& command,
                                   const std::string& directory, const std::string& name,
                                   mode_t mode, const std::string& oldContent,
                                   const std::string& newContent, int leastKilled) {
        const std::string path = directory + "/" + name;
        KillTally tally = KillAtEveryCall(
            Place(), command, dir / "trace", oldContent, newContent,
            [&] {
                Sweep(directory, {name});
                dir.Write(path, oldContent);
                chmod((dir / path).c_str(), mode);
            },
            [&] { return dir.Read(path); });
        Report(what, tally);
        EXPECT_GT(tally.killed, leastKilled);
        EXPECT_GT(tally.oldWhole, 0);
        EXPECT_GT(tally.newWhole, 0);
        EXPECT_EQ(dir.Names(directory).count(name), 1u);
        struct stat status {};
        ASSERT_EQ(stat((dir / path).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode);
    }

    TempDir dir;
};

std::string Crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

TEST_F(KillTest, SetupsSaveAlwaysLeavesAWholeZEnv) {
    const std::string tog = "TOG=1,0,0,,,,1,1,,1,0,,,1,1,,0,,,,,,0,,0,1,1,1,,0,0,,,,,";
    const std::string oldContent = Crlf({tog + "8,", "MAC=C:\\Z\\MAC", "RES=C:\\Z"});
    const std::string newContent = Crlf({tog + "20,", "MAC=C:\\Z\\MAC", "RES=C:\\Z"});
    dir.MakeDir("work");
    dir.MakeDir("z");
    std::string command = ShellQuote(std::string(ZK_BIN_DIR) + "/save_settings") + " 20";
    ExpectWholeAfterEveryKill("setup's save", command, "z", "z.env", 0600, oldContent,
                              newContent, 20);
}

TEST_F(KillTest, TheKillThatLostZEnvFindsTheOldFile) {
    // The kill at the second rename used to fall between moving Z.ENV aside and moving the
    // new file in.
    const std::string oldContent = Crlf({"RES=C:\\Z"});
    dir.MakeDir("work");
    dir.Write("z/Z.ENV", oldContent);
    int status = 0;
    for (const char* call : {"rename", "renameat2"}) {
        RunCapture(Place() + "strace -f -qq -o /dev/null -e inject=" + call +
                       ":signal=KILL:when=2 " +
                       ShellQuote(std::string(ZK_BIN_DIR) + "/save_settings") +
                       " 20 >/dev/null 2>&1",
                   &status);
        EXPECT_TRUE(dir.Exists("z/Z.ENV")) << call;
        EXPECT_NE(dir.Read("z/Z.ENV").find("RES=C:\\Z\r\n"), std::string::npos) << call;
    }
}

TEST_F(KillTest, AMacroSetIsAlwaysTheOldOrTheNewSet) {
    const std::string oldContent = "RULER,,\r\n";
    const std::string line = "RULER,FIND, , , , , , , , ,";
    dir.MakeDir("work");
    dir.Write("z/Z.ENV", "MAC=C:\\Z\\MAC\r\nRES=C:\\Z\r\n");
    dir.MakeDir("z/mac");
    std::string command = ShellQuote(std::string(ZK_BIN_DIR) + "/save_macro_set") + " " +
                          ShellQuote(line);
    ExpectWholeAfterEveryKill("a macro set", command, "z/mac", "edit.set", 0640, oldContent,
                              line + "\r\n", 10);
}

TEST_F(KillTest, ZkcompsOutputIsAlwaysTheOldOrTheNewFile) {
    struct Case {
        const char* name;
        const char* arguments;
        const char* source;       // below the working directory
        std::string sourceText;
        const char* target;       // below the macro directory
        std::string oldContent;
        std::string newContent;
    } cases[] = {
        {"compile", "FOO.MMM", "FOO.MMM", "Down\r\nUp\r\n", "FOO.MAC",
         std::string("\x00\x48\x00\x00", 4), std::string("\x00\x50\x00\x48\x00\x00", 6)},
        {"decompile", "BAR.MAC", "BAR.MAC", std::string("\x00\x50\x00\x00", 4), "BAR.MMM",
         "Old\r\n", "Down" + std::string(26, ' ') + "\r\n"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        dir.MakeDir("z/mac");
        dir.Write("z/Z.ENV", "MAC=C:\\Z\\MAC\r\n");
        dir.Write("z/ZK.HLP", std::string(100, '\x07'));
        dir.Write(std::string("work/") + each.source, each.sourceText);
        std::string command = ShellQuote(std::string(ZK_BIN_DIR) + "/Zkcomp") + " " + each.arguments;
        const std::string target = std::string("z/mac/") + each.target;
        KillTally tally = KillAtEveryCall(
            Place(), command, dir / "trace", each.oldContent, each.newContent,
            [&] {
                Sweep("z/mac", {each.target});
                dir.Write(target, each.oldContent);
            },
            [&] { return dir.Read(target); });
        Report(each.name, tally);
        EXPECT_GT(tally.killed, 10);
        EXPECT_GT(tally.oldWhole, 0);
        EXPECT_GT(tally.newWhole, 0);
    }
}

#ifdef ZK_DIST_DIR
TEST_F(KillTest, TheInstallersCopiesAreEachTheOldOrTheNewFile) {
    // An installation over an earlier one: each copy replaces its target. The copies are one
    // batch (flushed together at its end), so a kill may leave some files new and the rest
    // old, but never a file that is neither, and every file keeps its mode. The Z.ENV there
    // is the user's: it is never replaced.
    struct Copy {
        std::string source;  // in the distribution
        std::string target;  // in the installation
        mode_t mode;
    };
    const std::vector<Copy> copies = {
        {"dist/SETUP.EXE", "c/Z/SETUP.EXE", 0755},
        {"dist/README.TXT", "c/Z/README.TXT", 0600},
        {"dist/MAC/RULER.MAC", "c/Z/MAC/RULER.MAC", 0644},
        {"dist/COMP/CC.BAT", "c/Z/CC.BAT", 0644},
    };
    const auto oldOf = [](const Copy& copy) { return "old " + copy.target + "\r\n"; };
    const auto newOf = [](const Copy& copy) {
        return "new " + copy.source + "\r\n" + std::string(300, 'x');
    };
    dir.MakeDir("work");
    dir.Write("dist/INSTALL.EXE", "the installer is not copied");
    dir.Write("dist/Z.ENV", "RES=\r\n");
    const std::string settings = "RES=C:\\Z\r\nQREF.MINE=mine\r\n";
    for (const Copy& copy : copies) {
        dir.Write(copy.source, newOf(copy));
        chmod((dir / copy.source).c_str(), copy.mode);
    }
    dir.MakeDir("c/Z/BAK");
    dir.MakeDir("c/Z/MAC");
    const std::set<std::string> rootNames = {"BAK", "MAC", "SETUP.EXE", "Z.ENV", "README.TXT",
                                             "CC.BAT"};
    const auto reset = [&] {
        Sweep("c/Z", rootNames);
        Sweep("c/Z/MAC", {"RULER.MAC"});
        for (const Copy& copy : copies) {
            dir.Write(copy.target, oldOf(copy));
            chmod((dir / copy.target).c_str(), copy.mode);
        }
        dir.Write("c/Z/Z.ENV", settings);
    };
    const std::string place = "cd " + ShellQuote(dir / "work") + " && export ZK_DRIVES=" +
                              ShellQuote("A=" + (dir / "dist") + ":C=" + (dir / "c") +
                                         ":Z=" + (dir / "c")) +
                              " ASAN_OPTIONS=detect_leaks=0 && ";
    const std::string command = ShellQuote(std::string(ZK_BIN_DIR) + "/copy_steps");

    reset();
    std::map<std::string, int> counts = CountFileCalls(place, command, dir / "trace");
    for (const Copy& copy : copies) EXPECT_EQ(dir.Read(copy.target), newOf(copy));
    EXPECT_EQ(dir.Read("c/Z/Z.ENV"), settings);
    int runs = 0, killed = 0, allOld = 0, allNew = 0, mixed = 0;
    KillAtEachCall(place, command, counts, reset, [&](const std::string& call, int n, int status) {
        ++runs;
        killed += status != 0;
        int olds = 0, news = 0;
        for (const Copy& copy : copies) {
            std::string now = dir.Read(copy.target);
            if (now == oldOf(copy)) {
                ++olds;
            } else if (now == newOf(copy)) {
                ++news;
            } else {
                ADD_FAILURE() << "killed at " << call << " call " << n << ": " << copy.target
                              << " holds \"" << now.substr(0, 40) << "\"";
            }
            struct stat info {};
            if (stat((dir / copy.target).c_str(), &info) != 0 ||
                (info.st_mode & 07777) != copy.mode) {
                ADD_FAILURE() << "killed at " << call << " call " << n << ": " << copy.target
                              << " lost its mode";
            }
        }
        if (dir.Read("c/Z/Z.ENV") != settings) {
            ADD_FAILURE() << "killed at " << call << " call " << n << ": the settings changed";
        }
        allOld += olds == static_cast<int>(copies.size());
        allNew += news == static_cast<int>(copies.size());
        mixed += olds != 0 && news != 0;
    });
    std::printf("the installer's copies: %d runs, %d killed, all old %d, all new %d, mixed %d\n",
                runs, killed, allOld, allNew, mixed);
    EXPECT_GT(killed, 50);
    EXPECT_GT(allOld, 0);
    EXPECT_GT(allNew, 0);
    EXPECT_GT(mixed, 0);
}
#endif

}  // namespace
}  // namespace zk::test
