// The listings that the file services keep between uses: kept while a settled directory is
// unchanged, never served once it has changed, and never kept for a directory changed just
// before it was read.
#include "platform/fs_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/tempdir.h"

namespace zk {
namespace {

constexpr long kSettleMs = 40;

class ListingCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        tmp.MakeDir("c");
        tmp.MakeDir("c/sub");
        char* real = realpath((tmp / "c").c_str(), nullptr);
        ASSERT_NE(real, nullptr);
        c = real;
        std::free(real);
        tmp.Write("c/sub/one.txt", "1");
        tmp.Write("c/sub/two.txt", "22");
        tmp.Write("c/sub/long name.text", "333");
        ASSERT_EQ(PlatFilesInit(("C=" + c).c_str(), nullptr), 0);
        fs::SetSettleTime(kSettleMs);
    }
    void TearDown() override { PlatFilesReset(); }

    static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(3 * kSettleMs)); }

    // The names and sizes a search of C:\SUB delivers, as "NAME=size".
    std::vector<std::string> List() {
        std::vector<std::string> out;
        HDir dir = kHdirCreate;
        FileFindBuf found{};
        std::uint16_t count = 1;
        Result rc = DosFindFirst("C:\\SUB\\*.*", &dir, 0x16, &found, sizeof found, &count, 0);
        while (rc == 0 && count == 1) {
            out.push_back(std::string(found.name) + "=" + std::to_string(found.size));
            rc = DosFindNext(dir, &found, sizeof found, &count);
        }
        EXPECT_EQ(rc, kErrNoMoreFiles);
        DosFindClose(dir);
        return out;
    }
    std::string Host(const char* name) {
        std::string host;
        return PlatHostPath(name, host, false) == 0 ? host.substr(c.size()) : "missing";
    }

    test::TempDir tmp;
    std::string c;
};

TEST_F(ListingCacheTest, ASettledUnchangedDirectoryIsReadOnce) {
    Settle();
    std::vector<std::string> first = List();
    std::uint64_t reads = fs::DirectoryReads();
    EXPECT_EQ(List(), first);
    EXPECT_EQ(Host("C:\\SUB\\LONGNA~1.TEX"), "/sub/long name.text");
    EXPECT_EQ(Host("C:\\SUB\\two.txt"), "/sub/two.txt");
    EXPECT_EQ(fs::DirectoryReads(), reads) << "no directory was read again";
    // A file's own change is no change of the listing; its record is still current.
    tmp.Write("c/sub/one.txt", "1111");
    EXPECT_EQ(List(), (std::vector<std::string>{".=0", "..=0", "LONGNA~1.TEX=3", "ONE.TXT=4",
                                                "TWO.TXT=2"}));
    EXPECT_EQ(fs::DirectoryReads(), reads);
}

TEST_F(ListingCacheTest, EveryChangeOfTheDirectoryIsSeenAtOnce) {
    struct Change {
        const char* what;
        std::function<void(test::TempDir&)> make;
        std::vector<std::string> listed;
    };
    const std::vector<Change> changes = {
        {"a new file", [](test::TempDir& t) { t.Write("c/sub/new.txt", "4444"); },
         {".=0", "..=0", "LONGNA~1.TEX=3", "NEW.TXT=4", "ONE.TXT=1", "TWO.TXT=2"}},
        {"a removed file", [](test::TempDir& t) { unlink((t / "c/sub/two.txt").c_str()); },
         {".=0", "..=0", "LONGNA~1.TEX=3", "ONE.TXT=1"}},
        {"a rename to a name of the same length",
         [](test::TempDir& t) { rename((t / "c/sub/two.txt").c_str(), (t / "c/sub/six.txt").c_str()); },
         {".=0", "..=0", "LONGNA~1.TEX=3", "ONE.TXT=1", "SIX.TXT=2"}},
        {"a new subdirectory", [](test::TempDir& t) { t.MakeDir("c/sub/inner"); },
         {".=0", "..=0", "INNER=0", "LONGNA~1.TEX=3", "ONE.TXT=1", "TWO.TXT=2"}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        PlatFilesReset();
        std::filesystem::remove_all(c + "/sub");
        std::filesystem::create_directory(c + "/sub");
        tmp.Write("c/sub/one.txt", "1");
        tmp.Write("c/sub/two.txt", "22");
        tmp.Write("c/sub/long name.text", "333");
        ASSERT_EQ(PlatFilesInit(("C=" + c).c_str(), nullptr), 0);
        fs::SetSettleTime(kSettleMs);
        Settle();
        ASSERT_EQ(List().size(), 5u);
        std::uint64_t reads = fs::DirectoryReads();
        List();
        ASSERT_EQ(fs::DirectoryReads(), reads) << "the listing is kept before the change";
        // The change follows the read at once, within the same tick of the clock if it can.
        change.make(tmp);
        EXPECT_EQ(List(), change.listed);
        EXPECT_GT(fs::DirectoryReads(), reads);
    }
}

TEST_F(ListingCacheTest, ADirectoryChangedJustBeforeItsReadIsReadAgain) {
    fs::SetSettleTime(60 * 60 * 1000);  // nothing here settles
    List();
    std::uint64_t reads = fs::DirectoryReads();
    List();
    EXPECT_GT(fs::DirectoryReads(), reads);
    // Lookups too: a name created since the last read is found.
    EXPECT_EQ(Host("C:\\SUB\\THREE.TXT"), "missing");
    tmp.Write("c/sub/three.txt", "");
    EXPECT_EQ(Host("C:\\SUB\\THREE.TXT"), "/sub/three.txt");
}

TEST_F(ListingCacheTest, AliasesStayWhenTheListingIsReadAgain) {
    Settle();
    EXPECT_EQ(Host("C:\\SUB\\LONGNA~1.TEX"), "/sub/long name.text");
    // A name that sorts before the old one arrives: the old alias keeps its file.
    tmp.Write("c/sub/long nam0.text", "");
    EXPECT_EQ(Host("C:\\SUB\\LONGNA~1.TEX"), "/sub/long name.text");
    EXPECT_EQ(Host("C:\\SUB\\LONGNA~2.TEX"), "/sub/long nam0.text");
}

}  // namespace
}  // namespace zk
