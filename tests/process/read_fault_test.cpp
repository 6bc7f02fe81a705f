// Directory reads and status calls that fail (strace's fault injection: each getdents64 and
// each newfstatat in turn fails with EIO): a directory that could not be read is not empty, so
// no program takes a file it could not see for missing. Setup's save never makes a second
// Z.ENV beside the one there, nor a plain file of a linked one; the installer's copy never
// reports success with a file left out.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

// A directory listing goes through the first of these and a status query through the second; both
// tests hand the pair to FailAtEachCall as the calls to fail.
const std::vector<std::string> kReadCalls = {"getdents64", "newfstatat"};

class ReadFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    }
    TempDir dir;
};

TEST_F(ReadFaultTest, SetupsSaveReplacesTheZEnvThatIsThere) {
    // What follows this prefix is field 35, counted from 0, the one save_settings sets: the old
    // file ends its TOG line in 8, and the new one in 20. The lines in rest must come through
    // unchanged.
    const std::string tog = "TOG=1,0,0,,,,1,1,,1,0,,,1,1,,0,,,,,,0,,0,1,1,1,,0,0,,,,,";
    const std::string rest = "\r\nMAC=C:\\Z\\MAC\r\nRES=C:\\Z\r\n";
    const std::string oldContent = tog + "8," + rest;
    const std::string newContent = tog + "20," + rest;
    dir.MakeDir("work");
    // C: and Z: both stand for the temporary directory, so C:\Z is the z directory inside it. Leak
    // detection is off because LeakSanitizer cannot work under a tracer.
    const std::string place = "cd " + ShellQuote(dir / "work") + " && export ZK_DRIVES=" +
                              ShellQuote("C=" + dir.Path() + ":Z=" + dir.Path()) +
                              " Z='C:\\Z' ASAN_OPTIONS=detect_leaks=0 && ";
    const std::string command = ShellQuote(std::string(ZK_BIN_DIR) + "/save_settings") + " 20";
    struct Case {
        const char* what;
        const char* name;   // the host name in the Z directory
        bool linked;        // a link to real/z.env
    };
    for (const Case& each : {Case{"a host name in lower case", "z.env", false},
                             Case{"a link", "Z.ENV", true}}) {
        SCOPED_TRACE(each.what);
        // The path that really holds the bytes: z/z.env in the first case, real/z.env in the
        // second, where z has only the link.
        const std::string held = each.linked ? "real/z.env" : std::string("z/") + each.name;
        auto reset = [&] {
            std::filesystem::remove_all(dir / "z");
            std::filesystem::remove_all(dir / "real");
            dir.MakeDir("z");
            dir.Write(held, oldContent);
            if (each.linked) {
                // The link's target is read from inside z, so ../real/z.env leads to the directory
                // beside it. A failed assertion here ends only the lambda, not the test.
                ASSERT_EQ(symlink("../real/z.env", (dir / "z/Z.ENV").c_str()), 0);
            }
        };
        reset();
        std::map<std::string, int> calls = CountFileCalls(place, command, dir / "trace");
        EXPECT_EQ(dir.Read(held), newContent) << "the run without a fault";
        int failed = 0;
        FailAtEachCall(place, command, calls, kReadCalls, "EIO", reset,
                       [&](const std::string& call, int n, int status) {
                           SCOPED_TRACE(call + " #" + std::to_string(n));
                           // The whole listing is compared, so a Z.ENV made beside z.env and a
                           // temporary file left behind both fail here.
                           EXPECT_EQ(dir.Names("z"), (std::set<std::string>{each.name}));
                           struct stat link {};
                           // lstat looks at the link itself; stat would follow it and could not
                           // tell a link from a plain file put in its place.
                           ASSERT_EQ(lstat((dir / ("z/" + std::string(each.name))).c_str(), &link), 0);
                           EXPECT_EQ(S_ISLNK(link.st_mode), each.linked) << "the link was replaced";
                           std::string now = dir.Read(held);
                           if (status == 0) {
                               EXPECT_EQ(now, newContent);
                           } else {
                               ++failed;
                               // A fault may strike before or after the replace, so a failed run
                               // may leave either content, but nothing cut short or mixed.
                               EXPECT_TRUE(now == oldContent || now == newContent) << now;
                           }
                       });
        // Without one failed run the faults may never have reached the program, and the checks
        // above would prove nothing.
        EXPECT_GT(failed, 0);
    }
}

#ifdef ZK_DIST_DIR
TEST_F(ReadFaultTest, TheInstallersCopyNeverLeavesAFileOut) {
    // Source and target of each file; CC.BAT loses its COMP directory on the way, while RULER.MAC
    // keeps MAC.
    const std::vector<std::pair<std::string, std::string>> copies = {
        {"dist/SETUP.EXE", "c/Z/SETUP.EXE"},     {"dist/Z.ENV", "c/Z/Z.ENV"},
        {"dist/README.TXT", "c/Z/README.TXT"},   {"dist/MAC/RULER.MAC", "c/Z/MAC/RULER.MAC"},
        {"dist/COMP/CC.BAT", "c/Z/CC.BAT"},
    };
    dir.MakeDir("work");
    dir.Write("dist/INSTALL.EXE", "the installer is not copied");
    for (const auto& [source, target] : copies) dir.Write(source, "content of " + source + "\r\n");
    auto reset = [&] {
        std::filesystem::remove_all(dir / "c");
        dir.MakeDir("c");
    };
    const std::string place = "cd " + ShellQuote(dir / "work") + " && export ZK_DRIVES=" +
                              ShellQuote("A=" + (dir / "dist") + ":C=" + (dir / "c") +
                                         ":Z=" + (dir / "c")) +
                              " ASAN_OPTIONS=detect_leaks=0 && ";
    const std::string command = ShellQuote(std::string(ZK_BIN_DIR) + "/copy_steps");
    reset();
    std::map<std::string, int> calls = CountFileCalls(place, command, dir / "trace");
    for (const auto& [source, target] : copies) EXPECT_EQ(dir.Read(target), dir.Read(source));
    int failed = 0;
    FailAtEachCall(place, command, calls, kReadCalls, "EIO", reset,
                   [&](const std::string& call, int n, int status) {
                       SCOPED_TRACE(call + " #" + std::to_string(n));
                       // A run that reports failure may leave files out; only a status of 0
                       // obliges it to have copied all five whole.
                       if (status != 0) {
                           ++failed;
                           return;
                       }
                       for (const auto& [source, target] : copies) {
                           ASSERT_TRUE(dir.Exists(target)) << target << " was left out";
                           EXPECT_EQ(dir.Read(target), dir.Read(source));
                       }
                   });
    EXPECT_GT(failed, 0);
}
#endif

}  // namespace
}  // namespace zk::test
