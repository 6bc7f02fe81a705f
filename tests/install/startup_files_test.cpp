// The start-up file update on disk: the backup, the new file, a missing file, a start-up file
// in the way, and a kill at every file call of the update (strace's fault injection), after
// which the start-up file is always the old one or the new one, whole; the same kills for the
// update of the copied Z.ENV.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <map>
#include <string>

#include "install/startup.h"
#include "platform/files.h"
#include "tests/support/kill.h"
#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace zk::test {
namespace {

// Runs StartupUpdateFile on real files in a temporary directory and judges both the rewritten file
// and its backup. The tests of the first fixture call it in this process, with the directory
// serving as drive C:. The kill tests start the install_startup_update tool as a child instead:
// one undisturbed run proves the expected result, a traced run counts the file calls, and then a
// run per call is killed there and the files left behind are examined. Every such run needs the
// same starting files, so a reset function goes along with each command.
class StartupFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatFilesReset();
        std::string drives = "C=" + dir.Path();
        ASSERT_EQ(PlatFilesInit(drives.c_str(), nullptr), 0);
    }
    void TearDown() override { PlatFilesReset(); }
    // The Files kind gets empty directory strings because its result, a FILES= line, contains
    // neither of them.
    bool Update(StartupKind kind = StartupKind::Environment) {
        return kind == StartupKind::Environment
                   ? StartupUpdateFile("C:\\AUTOEXEC.BAT", "C:\\AUTOEXEC.BAK", kind, "C:\\Z",
                                       "C:\\Z")
                   : StartupUpdateFile("C:\\CONFIG.SYS", "C:\\CONFIG.BAK", kind, "", "");
    }
    TempDir dir;
};

TEST_F(StartupFilesTest, TheOldContentBecomesTheBackup) {
    dir.Write("AUTOEXEC.BAT", "PATH C:\\DOS\r\n");
    dir.Write("AUTOEXEC.BAK", "an older backup");
    ASSERT_TRUE(Update());
    EXPECT_EQ(dir.Read("AUTOEXEC.BAT"), "PATH C:\\DOS;C:\\Z\r\nSET Z=C:\\Z\r\n");
    EXPECT_EQ(dir.Read("AUTOEXEC.BAK"), "PATH C:\\DOS\r\n");
    // The second run finds C:\Z in the PATH and puts the same SET Z= line back, so the file keeps
    // its bytes. The backup is taken all the same, and the text from before the first run is then
    // in neither file.
    ASSERT_TRUE(Update());
    EXPECT_EQ(dir.Read("AUTOEXEC.BAT"), "PATH C:\\DOS;C:\\Z\r\nSET Z=C:\\Z\r\n");
    EXPECT_EQ(dir.Read("AUTOEXEC.BAK"), "PATH C:\\DOS;C:\\Z\r\nSET Z=C:\\Z\r\n");
}

TEST_F(StartupFilesTest, WithoutAFileNoBackupIsLeft) {
    // A backup left from earlier has to go: kept, it would look like the former content of a file
    // that never existed.
    dir.Write("AUTOEXEC.BAK", "a backup of nothing that is there");
    ASSERT_TRUE(Update());
    EXPECT_EQ(dir.Read("AUTOEXEC.BAT"), "SET PATH=C:\\Z\r\nSET Z=C:\\Z\r\n");
    EXPECT_FALSE(dir.Exists("AUTOEXEC.BAK"));
    ASSERT_TRUE(Update(StartupKind::Files));
    EXPECT_EQ(dir.Read("CONFIG.SYS"), "FILES=40\r\n");
    EXPECT_FALSE(dir.Exists("CONFIG.BAK"));
}

TEST_F(StartupFilesTest, TheHostNameAndModeStay) {
    dir.Write("autoexec.bat", "PATH C:\\DOS\r\n");
    ASSERT_EQ(chmod((dir / "autoexec.bat").c_str(), 0640), 0);
    ASSERT_TRUE(Update());
    EXPECT_EQ(dir.Read("autoexec.bat"), "PATH C:\\DOS;C:\\Z\r\nSET Z=C:\\Z\r\n");
    // The DOS name in capitals must find the lower-case host file and replace it under that name,
    // not put a second file beside it.
    EXPECT_FALSE(dir.Exists("AUTOEXEC.BAT"));
    struct stat host {};
    ASSERT_EQ(stat((dir / "autoexec.bat").c_str(), &host), 0);
    // st_mode carries the file type as well, hence the mask. Under the common umask 022 a newly
    // made file would end up as 0644, so 0640 shows that the mode was carried over.
    EXPECT_EQ(host.st_mode & 0777, 0640u);
}

TEST_F(StartupFilesTest, AFileInTheWayIsLeftAlone) {
    // A directory under the start-up file's name makes the update fail, and a failed update must
    // not cost the user the backup already there.
    dir.MakeDir("AUTOEXEC.BAT");
    dir.Write("AUTOEXEC.BAK", "kept");
    EXPECT_FALSE(Update());
    EXPECT_EQ(dir.Read("AUTOEXEC.BAK"), "kept");
}

TEST_F(StartupFilesTest, BadContentIsRewrittenWithoutLoss) {
    std::string random;
    std::uint32_t seed = 99;
    for (int i = 0; i < 5000; ++i) {
        // The fixed seed gives the same bytes on every run, and the unsigned product wraps by
        // definition. Bits 16 to 23 are taken since the low bits of such a generator repeat after
        // a short period.
        seed = seed * 1103515245 + 12345;
        random += static_cast<char>(seed >> 16);
    }
    for (const std::string& content :
         {random, std::string(100 * 1024, 'p'), std::string("ECHO no line end")}) {
        dir.Write("AUTOEXEC.BAT", content);
        ASSERT_TRUE(Update());
        // The backup must match byte for byte, while of the rewritten file only the added line is
        // asked for.
        EXPECT_EQ(dir.Read("AUTOEXEC.BAK"), content);
        EXPECT_NE(dir.Read("AUTOEXEC.BAT").find("SET Z=C:\\Z\r\n"), std::string::npos);
    }
}

// Kills the update at each of its file calls in turn.
class StartupKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        int status = 0;
        // Tracing may be forbidden, as in some containers, or strace may be absent; both give a
        // status other than 0, and the skip keeps the test body from running.
        RunCapture("strace -o /dev/null true 2>/dev/null", &status);
        if (status != 0) GTEST_SKIP() << "strace cannot trace here";
    }
    std::string Command(const std::string& name, const std::string& backup, const char* kind,
                        const std::string& directory) const {
        // LeakSanitizer cannot work under ptrace; the sanitizer build runs the tool without it.
        return "env ASAN_OPTIONS=detect_leaks=0 ZK_DRIVES=" +
               ShellQuote("C=" + dir.Path() + ":Z=" + dir.Path()) + " " +
               ShellQuote(std::string(ZK_BIN_DIR) + "/install_startup_update") + " " +
               ShellQuote(name) + " " + ShellQuote(backup) + " " + kind + " " +
               ShellQuote(directory) + " 'C:\\Z'";
    }
    // Runs command once for every file call it makes, killed at that call, each time from the
    // start that reset makes, and lets check judge what each kill left.
    template <typename Reset, typename Check>
    void KillEach(const std::string& command, Reset reset, Check check) {
        // The counting run needs the same start as the killed ones, or the call numbers would
        // belong to a different course of the update.
        reset();
        std::map<std::string, int> calls = CountFileCalls("", command, dir / "trace.log");
        int kills = 0;
        KillAtEachCall("", command, calls, reset, [&](const std::string& call, int n, int status) {
            SCOPED_TRACE(call + " #" + std::to_string(n));
            if (status != 0) ++kills;
            check();
        });
        // Without this the test could pass for nothing: if no kill took effect, each run would
        // finish with status 0 and check would only see completed updates.
        EXPECT_GT(kills, 10) << "the kills did not happen";
    }

    void KillAtEveryCall(const std::string& name, const std::string& backup, const char* kind,
                         const std::string& oldContent, bool oldPresent,
                         const std::string& newContent) {
        const std::string previousBackup = "an older backup\r\n";
        // Both files are removed first, since a finished run leaves a start-up file even where the
        // case begins without one. A failing remove just means that the file was not there.
        auto reset = [&] {
            std::remove((dir / name).c_str());
            std::remove((dir / backup).c_str());
            if (oldPresent) dir.Write(name, oldContent);
            dir.Write(backup, previousBackup);
        };
        std::string command = Command("C:\\" + name, "C:\\" + backup, kind, "C:\\Z");
        reset();
        int status = 0;
        RunCapture(command, &status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(dir.Read(name), newContent);
        KillEach(command, reset, [&] {
            bool done = dir.Exists(name) && dir.Read(name) == newContent;
            if (oldPresent) {
                // ASSERT_TRUE leaves only this lambda, so the remaining kills are still carried
                // out and judged.
                ASSERT_TRUE(dir.Exists(name)) << "the start-up file was lost";
                std::string now = dir.Read(name);
                EXPECT_TRUE(now == oldContent || now == newContent) << now;
            } else if (dir.Exists(name)) {
                EXPECT_EQ(dir.Read(name), newContent);
            }
            // The backup is the previous one until it holds the old content; once the new
            // file is in place it holds the old content (or, without an old file, may be gone).
            if (dir.Exists(backup)) {
                std::string bak = dir.Read(backup);
                EXPECT_TRUE(bak == previousBackup || (oldPresent && bak == oldContent)) << bak;
                // This pins the order of the steps: the old content must be in the backup before
                // the new start-up file appears. A kill between the two leaves the old text in
                // both files, which passes.
                if (done && oldPresent) {
                    EXPECT_EQ(bak, oldContent);
                }
            } else {
                EXPECT_FALSE(oldPresent) << "the backup was lost";
            }
        });
    }

    TempDir dir;
};

TEST_F(StartupKillTest, EnvironmentUpdate) {
    KillAtEveryCall("AUTOEXEC.BAT", "AUTOEXEC.BAK", "env", "@ECHO OFF\r\nPATH C:\\DOS\r\n", true,
                    "@ECHO OFF\r\nPATH C:\\DOS;C:\\Z\r\nSET Z=C:\\Z\r\n");
}

TEST_F(StartupKillTest, EnvironmentUpdateWithoutAFile) {
    KillAtEveryCall("AUTOEXEC.BAT", "AUTOEXEC.BAK", "env", "", false,
                    "SET PATH=C:\\Z\r\nSET Z=C:\\Z\r\n");
}

TEST_F(StartupKillTest, FileHandleUpdate) {
    KillAtEveryCall("CONFIG.SYS", "CONFIG.BAK", "files", "FILES=20\r\nBUFFERS=20\r\n", true,
                    "FILES=40\r\nBUFFERS=20\r\n");
}

TEST_F(StartupKillTest, SettingsFileUpdate) {
    // The new text is 3 bytes shorter: the MAC value shrinks from 19 to 8 characters while RES and
    // TEMP gain 4 each. A file overwritten only in part, or not cut to its new length, would equal
    // neither text.
    const std::string old = "TOG=1,\r\nMAC=D:\\A\\LONG\\OLD\\PLACE\r\nRES=\r\nTEMP=\r\nKBD=ZK2\r\n";
    const std::string updated =
        "TOG=1,\r\nMAC=C:\\Z\\MAC\r\nRES=C:\\Z\r\nTEMP=C:\\Z\r\nKBD=ZK2\r\n";
    auto reset = [&] { dir.Write("Z/Z.ENV", old); };
    // Built by hand because the zenv form takes just the destination, whereas Command passes a
    // name, a backup, a kind and a directory too.
    std::string command = "env ASAN_OPTIONS=detect_leaks=0 ZK_DRIVES=" +
                          ShellQuote("C=" + dir.Path() + ":Z=" + dir.Path()) + " " +
                          ShellQuote(std::string(ZK_BIN_DIR) + "/install_startup_update") +
                          " zenv 'C:\\Z'";
    reset();
    int status = 0;
    RunCapture(command, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(dir.Read("Z/Z.ENV"), updated);
    KillEach(command, reset, [&] {
        ASSERT_TRUE(dir.Exists("Z/Z.ENV")) << "the settings file was lost";
        std::string now = dir.Read("Z/Z.ENV");
        EXPECT_TRUE(now == old || now == updated) << now;
    });
}

TEST_F(StartupKillTest, AReadFaultNeverTakesTheFileForMissing) {
    // Each directory read and each status call of the update fails in turn with an I/O error.
    // A failed read is no proof that AUTOEXEC.BAT is missing: the update either does its work
    // or fails, and never writes a fresh file over the old one or deletes the backup.
    const std::string oldContent = "@ECHO OFF\r\nPATH C:\\DOS\r\n";
    const std::string newContent = "@ECHO OFF\r\nPATH C:\\DOS;C:\\Z\r\nSET Z=C:\\Z\r\n";
    const std::string previousBackup = "an older backup\r\n";
    auto reset = [&] {
        dir.Write("AUTOEXEC.BAT", oldContent);
        dir.Write("AUTOEXEC.BAK", previousBackup);
    };
    std::string command = Command("C:\\AUTOEXEC.BAT", "C:\\AUTOEXEC.BAK", "env", "C:\\Z");
    reset();
    std::map<std::string, int> calls = CountFileCalls("", command, dir / "trace.log");
    int failed = 0;
    FailAtEachCall("", command, calls, {"getdents64", "newfstatat"}, "EIO", reset,
                   [&](const std::string& call, int n, int status) {
                       SCOPED_TRACE(call + " #" + std::to_string(n));
                       ASSERT_TRUE(dir.Exists("AUTOEXEC.BAT"));
                       ASSERT_TRUE(dir.Exists("AUTOEXEC.BAK")) << "the backup was deleted";
                       std::string now = dir.Read("AUTOEXEC.BAT");
                       std::string backup = dir.Read("AUTOEXEC.BAK");
                       if (status == 0) {
                           EXPECT_EQ(now, newContent);
                           EXPECT_EQ(backup, oldContent);
                       } else {
                           ++failed;
                           EXPECT_TRUE(now == oldContent || now == newContent) << now;
                           EXPECT_TRUE(backup == previousBackup || backup == oldContent) << backup;
                       }
                       EXPECT_EQ(dir.Names().size(), 2u) << "a file beside the two";
                   });
    EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace zk::test
