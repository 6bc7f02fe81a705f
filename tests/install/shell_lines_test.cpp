// The lines for a shell that the installer prints once it has left its last screen: what
// they hold for the drive mappings, a kept Z.ENV and the setup command, and that only a
// finished installation prints them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "install/shell_lines.h"
#include "tests/install/install_fixture.h"

namespace zk::test {
namespace {

// Runs whole installations on queued keys and checks the text they leave on standard output,
// either byte for byte or by searching for single lines. That text depends on PATH and HOME, so
// the fixture records both before a test changes them and puts them back when it ends. A test
// first adjusts the environment, the files on the drives or the destination, then calls
// InstallAndCapture, which queues the keys before the run because the installer reads them from
// the memory console as it goes.
class ShellLinesTest : public InstallTest {
protected:
    void SetUp() override {
        InstallTest::SetUp();
        // Both must be recorded before PATH is replaced below, or TearDown would restore the
        // test's own directory.
        Keep("PATH");
        Keep("HOME");
        // No zk-setup along PATH unless a test puts one there.
        setenv("PATH", (dir / "bin").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value.second) {
                setenv(name.c_str(), value.first.c_str(), 1);
            } else {
                // A variable that was not set is removed again, since an empty value is not the
                // same as none.
                unsetenv(name.c_str());
            }
        }
        InstallTest::TearDown();
    }
    void Keep(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        saved_[name] = {value != nullptr ? value : "", value != nullptr};
    }
    // Runs an installation with the defaults and gives what it wrote on standard output.
    std::string InstallAndCapture(std::initializer_list<std::uint16_t> keys) {
        // Keys that a test queued earlier are read first. Run expects an empty queue at the end,
        // so the list must fit the dialogs exactly.
        Keys(keys);
        testing::internal::CaptureStdout();
        Run();
        return testing::internal::GetCapturedStdout();
    }
    std::string C() const { return RealHostPath(dir / "C"); }

    std::map<std::string, std::pair<std::string, bool>> saved_;
};

const std::initializer_list<std::uint16_t> kDefaults = {kEnter, kEnter, kEnter, kEnter};

TEST_F(ShellLinesTest, ADriveOfItsOwnIsExported) {
    std::string out = InstallAndCapture(kDefaults);
    EXPECT_EQ(FinalText(), "Zk has been successfully installed.  Please reboot before running Zk.");
    EXPECT_EQ(out,
              "# Zk is installed in C:\\Z, that is " + C() + "/Z.\n"
              "# For a shell, put these lines into your profile (~/.profile):\n"
              "export ZK_DRIVES='C=" + C() + "'\n"
              "export Z='C:\\Z'\n"
              "# Then start setup on the installation with:\n"
              "'" + C() + "/Z/SETUP.EXE'\n");
}

// HOME is the host directory of C: here, so the ZK_DRIVES line is left out while the line for Z
// stays.
TEST_F(ShellLinesTest, TheHomeDriveNeedsNoMapping) {
    setenv("HOME", (dir / "C").c_str(), 1);
    Remap();
    std::string out = InstallAndCapture(kDefaults);
    EXPECT_EQ(out.find("ZK_DRIVES"), std::string::npos) << out;
    EXPECT_NE(out.find("\nexport Z='C:\\Z'\n"), std::string::npos) << out;
}

TEST_F(ShellLinesTest, ZkSetupAlongThePathIsTheCommand) {
    dir.Write("bin/zk-setup", "#!/bin/sh\n");
    ASSERT_EQ(chmod((dir / "bin/zk-setup").c_str(), 0755), 0);
    std::string out = InstallAndCapture(kDefaults);
    EXPECT_NE(out.find("# Then start setup on the installation with:\nzk-setup\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("SETUP.EXE"), std::string::npos) << out;
}

TEST_F(ShellLinesTest, AKeptZenvIsTold) {
    dir.Write("C/Z/Z.ENV", "RES=C:\\OLD\r\nQREF.MINE=x\r\n");
    std::string out = InstallAndCapture(kDefaults);
    EXPECT_NE(out.find("# Your own C:\\Z\\Z.ENV was kept; only its RES=, TEMP= and MAC= lines "
                       "were set anew.\n"),
              std::string::npos)
        << out;
}

// Four deletes take away C:\Z, the four characters of the default destination. In the expected
// line the quote of IT'S closes the quoted text, follows as \' and opens it again: 'C:\IT'\''S'.
TEST_F(ShellLinesTest, AQuoteInTheDestinationIsQuotedForTheShell) {
    Keys({kDel, kDel, kDel, kDel});
    console.PushText("C:\\IT'S");
    std::string out = InstallAndCapture(kDefaults);
    EXPECT_NE(out.find("\nexport Z='C:\\IT'\\''S'\n"), std::string::npos) << out;
}

// Nothing is printed when the installation did not get through its start-up files.
TEST_F(ShellLinesTest, OnlyAFinishedInstallationPrintsThem) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> keys;
        bool printed;
    };
    dir.Write("C/ZFILE", "a file");
    const Case cases[] = {
        {"canceled", {kEsc, kEsc}, false},
        {"declined questions", {kEnter, kEnter, kRight, kEnter, kRight, kEnter}, true},
        {"boot drive without a mapping", {kEnter, 0x3042 /* B */, kEnter, kEnter}, false},
    };
    // The cases share one directory and one console, so what the second installs is still on C: in
    // the third, and each case must use up its own keys. Only A: and C: are mapped, which leaves B
    // without a mapping.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallReset();
        ToolkitReset();
        Remap();
        for (std::uint16_t key : c.keys) console.PushKey(key);
        testing::internal::CaptureStdout();
        Run();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(!out.empty(), c.printed) << out;
    }
}

}  // namespace
}  // namespace zk::test
