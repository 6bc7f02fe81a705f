// The listings that the file services keep between uses. Without a watch: kept while a
// settled directory is unchanged, never served once it has changed, and never kept for a
// directory changed just before it was read. With the run's watch: every change, made by the
// run or by another process, is in the listing at once without a read, with the 8.3 names a
// read would give; a change the watch lost is still seen.
#include "platform/fs_cache.h"

#include <fcntl.h>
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
#include "platform/replace.h"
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
        Start();
    }
    void TearDown() override { PlatFilesReset(); }

    // A new run of the file services on C:, with or without the watch.
    virtual bool Watched() const { return false; }
    void Start() {
        ASSERT_EQ(PlatFilesInit(("C=" + c).c_str(), nullptr), 0);
        fs::SetSettleTime(kSettleMs);
        fs::SetDirectoryWatch(Watched());
    }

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
        Start();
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

TEST_F(ListingCacheTest, WithoutTheWatchNoListingIsFollowed) {
    List();
    EXPECT_FALSE(fs::DirectoryFollowed(c + "/sub"));
}

// The same directory with the run's watch on it.
class WatchedListingTest : public ListingCacheTest {
protected:
    bool Watched() const override { return true; }
    void SetUp() override {
        ListingCacheTest::SetUp();
        // Nothing here settles: without the watch every use would read the directory.
        fs::SetSettleTime(60 * 60 * 1000);
        // A directory is watched from its second read on.
        List();
        EXPECT_FALSE(fs::DirectoryFollowed(c + "/sub")) << "a directory read once is not watched";
        List();
        if (!fs::DirectoryFollowed(c + "/sub")) {
            GTEST_SKIP() << "the host cannot watch " << c << " (not a local file system)";
        }
    }
    static void Shell(const std::string& command) {
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::string Sub(const char* name) const { return "'" + c + "/sub/" + name + "'"; }
};

TEST_F(WatchedListingTest, NamesTheRunMakesAreFoundWithoutARead) {
    struct Step {
        const char* what;
        std::function<Result()> make;
        std::vector<std::string> listed;
        const char* looked;  // a DOS name now present, and its host name
        const char* host;
    };
    const char* data = "4444";
    const std::vector<Step> steps = {
        {"a file replaced into being", [&] { return DosReplaceFile("C:\\SUB\\NEW.TXT", data, 4); },
         {".=0", "..=0", "LONGNA~1.TEX=3", "NEW.TXT=4", "ONE.TXT=1", "TWO.TXT=2"},
         "C:\\SUB\\NEW.TXT", "/sub/NEW.TXT"},
        {"a long name replaced into being",
         [&] { return DosReplaceFile("C:\\SUB\\long name.tex", data, 2); },
         {".=0", "..=0", "LONGNA~1.TEX=3", "LONGNA~2.TEX=2", "NEW.TXT=4", "ONE.TXT=1", "TWO.TXT=2"},
         "C:\\SUB\\LONGNA~2.TEX", "/sub/long name.tex"},
        {"a directory made", [] { return DosMkDir("C:\\SUB\\INNER", 0); },
         {".=0", "..=0", "INNER=0", "LONGNA~1.TEX=3", "LONGNA~2.TEX=2", "NEW.TXT=4", "ONE.TXT=1",
          "TWO.TXT=2"},
         "C:\\SUB\\INNER", "/sub/INNER"},
        {"a file moved", [] { return DosMove("C:\\SUB\\TWO.TXT", "C:\\SUB\\SIX.TXT", 0); },
         {".=0", "..=0", "INNER=0", "LONGNA~1.TEX=3", "LONGNA~2.TEX=2", "NEW.TXT=4", "ONE.TXT=1",
          "SIX.TXT=2"},
         "C:\\SUB\\SIX.TXT", "/sub/SIX.TXT"},
        {"a file deleted", [] { return DosDelete("C:\\SUB\\LONGNA~1.TEX", 0); },
         {".=0", "..=0", "INNER=0", "LONGNA~2.TEX=2", "NEW.TXT=4", "ONE.TXT=1", "SIX.TXT=2"},
         "C:\\SUB\\LONGNA~2.TEX", "/sub/long name.tex"},
        {"a file replaced again", [&] { return DosReplaceFile("C:\\SUB\\ONE.TXT", data, 3); },
         {".=0", "..=0", "INNER=0", "LONGNA~2.TEX=2", "NEW.TXT=4", "ONE.TXT=3", "SIX.TXT=2"},
         "C:\\SUB\\one.txt", "/sub/one.txt"},
        {"a directory removed", [] { return DosRmDir("C:\\SUB\\INNER", 0); },
         {".=0", "..=0", "LONGNA~2.TEX=2", "NEW.TXT=4", "ONE.TXT=3", "SIX.TXT=2"},
         "C:\\SUB\\SIX.TXT", "/sub/SIX.TXT"},
    };
    std::uint64_t reads = fs::DirectoryReads();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(step.make(), 0);
        EXPECT_EQ(List(), step.listed);
        EXPECT_EQ(Host(step.looked), step.host);
    }
    EXPECT_EQ(Host("C:\\SUB\\TWO.TXT"), "missing");
    EXPECT_EQ(Host("C:\\SUB\\LONGNA~1.TEX"), "missing") << "a deleted alias names nothing";
    EXPECT_EQ(fs::DirectoryReads(), reads) << "no directory was read again";
    EXPECT_TRUE(fs::DirectoryFollowed(c + "/sub"));
}

// Each step runs once on a followed listing and once in a run without the watch, where every
// use reads the directory; the names listed must be the same after every step.
TEST_F(WatchedListingTest, NamesFollowedAreThoseAReadGives) {
    struct Step {
        const char* what;
        std::string command;  // run by a shell: another process
    };
    const std::vector<Step> steps = {
        {"two long names at once, the later one first",
         "touch " + Sub("long name b.text") + " && touch " + Sub("long name a.text")},
        {"case variants of a plain name", "touch " + Sub("Case.txt") + " " + Sub("CASE.TXT")},
        {"an alias holder gone and a new long name", "rm " + Sub("long name.text") + " && touch " +
                                                         Sub("long name c.text")},
        {"a name that is an alias's 8.3 name", "touch " + Sub("LONGNA~1.TEX")},
        {"the upper-case plain name gone, its variant stays", "rm " + Sub("CASE.TXT")},
        {"a rename onto a long name", "mv " + Sub("one.txt") + " " + Sub("one more name.txt")},
        {"a name made and gone between two uses", "touch " + Sub("brief.txt") + " && rm " + Sub("brief.txt")},
        {"a directory with a long name", "mkdir " + Sub("a directory")},
    };
    // Lookups by 8.3 name, by host name in another case, by the host name itself.
    const char* looked[] = {"C:\\SUB\\LONG NAME B.TEXT", "C:\\SUB\\long name a.text",
                            "C:\\SUB\\CASE.TXT",         "C:\\SUB\\case.txt",
                            "C:\\SUB\\LONGNA~1.TEX",     "C:\\SUB\\LONGNA~4.TEX",
                            "C:\\SUB\\One More Name.TXT", "C:\\SUB\\A DIRECTORY"};
    auto listAndLook = [&] {
        std::vector<std::string> seen = List();
        for (const char* name : looked) seen.push_back(std::string(name) + "->" + Host(name));
        return seen;
    };
    std::vector<std::vector<std::string>> followed;
    std::uint64_t reads = fs::DirectoryReads();
    for (const Step& step : steps) {
        Shell(step.command);
        followed.push_back(listAndLook());
    }
    EXPECT_EQ(fs::DirectoryReads(), reads) << "the watch followed every change";

    // The same history in a run that reads the directory at every use.
    PlatFilesReset();
    std::filesystem::remove_all(c + "/sub");
    std::filesystem::create_directory(c + "/sub");
    tmp.Write("c/sub/one.txt", "1");
    tmp.Write("c/sub/two.txt", "22");
    tmp.Write("c/sub/long name.text", "333");
    ASSERT_EQ(PlatFilesInit(("C=" + c).c_str(), nullptr), 0);
    fs::SetDirectoryWatch(false);
    fs::SetSettleTime(60 * 60 * 1000);
    List();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].what);
        reads = fs::DirectoryReads();
        Shell(steps[i].command);
        EXPECT_EQ(listAndLook(), followed[i]);
        EXPECT_GT(fs::DirectoryReads(), reads);
    }
    std::vector<std::string> first(followed[0].begin(), followed[0].begin() + 7);
    EXPECT_EQ(first, (std::vector<std::string>{".=0", "..=0", "LONGNA~1.TEX=3", "LONGNA~2.TEX=0",
                                               "LONGNA~3.TEX=0", "ONE.TXT=1", "TWO.TXT=2"}))
        << "new long names are aliased in byte order, whatever the order they came in";
    EXPECT_EQ(followed[0][7], "C:\\SUB\\LONG NAME B.TEXT->/sub/long name b.text");
    EXPECT_EQ(followed.back().back(), "C:\\SUB\\A DIRECTORY->/sub/a directory");
}

TEST_F(WatchedListingTest, AnotherProcessesChangeIsSeenAtOnce) {
    struct Change {
        const char* what;
        std::string command;
        std::vector<std::string> listed;
    };
    const std::vector<Change> changes = {
        {"a new file", "printf 4444 > " + Sub("new.txt"),
         {".=0", "..=0", "LONGNA~1.TEX=3", "NEW.TXT=4", "ONE.TXT=1", "TWO.TXT=2"}},
        {"a removed file", "rm " + Sub("two.txt"), {".=0", "..=0", "LONGNA~1.TEX=3", "NEW.TXT=4", "ONE.TXT=1"}},
        {"a rename to a name of the same length", "mv " + Sub("one.txt") + " " + Sub("six.txt"),
         {".=0", "..=0", "LONGNA~1.TEX=3", "NEW.TXT=4", "SIX.TXT=1"}},
        {"a new subdirectory", "mkdir " + Sub("inner"),
         {".=0", "..=0", "INNER=0", "LONGNA~1.TEX=3", "NEW.TXT=4", "SIX.TXT=1"}},
        {"a file moved out to another directory", "mv " + Sub("six.txt") + " '" + c + "/six.txt'",
         {".=0", "..=0", "INNER=0", "LONGNA~1.TEX=3", "NEW.TXT=4"}},
        {"a file moved in from another directory", "mv '" + c + "/six.txt' " + Sub("inner/../back.txt"),
         {".=0", "..=0", "BACK.TXT=1", "INNER=0", "LONGNA~1.TEX=3", "NEW.TXT=4"}},
    };
    std::uint64_t reads = fs::DirectoryReads();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // The change follows the last use at once, within the same tick of the clock if it can.
        Shell(change.command);
        EXPECT_EQ(List(), change.listed);
    }
    EXPECT_EQ(Host("C:\\SUB\\BACK.TXT"), "/sub/back.txt");
    EXPECT_EQ(Host("C:\\SUB\\SIX.TXT"), "missing");
    EXPECT_EQ(fs::DirectoryReads(), reads);
}

// A directory of thousands of names answers lookups from its index: by alias, by host name in
// another case, by exact host name, for a name that is not there and for two case variants,
// before and after other processes' changes. The answers must be those of a run that reads
// the directory at every use (and goes through every entry), and of a run that keeps the
// settled listing without the watch.
TEST_F(WatchedListingTest, ALargeDirectoryAnswersLookupsAsEveryEntryWould) {
    constexpr int kNames = 6000;
    auto make = [&] {
        std::filesystem::remove_all(c + "/big");
        std::filesystem::create_directory(c + "/big");
        for (int i = 0; i < kNames; ++i) {
            std::string name = i % 3 == 0 ? "p" + std::to_string(i) + ".txt"
                                          : "long name " + std::to_string(i) + ".text";
            int fd = open((c + "/big/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            close(fd);
        }
        tmp.Write("c/big/Case.dat", "");
        tmp.Write("c/big/CASE.DAT", "");
        tmp.Write("c/big/café.txt", "");
    };
    auto big = [&](const std::string& name) { return c + "/big/" + name; };
    const std::vector<std::function<void()>> steps = {
        [] {},
        [&] {
            tmp.Write("c/big/long name zz.text", "");
            tmp.Write("c/big/long name 0001.text", "");
            ASSERT_EQ(unlink(big("long name 1.text").c_str()), 0);
            ASSERT_EQ(unlink(big("CASE.DAT").c_str()), 0);
        },
        [&] {
            ASSERT_EQ(rename(big("long name 2.text").c_str(), big("LONGNA~1.TEX").c_str()), 0);
            ASSERT_EQ(rename(big("p3.txt").c_str(), big("P3.TXT").c_str()), 0);
            tmp.Write("c/big/CASE.DAT", "");
            tmp.Write("c/big/p6.TXT", "");
        },
    };
    const char* looked[] = {"LONGNA~1.TEX", "LONGNA~2.TEX", "LONGNA~9.TEX", "LONGN~10.TEX",
                            "LONG~100.TEX", "long name 17.TEXT", "LONG NAME 4000.TEXT",
                            "long name zz.text", "LONGNA~1.TEX", "P3.TXT", "p3.txt", "P6.TXT",
                            "p6.TXT", "P5997.TXT", "CASE.DAT", "case.dat", "Case.dat", "CASE~1.DAT",
                            "CAF\x90.TXT", "NOPE.TXT", "long name 1.text", "LONGNA~4000.TEX"};
    auto lookUp = [&] {
        std::vector<std::string> seen;
        for (const char* name : looked) {
            std::string dos = std::string("C:\\BIG\\") + name;
            seen.push_back(dos + "->" + Host(dos.c_str()));
        }
        return seen;
    };
    auto history = [&] {
        std::vector<std::vector<std::string>> answers;
        for (const auto& step : steps) {
            step();
            answers.push_back(lookUp());
        }
        return answers;
    };

    make();
    List();
    Host("C:\\BIG");
    std::uint64_t reads = fs::DirectoryReads();
    std::vector<std::vector<std::string>> followed = history();
    // Read at its first use, and once more at the next, from which on it is watched.
    EXPECT_EQ(fs::DirectoryReads(), reads + 2) << "the large directory was read twice";
    EXPECT_TRUE(fs::DirectoryFollowed(c + "/big"));

    for (long settle : {60L * 60 * 1000, kSettleMs}) {
        SCOPED_TRACE(settle == kSettleMs ? "settled listings kept" : "read at every use");
        PlatFilesReset();
        make();
        ASSERT_EQ(PlatFilesInit(("C=" + c).c_str(), nullptr), 0);
        fs::SetDirectoryWatch(false);
        fs::SetSettleTime(settle);
        std::vector<std::vector<std::string>> answers;
        for (const auto& step : steps) {
            step();
            if (settle == kSettleMs) Settle();
            answers.push_back(lookUp());
        }
        EXPECT_EQ(answers, followed);
    }
    // Spot checks of what the runs agree on.
    EXPECT_EQ(followed[0][0], "C:\\BIG\\LONGNA~1.TEX->/big/long name 1.text");
    EXPECT_EQ(followed[0][5], "C:\\BIG\\long name 17.TEXT->/big/long name 17.text");
    EXPECT_EQ(followed[0][15], "C:\\BIG\\case.dat->/big/CASE.DAT");
    EXPECT_EQ(followed[0][16], "C:\\BIG\\Case.dat->/big/CASE.DAT") << "8.3 names come first";
    EXPECT_EQ(followed[0][19], "C:\\BIG\\NOPE.TXT->missing");
    EXPECT_EQ(followed[1][0], "C:\\BIG\\LONGNA~1.TEX->missing") << "a gone alias names nothing";
    EXPECT_EQ(followed[1][15], "C:\\BIG\\case.dat->/big/Case.dat") << "the one variant left";
    EXPECT_EQ(followed[2][0], "C:\\BIG\\LONGNA~1.TEX->/big/LONGNA~1.TEX");
    EXPECT_EQ(followed[2][12], "C:\\BIG\\p6.TXT->/big/p6.txt") << "the older variant holds P6.TXT";
}

TEST_F(WatchedListingTest, ADirectoryMadeAnewIsReadAnew) {
    Shell("rm -r '" + c + "/sub' && mkdir '" + c + "/sub' && printf 55555 > " + Sub("five.txt"));
    std::uint64_t reads = fs::DirectoryReads();
    EXPECT_EQ(List(), (std::vector<std::string>{".=0", "..=0", "FIVE.TXT=5"}));
    EXPECT_GT(fs::DirectoryReads(), reads);
    // Read again (nothing here settles), it is watched in its turn, as any directory is.
    EXPECT_EQ(List(), (std::vector<std::string>{".=0", "..=0", "FIVE.TXT=5"}));
    EXPECT_TRUE(fs::DirectoryFollowed(c + "/sub")) << "the new directory is watched in its turn";
    Shell("touch " + Sub("six.txt"));
    EXPECT_EQ(List(), (std::vector<std::string>{".=0", "..=0", "FIVE.TXT=5", "SIX.TXT=0"}));
}

TEST_F(WatchedListingTest, ARunThatStopsFollowingReadsAgainAndMayFollowAgain) {
    PlatFilesFollowChanges(false);
    EXPECT_FALSE(fs::DirectoryFollowed(c + "/sub"));
    std::uint64_t reads = fs::DirectoryReads();
    tmp.Write("c/sub/new.txt", "4444");
    EXPECT_EQ(List(), (std::vector<std::string>{".=0", "..=0", "LONGNA~1.TEX=3", "NEW.TXT=4",
                                                "ONE.TXT=1", "TWO.TXT=2"}));
    EXPECT_GT(fs::DirectoryReads(), reads);
    reads = fs::DirectoryReads();
    List();
    EXPECT_GT(fs::DirectoryReads(), reads) << "nothing settles here: every use reads";
    EXPECT_FALSE(fs::DirectoryFollowed(c + "/sub"));
    // Turned on again, a directory read before is watched from its next read.
    PlatFilesFollowChanges(true);
    List();
    EXPECT_TRUE(fs::DirectoryFollowed(c + "/sub"));
    reads = fs::DirectoryReads();
    tmp.Write("c/sub/six.txt", "666666");
    EXPECT_EQ(List(), (std::vector<std::string>{".=0", "..=0", "LONGNA~1.TEX=3", "NEW.TXT=4",
                                                "ONE.TXT=1", "SIX.TXT=6", "TWO.TXT=2"}));
    EXPECT_EQ(fs::DirectoryReads(), reads);
}

TEST_F(WatchedListingTest, AChangeTheWatchLostIsStillSeen) {
    // More events than the host queues: it drops the rest and says so; the name made after
    // that is reported by nothing but a read.
    long most = std::stol(test::ReadHostFile("/proc/sys/fs/inotify/max_queued_events"));
    if (most > 100000) GTEST_SKIP() << "the host queues " << most << " events";
    std::string churn = c + "/sub/churn";
    for (long i = 0; i <= most / 2; ++i) {
        int fd = open(churn.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
        ASSERT_EQ(unlink(churn.c_str()), 0);
    }
    tmp.Write("c/sub/lost.txt", "7777777");
    std::uint64_t reads = fs::DirectoryReads();
    EXPECT_EQ(List(), (std::vector<std::string>{".=0", "..=0", "LONGNA~1.TEX=3", "LOST.TXT=7",
                                                "ONE.TXT=1", "TWO.TXT=2"}));
    EXPECT_GT(fs::DirectoryReads(), reads);
    EXPECT_TRUE(fs::DirectoryFollowed(c + "/sub")) << "followed again after the read";
}

}  // namespace
}  // namespace zk
