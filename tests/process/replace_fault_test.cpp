// The replace's own failures, as a process: permission bits that cannot be set fail the save
// (the old file stays, with its mode), and the new file a save killed between its start and
// its end leaves beside the target is removed by the next save in that directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/kill.h"
#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace zk::test {
namespace {

class ReplaceFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
        dir.MakeDir("work");
        dir.Write("z/z.env", oldContent);
        ASSERT_EQ(chmod((dir / "z/z.env").c_str(), 0644), 0);
    }
    // Runs setup's save of the clipboard size 20, traced with the strace options given.
    int Save(const std::string& straceOptions) const {
        int status = 0;
        RunCapture("cd " + ShellQuote(dir / "work") + " && export ZK_DRIVES=" +
                       ShellQuote("C=" + dir.Path() + ":Z=" + dir.Path()) +
                       " Z='C:\\Z' ASAN_OPTIONS=detect_leaks=0 && strace -f -qq -o /dev/null " +
                       straceOptions + " " + ShellQuote(std::string(ZK_BIN_DIR) + "/save_settings") +
                       " 20 >/dev/null 2>&1",
                   &status);
        return status;
    }
    mode_t Mode() const {
        struct stat status {};
        EXPECT_EQ(stat((dir / "z/z.env").c_str(), &status), 0);
        return status.st_mode & 07777;
    }

    const std::string oldContent = "TOG=1,0,0,,,,1,1,,1,0,,,1,1,,0,,,,,,0,,0,1,1,1,,0,0,,,,,8,\r\n";
    const std::string newContent = "TOG=1,0,0,,,,1,1,,1,0,,,1,1,,0,,,,,,0,,0,1,1,1,,0,0,,,,,20,\r\n";
    TempDir dir;
};

TEST_F(ReplaceFaultTest, BitsThatCannotBeSetFailTheSave) {
    for (const char* error : {"EPERM", "EIO"}) {
        SCOPED_TRACE(error);
        EXPECT_EQ(Save(std::string("-e trace=fchmod -e inject=fchmod:error=") + error), 1)
            << "the save reported success";
        EXPECT_EQ(dir.Read("z/z.env"), oldContent);
        EXPECT_EQ(Mode(), 0644u);
        EXPECT_EQ(dir.Names("z"), std::set<std::string>{"z.env"}) << "the new file was left";
    }
    EXPECT_EQ(Save("-e trace=fchmod"), 0);
    EXPECT_EQ(dir.Read("z/z.env"), newContent);
    EXPECT_EQ(Mode(), 0644u);
}

TEST_F(ReplaceFaultTest, TheNextSaveRemovesWhatAKilledSaveLeft) {
    // Killed at the flush of the new file: written whole, never renamed.
    EXPECT_NE(Save("-e trace=fsync -e inject=fsync:signal=KILL:when=1"), 0);
    std::set<std::string> left = dir.Names("z");
    ASSERT_EQ(left.size(), 2u) << "the kill left no new file";
    EXPECT_EQ(dir.Read("z/z.env"), oldContent);
    EXPECT_EQ(Save(""), 0);
    EXPECT_EQ(dir.Read("z/z.env"), newContent);
    EXPECT_EQ(dir.Names("z"), std::set<std::string>{"z.env"});
}

}  // namespace
}  // namespace zk::test
