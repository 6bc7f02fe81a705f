// GetEnvValue, FullPath (its text normalisation against fake drive queries, and against the
// platform's drive map) and ProgramPath.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/process.h"
#include "tests/support/tempdir.h"
#include "toolkit/paths.h"

namespace zk {
namespace {

// ---- GetEnvValue ---------------------------------------------------------------------------

struct EnvCase {
    const char* value;
    std::uint16_t size;
    std::uint16_t upperCase;
    const char* expected;
};

TEST(GetEnvValue, CopiesUpperCasesAndTrims) {
    const EnvCase cases[] = {
        {"c:\\z   ", 100, 1, "C:\\Z"},         // trailing blanks dropped, upper-cased
        {"c:\\z \t ", 100, 0, "c:\\z"},         // blanks and tabs, case kept without the flag
        {"abcdef", 4, 0, "abc"},               // at most size - 1 characters
        {"ab  cd", 5, 1, "AB"},                // trimmed after the cut
        {"a b\x01zz", 100, 0, "a b"},          // a control character ends the value
        {"x\ty", 100, 0, "x"},                 // so does a tab
        {"\xE9t\xE9", 100, 1, "\xE9T\xE9"},    // characters above 127 stay, unconverted
        {"", 100, 1, ""},                      // set but empty
        {"   ", 100, 1, ""},                   // blanks only
        {"ab", 2, 0, "a"},                     // the smallest buffer holds one character
    };
    for (const EnvCase& c : cases) {
        ASSERT_EQ(setenv("ZK_PATHS_TEST", c.value, 1), 0);
        char buffer[128];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(GetEnvValue("ZK_PATHS_TEST", buffer, c.size, c.upperCase), 0) << c.value;
        EXPECT_STREQ(buffer, c.expected) << c.value;
    }
    unsetenv("ZK_PATHS_TEST");
}

TEST(GetEnvValue, ErrorsLeaveTheBufferAlone) {
    ASSERT_EQ(setenv("ZK_PATHS_TEST", "c:\\z", 1), 0);
    char buffer[8] = "keep";
    EXPECT_EQ(GetEnvValue("ZK_PATHS_TEST", buffer, 1, 1), 111);
    EXPECT_EQ(GetEnvValue("ZK_PATHS_TEST", buffer, 0, 1), 111);
    EXPECT_STREQ(buffer, "keep");
    unsetenv("ZK_PATHS_TEST");
    EXPECT_EQ(GetEnvValue("ZK_PATHS_TEST", buffer, sizeof buffer, 1), 203);
    EXPECT_STREQ(buffer, "keep");
    // Names are exact: a variable of another case is another variable.
    ASSERT_EQ(setenv("zk_paths_test", "x", 1), 0);
    EXPECT_EQ(GetEnvValue("ZK_PATHS_TEST", buffer, sizeof buffer, 1), 203);
    unsetenv("zk_paths_test");
}

// ---- FullPath, pure normalisation ------------------------------------------------------------

// A fake system: a current drive and one current directory per drive.
struct FakeDrives {
    std::uint16_t current = 3;  // C:
    const char* dirs[27] = {};
    Result diskError = 0;
    Result dirError = 0;
    int dirQueries = 0;
    std::uint16_t lastDirDrive = 0;
};
FakeDrives fake;

Result FakeCurDisk(std::uint16_t* drive, std::uint32_t* driveMap) {
    if (fake.diskError != 0) return fake.diskError;
    *drive = fake.current;
    *driveMap = 0x3FFFFFF;
    return 0;
}

Result FakeCurDir(std::uint16_t drive, char* buffer, std::uint16_t* length) {
    ++fake.dirQueries;
    fake.lastDirDrive = drive;
    if (fake.dirError != 0) return fake.dirError;
    const char* dir = fake.dirs[drive] != nullptr ? fake.dirs[drive] : "";
    std::size_t n = std::strlen(dir);
    if (n + 1 > *length) return kErrBufferTooSmall;
    std::memcpy(buffer, dir, n + 1);
    *length = static_cast<std::uint16_t>(n);
    return 0;
}

class FullPathText : public ::testing::Test {
protected:
    void SetUp() override { fake = FakeDrives{}; }
    Result Run(const char* path, std::string& out) {
        char buffer[96];
        std::memset(buffer, '#', sizeof buffer);
        buffer[95] = '\0';
        Result rc = FullPathWith(path, buffer, FakeCurDisk, FakeCurDir);
        out = buffer;
        return rc;
    }
};

struct PathCase {
    const char* path;
    const char* expected;  // null: result 3 and the output untouched
};

TEST_F(FullPathText, Cases) {
    fake.current = 3;
    fake.dirs[3] = "WORK";
    fake.dirs[1] = "DIR\\SUB";
    fake.dirs[4] = "Mixed\\Case";
    const PathCase cases[] = {
        {".", "C:\\WORK"},
        {"a:..\\x", "A:\\DIR\\X"},
        {"\\..", nullptr},
        {"C:\\DIR\\*", "C:\\DIR\\*.*"},
        {"c:\\dir\\a?c", "C:\\DIR\\A?C.*"},
        {"C:\\DIR\\*.TXT", "C:\\DIR\\*.TXT"},
        {"C:\\*\\X", "C:\\*\\X"},             // a wildcard in a directory is left alone
        {"foo.mmm", "C:\\WORK\\FOO.MMM"},
        {"sub\\..\\foo", "C:\\WORK\\FOO"},
        {"..\\..", nullptr},                  // above the root
        {"C:\\X\\..", "C:\\"},
        {"C:\\X\\..\\..", nullptr},
        {"C:\\\\A\\\\\\B", "C:\\A\\B"},        // doubled backslashes collapse
        {"C:\\A\\.\\B\\.", "C:\\A\\B"},
        {"C:\\A\\.HIDDEN", nullptr},           // components that begin with a dot
        {"C:\\A\\...", nullptr},
        {"C:\\A\\..B", nullptr},
        {"C:\\A.B\\C.D", "C:\\A.B\\C.D"},
        {"c:\\foo\\bar.txt", "C:\\FOO\\BAR.TXT"},
        {"C:\\", "C:\\"},
        {"C:", "C:\\WORK"},
        {"C:\\DIR\\", "C:\\DIR\\"},           // a final backslash stays
        {"sub/dir/foo", "C:\\WORK\\SUB\\DIR\\FOO"},  // slashes separate too
        {"d:x", "D:\\Mixed\\Case\\X"},        // the current directory as the system gives it
        {"e:x", "E:\\X"},                     // current directory at the root
        {"", nullptr},
    };
    for (const PathCase& c : cases) {
        std::string out;
        Result rc = Run(c.path, out);
        if (c.expected == nullptr) {
            EXPECT_EQ(rc, 3) << c.path;
            EXPECT_EQ(out, std::string(95, '#')) << c.path;
        } else {
            EXPECT_EQ(rc, 0) << c.path;
            EXPECT_EQ(out, c.expected) << c.path;
        }
    }
}

TEST_F(FullPathText, LengthLimits) {
    std::string out;
    // 80 characters: refused before anything is asked.
    std::string eighty = "C:\\" + std::string(77, 'A');
    EXPECT_EQ(Run(eighty.c_str(), out), 3);
    EXPECT_EQ(out, std::string(95, '#'));
    // 79 characters whose result is as long: 80 bytes with the NUL, too long.
    std::string seventyNine = "C:\\" + std::string(76, 'A');
    EXPECT_EQ(Run(seventyNine.c_str(), out), 3);
    // 79 characters that shrink to 78: accepted.
    std::string shrinking = "C:\\\\" + std::string(75, 'A');
    ASSERT_EQ(shrinking.size(), 79u);
    EXPECT_EQ(Run(shrinking.c_str(), out), 0);
    EXPECT_EQ(out, "C:\\" + std::string(75, 'A'));
    // A relative name that grows past 78 with the current directory.
    fake.dirs[3] = "WORK";
    std::string relative(73, 'B');
    EXPECT_EQ(Run(relative.c_str(), out), 3);  // C:\WORK\ + 73 = 81
    relative.assign(70, 'B');
    EXPECT_EQ(Run(relative.c_str(), out), 0);  // 78 exactly
    EXPECT_EQ(out.size(), 78u);
    // The wildcard extension is added after the length check: the output may reach 80.
    std::string wild = "C:\\" + std::string(74, 'A') + "*";
    EXPECT_EQ(Run(wild.c_str(), out), 0);
    EXPECT_EQ(out, "C:\\" + std::string(74, 'A') + "*.*");
}

TEST_F(FullPathText, DriveAndDirectoryQueries) {
    std::string out;
    // A path with its own drive and root asks nothing.
    EXPECT_EQ(Run("C:\\X", out), 0);
    EXPECT_EQ(fake.dirQueries, 0);
    // A drive-relative path asks for that drive's directory.
    EXPECT_EQ(Run("b:x", out), 0);
    EXPECT_EQ(fake.lastDirDrive, 2);
    // A path without a drive takes the current drive.
    fake.current = 26;
    EXPECT_EQ(Run("\\x", out), 0);
    EXPECT_EQ(out, "Z:\\X");
    // Failing queries are passed through and leave the output alone.
    fake.diskError = 15;
    EXPECT_EQ(Run("\\x", out), 15);
    EXPECT_EQ(out, std::string(95, '#'));
    fake.diskError = 0;
    fake.dirError = 15;
    EXPECT_EQ(Run("q:x", out), 15);
    EXPECT_EQ(out, std::string(95, '#'));
    // A drive character that is no letter is an invalid drive.
    fake.dirError = 0;
    EXPECT_EQ(Run("1:\\x", out), 15);
}

// ---- FullPath and ProgramPath on the platform's drive map -------------------------------------

class PathsOnDrives : public ::testing::Test {
protected:
    void SetUp() override { PlatFilesReset(); }
    void TearDown() override { PlatFilesReset(); }
    test::TempDir root;
};

TEST_F(PathsOnDrives, FullPathUsesTheCurrentDriveAndDirectory) {
    root.MakeDir("work/sub");
    std::string drives = "C=" + root.Path();
    ASSERT_EQ(PlatFilesInit(drives.c_str(), nullptr), 0);
    ASSERT_EQ(DosSelectDisk(3), 0);
    ASSERT_EQ(DosChDir("C:\\WORK\\SUB", 0), 0);
    char out[96];
    ASSERT_EQ(FullPath("..\\foo.mmm", out), 0);
    EXPECT_STREQ(out, "C:\\WORK\\FOO.MMM");
    ASSERT_EQ(FullPath(".", out), 0);
    EXPECT_STREQ(out, "C:\\WORK\\SUB");
    ASSERT_EQ(FullPath("c:x", out), 0);
    EXPECT_STREQ(out, "C:\\WORK\\SUB\\X");
    // A drive without a mapping cannot tell its current directory.
    std::strcpy(out, "keep");
    EXPECT_NE(FullPath("q:x", out), 0);
    EXPECT_STREQ(out, "keep");
}

TEST_F(PathsOnDrives, ProgramPathNamesTheProgramOnItsDrive) {
    root.Write("dist/install", "#!/bin/sh\n");
    root.MakeDir("home");
    std::string program = root / "dist/install";
    PlatSetProgram(program.c_str());
    std::string drives = "C=" + root.Path() + "/home";
    std::string programDir = root / "dist";
    ASSERT_EQ(PlatFilesInit(drives.c_str(), programDir.c_str()), 0);
    char out[96];
    ASSERT_EQ(ProgramPath(out), 0);
    EXPECT_STREQ(out, "A:\\INSTALL");

    // With A: mapped elsewhere, the program is found below the drive that holds it.
    PlatFilesReset();
    drives = "C=" + root.Path() + ":A=" + root.Path() + "/home";
    ASSERT_EQ(PlatFilesInit(drives.c_str(), programDir.c_str()), 0);
    ASSERT_EQ(ProgramPath(out), 0);
    EXPECT_STREQ(out, "C:\\DIST\\INSTALL");
    std::string host;
    ASSERT_EQ(PlatHostPath(out, host, false), 0);
    EXPECT_EQ(host, program);
}

}  // namespace
}  // namespace zk
