// Every file-changing flow of the programs run with one system call failing (strace's fault
// injection: EIO at the n-th call of each kind the flow makes), and the files judged after each
// run: a run that reports failure leaves every file byte for byte as it was (the installer's
// copy, which stops part-way by design, leaves each file the old one or the new one, whole),
// and a run that reports success leaves exactly what a run without a fault writes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/kill.h"
#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace zk::test {
namespace {

// The calls failed, each in turn.
const std::vector<std::string> kFailedCalls = {
    "read",   "pread64", "getdents64", "newfstatat", "statx",    "fstat",     "openat",
    "write",  "pwrite64", "fsync",     "fdatasync",  "rename",   "renameat2", "unlink",
    "unlinkat", "fchmod", "fchown",    "ftruncate",  "flock",    "mkdir",     "close",
    "lseek",
};
// The most runs per call: a call made more often fails at times spread over the run.
constexpr int kMostRunsPerCall = 24;

// Everything below a directory: each path (relative) with its kind, mode and contents or link.
using Tree = std::map<std::string, std::string>;

Tree Snapshot(const std::string& root) {
    namespace fs = std::filesystem;
    Tree tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path& path = it->path();
        const std::string name = fs::relative(path, root).string();
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) continue;
        const std::string mode = std::to_string(info.st_mode & 07777);
        if (S_ISLNK(info.st_mode)) {
            tree[name] = "link " + fs::read_symlink(path).string();
        } else if (S_ISDIR(info.st_mode)) {
            tree[name] = "directory " + mode;
        } else {
            tree[name] = "file " + mode + " " + ReadHostFile(path.string());
        }
    }
    return tree;
}

// The paths where two trees differ.
std::string Differences(const Tree& expected, const Tree& found) {
    std::string text;
    for (const auto& [name, what] : expected) {
        auto other = found.find(name);
        if (other == found.end()) text += " " + name + " (gone)";
        else if (other->second != what) text += " " + name + " (changed)";
    }
    for (const auto& [name, what] : found) {
        if (expected.count(name) == 0) text += " " + name + " (added)";
    }
    return text;
}

// How a failed run is judged.
enum class Failure {
    ChangesNothing,   // every file as it was
    EachOldOrNew,     // each path as it was or as the clean run left it, nothing else
};

struct Flow {
    const char* name;
    // Makes the files of the flow below root (its working directory root/work is there).
    std::function<void(const TempDir&)> fixture;
    std::string environment;  // VAR=VALUE ... (ROOT stands for the root's host path)
    std::string command;      // the program (in the binary directory) and its arguments
    Failure failure = Failure::ChangesNothing;
    bool needsDistribution = false;  // the fixture copies files of the distribution disk
};

void PrintTo(const Flow& flow, std::ostream* out) { *out << flow.name; }

std::string Replaced(std::string text, const std::string& root) {
    for (std::size_t at; (at = text.find("ROOT")) != std::string::npos;) text.replace(at, 4, root);
    return text;
}

const std::string kSettings =
    "TOG=1,0,0,,,,1,1,,1,0,,,1,1,,0,,,,,,0,,0,1,1,1,,0,0,,,,,8,\r\nMAC=C:\\Z\\MAC\r\nRES=C:\\Z\r\n";

std::string Distribution(const std::string& name) {
#ifdef ZK_DIST_DIR
    return ReadHostFile(std::string(ZK_DIST_DIR) + "/" + name);
#else
    return name;
#endif
}

std::vector<Flow> Flows() {
    const std::string drives = "ZK_DRIVES=C=ROOT:Z=ROOT:A=ROOT Z=C:\\\\Z";
    return {
        {"SetupsSave", [](const TempDir& d) { d.Write("root/z/z.env", kSettings); }, drives,
         "save_settings 20"},
        {"SetupsCommandLineSet", [](const TempDir& d) { d.Write("root/z/Z.ENV", kSettings); },
         drives, "setup --set video-zoom=Yes"},
        {"SetupsCreation",
         [](const TempDir& d) {
             d.Write("root/inst/Z/Z.ENV", kSettings + "KBD=LAPTOP\r\n");
             for (const char* name : {"ZK.HLP", "LAPTOP.HLP", "LAPTOP.KBD"}) {
                 d.Write(std::string("root/inst/Z/") + name, Distribution(name));
             }
             d.MakeDir("root/mine/ZK");
         },
         "ZK_DRIVES=C=ROOT/inst:D=ROOT/mine Z=D:\\\\ZK", "save_settings --create", Failure::ChangesNothing,
         true},
        {"MacroSetWrite",
         [](const TempDir& d) {
             d.Write("root/z/Z.ENV", kSettings);
             d.Write("root/z/mac/edit.set", "RULER,,\r\n");
         },
         drives, "save_macro_set RULER,FIND,,,,,,,,,"},
        {"MacroSetPage",
         [](const TempDir& d) {
             d.Write("root/z/Z.ENV", kSettings);
             d.Write("root/z/mac/edit.set", "RULER,,\r\n");
         },
         // The page sounds a tone for a list it could not read again after a good write.
         drives, "save_macro_set --page FIND", Failure::EachOldOrNew},
        {"KeyboardMapSave",
         [](const TempDir& d) {
             d.Write("root/ZK/ZK.HLP", Distribution("ZK.HLP"));
             d.Write("root/ZK/MINE.HLP", Distribution("LAPTOP.HLP"));
             d.Write("root/ZK/MINE.KBD", Distribution("LAPTOP.KBD"));
         },
         "ZK_DRIVES=C=ROOT:Z=ROOT:A=ROOT", "mapsave_driver C:\\\\ZK\\\\MINE 1 CtrlF11",
         Failure::ChangesNothing, true},
        {"ZkcompCompile",
         [](const TempDir& d) {
             d.Write("root/z/Z.ENV", "MAC=C:\\Z\\MAC\r\n");
             d.Write("root/z/ZK.HLP", std::string(100, '\x07'));
             d.Write("root/work/FOO.MMM", "Down\r\nUp\r\n");
             d.Write("root/z/mac/FOO.MAC", std::string("\x00\x48\x00\x00", 4));
         },
         drives, "Zkcomp FOO.MMM"},
        {"ZkcompDecompile",
         [](const TempDir& d) {
             d.Write("root/z/Z.ENV", "MAC=C:\\Z\\MAC\r\n");
             d.Write("root/z/ZK.HLP", std::string(100, '\x07'));
             d.Write("root/work/BAR.MAC", std::string("\x00\x50\x00\x00", 4));
             d.Write("root/z/mac/BAR.MMM", "Old\r\n");
         },
         drives, "Zkcomp BAR.MAC"},
        {"InstallersStartupUpdate",
         [](const TempDir& d) {
             d.Write("root/AUTOEXEC.BAT", "PATH C:\\DOS\r\nSET X=1\r\n");
             d.Write("root/AUTOEXEC.BAK", "an older backup\r\n");
             d.MakeDir("root/Z");
         },
         "ZK_DRIVES=C=ROOT:Z=ROOT",
         "install_startup_update C:\\\\AUTOEXEC.BAT C:\\\\AUTOEXEC.BAK env C:\\\\ C:\\\\Z"},
        {"InstallersStartupFileMade",
         [](const TempDir& d) {
             d.Write("root/AUTOEXEC.BAK", "a backup of nothing that is there\r\n");
             d.MakeDir("root/Z");
         },
         "ZK_DRIVES=C=ROOT:Z=ROOT",
         "install_startup_update C:\\\\AUTOEXEC.BAT C:\\\\AUTOEXEC.BAK env C:\\\\ C:\\\\Z"},
        {"InstallersFilesUpdate",
         [](const TempDir& d) {
             d.Write("root/CONFIG.SYS", "DEVICE=HIMEM.SYS\r\nFILES=20\r\n");
             d.Write("root/CONFIG.BAK", "an older backup\r\n");
         },
         "ZK_DRIVES=C=ROOT:Z=ROOT",
         "install_startup_update C:\\\\CONFIG.SYS C:\\\\CONFIG.BAK files C:\\\\ C:\\\\Z"},
        {"InstallersSettingsUpdate",
         [](const TempDir& d) {
             d.Write("root/Z/Z.ENV", "TOG=1,\r\nMAC=D:\\A\\OLD\r\nRES=\r\nTEMP=\r\nKBD=ZK2\r\n");
         },
         "ZK_DRIVES=C=ROOT:Z=ROOT", "install_startup_update zenv C:\\\\Z"},
        {"InstallersCopy",
         [](const TempDir& d) {
             d.Write("root/dist/INSTALL.EXE", "the installer is not copied");
             for (const char* name :
                  {"SETUP.EXE", "Z.ENV", "README.TXT", "MAC/RULER.MAC", "COMP/CC.BAT"}) {
                 d.Write(std::string("root/dist/") + name, std::string("content of ") + name + "\r\n");
             }
             d.MakeDir("root/c");
         },
         "ZK_DRIVES=A=ROOT/dist:C=ROOT/c:Z=ROOT/c", "copy_steps", Failure::EachOldOrNew},
    };
}

class FaultSweepTest : public ::testing::TestWithParam<Flow> {
protected:
    void SetUp() override {
        if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
#ifdef __SANITIZE_ADDRESS__
        // The sanitizer runtime makes file calls of its own (its reads of the process's maps,
        // its writes to a pipe that probe memory), and a fault injected there changes the run
        // in ways of its own: the sweep judges the plain build.
        GTEST_SKIP() << "the sanitizer runtime's own file calls would take the faults";
#endif
#ifndef ZK_DIST_DIR
        if (GetParam().needsDistribution) GTEST_SKIP() << "no distribution disk is built";
#endif
    }
    TempDir dir;
};

TEST_P(FaultSweepTest, AFailedCallKeepsTheOldFilesOrTheRunWritesTheNewOnes) {
    const Flow& flow = GetParam();
    const std::string root = dir / "root";
    const auto reset = [&] {
        std::filesystem::remove_all(root);
        dir.MakeDir("root/work");
        flow.fixture(dir);
    };
    // The leak checker of a sanitizer build cannot work under a tracer and would fail every run.
    const std::string place = "cd " + ShellQuote(root + "/work") + " && export " +
                              Replaced(flow.environment, root) + " ASAN_OPTIONS=detect_leaks=0 && ";
    const std::string command = ShellQuote(std::string(ZK_BIN_DIR) + "/") + flow.command;
    reset();
    const Tree before = Snapshot(root);
    const std::map<std::string, int> counts = CountFileCalls(place, command, dir / "trace");
    const Tree after = Snapshot(root);
    ASSERT_NE(before, after) << "the run without a fault changed nothing";
    reset();
    int runs = 0, failed = 0;
    FailAtSampledCalls(
        place, command, counts, kFailedCalls, "EIO", kMostRunsPerCall, reset,
        [&](const std::string& call, int n, int status) {
            ++runs;
            const Tree now = Snapshot(root);
            const std::string where = call + " #" + std::to_string(n);
            if (status == 0) {
                EXPECT_EQ(now, after) << where << ": success, but" << Differences(after, now);
                return;
            }
            ++failed;
            if (flow.failure == Failure::ChangesNothing) {
                EXPECT_EQ(now, before) << where << ": failure, but" << Differences(before, now);
                return;
            }
            for (const auto& [name, what] : now) {
                auto old = before.find(name);
                auto fresh = after.find(name);
                EXPECT_TRUE((old != before.end() && old->second == what) ||
                            (fresh != after.end() && fresh->second == what))
                    << where << ": " << name << " is neither old nor new";
            }
            for (const auto& [name, what] : before) {
                EXPECT_TRUE(now.count(name) != 0) << where << ": " << name << " is gone";
            }
        });
    std::printf("%s: %d runs, %d reported failure\n", flow.name, runs, failed);
    EXPECT_GT(failed, 0);
}

// Zkd's delete, driven in a terminal: the confirmed delete of A.TXT run with each file call it
// makes failing in turn. The file is gone and no error shows, or it is there and the error
// line says so; the other file is never touched.
TEST(FaultSweepZkd, ADeleteRemovesTheFileOrSaysItDidNot) {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    using std::chrono::milliseconds;
    TempDir dir;
    const std::vector<std::string> calls = {"newfstatat", "getdents64", "openat", "unlink", "close"};
    const auto reset = [&] {
        std::filesystem::remove_all(dir / "work");
        dir.Write("work/a.txt", "a");
        dir.Write("work/b.txt", "b");
    };
    const auto exists = [&](const char* name) { return dir.Exists(std::string("work/") + name); };
    // Starts Zkd under strace (its options), confirms the delete of the first entry and
    // returns the screen once the delete has shown its end; Esc ends the program.
    const auto deleteFirst = [&](const std::string& options) {
        TmuxSession session("cd " + ShellQuote(dir / "work") + " && strace -f -qq " + options + " " +
                                ShellQuote(std::string(ZK_BIN_DIR) + "/Zkd") + " /n",
                            {{"ZK_DRIVES", ConfinedDrives(dir.Path())},
                             {"ASAN_OPTIONS", "detect_leaks=0"}});
        EXPECT_TRUE(session.WaitFor("files    2", milliseconds(10000))) << session.ScreenText();
        EXPECT_TRUE(session.WaitFor("Esc", milliseconds(10000)));
        session.SendKeys("DC");
        EXPECT_TRUE(session.WaitFor("Del to confirm", milliseconds(10000)));
        session.SendKeys("DC");
        std::string screen;
        for (int wait = 0; wait < 100; ++wait) {
            screen = session.ScreenText();
            if (screen.find("error - ") != std::string::npos || !exists("a.txt")) break;
            std::this_thread::sleep_for(milliseconds(50));
        }
        std::this_thread::sleep_for(milliseconds(300));
        screen = session.ScreenText();
        session.SendKeys("Escape");
        EXPECT_EQ(session.WaitExit(milliseconds(10000)), 0);
        return screen;
    };
    // The clean run, traced: the calls of each kind made before the confirming Del came, and
    // those made from then until the Esc that ends the program.
    reset();
    const std::string trace = dir / "trace";
    std::string list;
    for (const std::string& call : calls) list += "," + call;
    deleteFirst("-o " + ShellQuote(trace) + " -e trace=read" + list);
    ASSERT_FALSE(exists("a.txt"));
    std::map<std::string, int> before, during;
    int deletes = 0;
    bool ended = false;
    std::istringstream lines(ReadHostFile(trace));
    for (std::string line; std::getline(lines, line) && !ended;) {
        if (line.find("read(0, \"\\33[3~\"") != std::string::npos) ++deletes;
        if (deletes == 2 && line.find("read(0, \"\\33\",") != std::string::npos) ended = true;
        for (const std::string& call : calls) {
            std::size_t at = line.find(call + "(");
            if (at == std::string::npos || line.find_first_not_of("0123456789 ") != at) continue;
            ++(deletes < 2 ? before : during)[call];
        }
    }
    ASSERT_EQ(deletes, 2) << "the trace holds no confirmed delete";
    ASSERT_GT(during["unlink"], 0);
    int runs = 0, failed = 0;
    for (const std::string& call : calls) {
        for (int n = before[call] + 1; n <= before[call] + during[call]; ++n) {
            SCOPED_TRACE(call + " #" + std::to_string(n));
            ++runs;
            reset();
            const std::string screen =
                deleteFirst("-o /dev/null -e trace=" + call + " -e inject=" + call +
                            ":error=EIO:when=" + std::to_string(n));
            const bool error = screen.find("error - ") != std::string::npos;
            EXPECT_EQ(exists("a.txt"), error) << screen;
            failed += error;
            EXPECT_EQ(dir.Read("work/b.txt"), "b");
        }
    }
    std::printf("Zkd's delete: %d runs, %d reported failure\n", runs, failed);
    EXPECT_GT(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryFlow, FaultSweepTest, ::testing::ValuesIn(Flows()),
                         [](const ::testing::TestParamInfo<Flow>& flowInfo) {
                             return std::string(flowInfo.param.name);
                         });

}  // namespace
}  // namespace zk::test
