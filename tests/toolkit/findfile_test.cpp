// The directory search for one name, on a temporary drive.
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "tests/support/tempdir.h"
#include "toolkit/findfile.h"
#include "toolkit/toolkit.h"

namespace zk {
namespace {

// The tree is built on the host under a temporary directory and searched through DOS paths on
// drive C:.
class FindFirstFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ToolkitReset();
        PlatFilesReset();
        dir.Write("SETTINGS/Z.ENV", "TOG=\r\n");
        dir.MakeDir("SETTINGS/SUB.DIR");
        ASSERT_EQ(PlatFilesInit(test::ConfinedDrives(dir.Path()).c_str(), nullptr), 0);
    }
    void TearDown() override { PlatFilesReset(); }
    test::TempDir dir;
};

// The same call takes a plain name or a pattern, and fills the record with the name found rather
// than the pattern.
TEST_F(FindFirstFileTest, FindsFilesButNeverDirectories) {
    FileFindBuf record{};
    EXPECT_EQ(FindFirstFile("C:\\SETTINGS\\Z.ENV", &record), 0);
    EXPECT_STREQ(record.name, "Z.ENV");
    // Four characters, then the carriage return and line feed.
    EXPECT_EQ(record.size, 6u);
    EXPECT_EQ(FindFirstFile("C:\\SETTINGS\\*.ENV", &record), 0);
    EXPECT_STREQ(record.name, "Z.ENV");
    Result missing = FindFirstFile("C:\\SETTINGS\\NONE.KBD", &record);
    // Either code means that nothing was found. A directory must give the same answer as a missing
    // name, although SUB.DIR exists.
    EXPECT_TRUE(missing == 2 || missing == 18) << missing;
    Result directory = FindFirstFile("C:\\SETTINGS\\SUB.DIR", &record);
    EXPECT_TRUE(directory == 2 || directory == 18) << directory;
}

}  // namespace
}  // namespace zk
