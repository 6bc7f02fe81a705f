// Replacing a file all or nothing: new and old targets, names, modes, links, a planted file,
// short writes, read-only targets and directories, several files at once, the stream form
// and the same-file check.
#include "platform/replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"

namespace zk {
namespace {

// stat follows symbolic links, so a link reports the mode of the file it names. The mask drops the
// file-type bits, which lets callers compare the result with a plain octal such as 0644.
mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Runs body with the file-size limit set to limit bytes (a full disk for the writes in it).
template <typename Body>
void WithFileSizeLimit(rlim_t limit, Body body) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A write that starts at the limit raises SIGXFSZ, whose default action ends the process. With
    // the signal ignored the write returns an error instead, and one that only crosses the limit
    // is cut short, much as on a disk that fills up.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit goes down. The hard limit stays as it was, so a process without
    // privileges can raise the soft one again afterwards.
    small.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    body();
    // The limit holds for the whole process, so it is lifted as soon as body returns, and before
    // the signal's old action comes back.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
}

// The tests act through DOS names on drives C: and D: and check the outcome through host calls on
// the same directory. Both drives name one host directory, which the same-file test depends on.
// Host, Write, Read and Names take paths relative to that directory, with forward slashes and the
// host's own letter case.
class ReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The host directory is lower case while most tests ask for C:\Z, so they also depend on
        // the lookup ignoring case.
        tmp.MakeDir("c/z");
        c = test::RealHostPath(tmp / "c");
        std::string list = "C=" + c + ":D=" + c;
        ASSERT_EQ(PlatFilesInit(list.c_str(), nullptr), 0);
        ASSERT_EQ(DosSelectDisk(3), 0);
    }
    void TearDown() override { PlatFilesReset(); }

    std::string Host(const std::string& name) const { return c + "/" + name; }
    void Write(const std::string& name, const std::string& content) { tmp.Write("c/" + name, content); }
    std::string Read(const std::string& name) { return tmp.Read("c/" + name); }

    // Comparing the whole set with an exact list is how the tests notice a temporary file left
    // behind, whatever its name.
    std::set<std::string> Names(const std::string& directory) const { return tmp.Names("c/" + directory); }

    // Writes text on a replace handle, all of it.
    static void Put(HFile handle, const std::string& text) {
        // The count is 16 bits wide, so text must stay below 65536 bytes: a text of exactly that
        // size would be cast to 0 and fail the second check. A failed ASSERT here leaves only Put,
        // and the calling test goes on.
        std::uint16_t written = 0;
        ASSERT_EQ(DosWrite(handle, text.data(), static_cast<std::uint16_t>(text.size()), &written), 0);
        ASSERT_EQ(written, text.size());
    }

    test::TempDir tmp;
    std::string c;
};

TEST_F(ReplaceTest, CreatesAndReplacesLeavingNothingBehind) {
    // A fixed mask makes the mode of a new file predictable whatever shell starts the test: 0666
    // without 022 is 0644.
    mode_t mask = umask(022);
    ASSERT_EQ(DosReplaceFile("C:\\Z\\NEW.DAT", "first", 5), 0);
    EXPECT_EQ(Read("z/NEW.DAT"), "first");
    EXPECT_EQ(ModeOf(Host("z/NEW.DAT")), 0644u);
    // Another spelling of the same name must find the existing file. The single entry checked at
    // the end shows that it did not make a second one in lower case.
    ASSERT_EQ(DosReplaceFile("c:/z/new.dat", "second, longer", 14), 0);
    EXPECT_EQ(Read("z/NEW.DAT"), "second, longer");
    // Zero bytes is valid content: the target ends up empty, not removed, and the call is not
    // refused.
    ASSERT_EQ(DosReplaceFile("C:\\Z\\NEW.DAT", "", 0), 0);
    EXPECT_EQ(Read("z/NEW.DAT"), "");
    umask(mask);
    EXPECT_EQ(Names("z"), std::set<std::string>{"NEW.DAT"});
}

TEST_F(ReplaceTest, KeepsHostNameAndPermissionBits) {
    // The host names differ from the requested Z.ENV only in case, and the last one equals it. No
    // mode here is 0644, the usual result for a new file, so permission bits that were not carried
    // over would show.
    struct Case {
        const char* host;
        mode_t mode;
    } cases[] = {{"z.env", 0600}, {"Z.Env", 0640}, {"z.env", 0755}, {"Z.ENV", 0604}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.host);
        // A file left from the round before would differ only in case and could be the one that
        // Z.ENV finds. The Write that follows is relied on to make the directory again.
        std::filesystem::remove_all(Host("z"));
        Write(std::string("z/") + each.host, "old");
        // chmod ignores the umask, so the old file has exactly the listed bits before the replace.
        ASSERT_EQ(chmod(Host(std::string("z/") + each.host).c_str(), each.mode), 0);
        ASSERT_EQ(DosReplaceFile("C:\\Z\\Z.ENV", "new", 3), 0);
        EXPECT_EQ(Names("z"), std::set<std::string>{each.host});
        EXPECT_EQ(Read(std::string("z/") + each.host), "new");
        EXPECT_EQ(ModeOf(Host(std::string("z/") + each.host)), each.mode);
    }
}

TEST_F(ReplaceTest, ALinkStaysAndItsTargetIsReplaced) {
    // In the dangling case the link names a file that does not exist yet, and the replace has to
    // create it where the link points, not put a file in the link's place.
    struct Case {
        const char* name;
        std::string linkText;  // what the link holds
        std::string real;      // the file it names, below C:
        bool realExists;
    } cases[] = {
        {"relative", "../real/z.env", "real/z.env", true},
        {"absolute", Host("real/z.env"), "real/z.env", true},
        {"through a second link", "hop", "real/z.env", true},
        {"dangling", "../real/later.env", "real/later.env", false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        std::filesystem::remove_all(Host("z"));
        std::filesystem::remove_all(Host("real"));
        tmp.MakeDir("c/z");
        tmp.MakeDir("c/real");
        if (each.realExists) Write(each.real, "old");
        // This makes a chain, Z.ENV to hop to ../real/z.env. Relative link text is resolved from
        // the directory that holds the link, here z.
        if (each.linkText == "hop") {
            ASSERT_EQ(symlink("../real/z.env", Host("z/hop").c_str()), 0);
        }
        ASSERT_EQ(symlink(each.linkText.c_str(), Host("z/Z.ENV").c_str()), 0);
        ASSERT_EQ(DosReplaceFile("C:\\Z\\Z.ENV", "new", 3), 0);
        // lstat describes the link itself. stat would follow it and could not tell a kept link
        // from a regular file put in its place.
        struct stat link {};
        ASSERT_EQ(lstat(Host("z/Z.ENV").c_str(), &link), 0);
        EXPECT_TRUE(S_ISLNK(link.st_mode));
        EXPECT_EQ(Read(each.real), "new");
        EXPECT_EQ(Read("z/Z.ENV"), "new");
        // One entry means that the new content took the real file's name and that no temporary
        // file stayed beside it.
        EXPECT_EQ(Names("real").size(), 1u);
    }
}

TEST_F(ReplaceTest, APlantedTemporaryNameIsLeftAlone) {
    Write("z/Z.ENV", "old");
    Write("outside", "precious");
    // The link sits on a name that a replace might pick for its temporary file. Opening that name
    // for writing would follow the link and overwrite the file outside, so the content of outside
    // is checked below.
    ASSERT_EQ(symlink(Host("outside").c_str(), Host("z/Z$ENV.TMP").c_str()), 0);
    // The same goes for a name that might serve as a backup: it belongs to the user and must be
    // neither overwritten nor cleaned up.
    Write("z/Z$ENV.OLD", "user's");
    ASSERT_EQ(DosReplaceFile("C:\\Z\\Z.ENV", "new", 3), 0);
    EXPECT_EQ(Read("z/Z.ENV"), "new");
    EXPECT_EQ(Read("outside"), "precious");
    EXPECT_EQ(Read("z/Z$ENV.OLD"), "user's");
    struct stat link {};
    ASSERT_EQ(lstat(Host("z/Z$ENV.TMP").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(Names("z"), (std::set<std::string>{"Z$ENV.OLD", "Z$ENV.TMP", "Z.ENV"}));
}

TEST_F(ReplaceTest, AHardLinkOfTheOldFileKeepsTheOldText) {
    // The name gets a new file; another name of the old file is not the name replaced.
    Write("z/Z.ENV", "old");
    // Both names share one inode at this point, so a rewrite in place would change the text under
    // both. OTHER.ENV still reading "old" shows that Z.ENV was given a new inode.
    ASSERT_EQ(link(Host("z/Z.ENV").c_str(), Host("z/OTHER.ENV").c_str()), 0);
    ASSERT_EQ(DosReplaceFile("C:\\Z\\Z.ENV", "new", 3), 0);
    EXPECT_EQ(Read("z/Z.ENV"), "new");
    EXPECT_EQ(Read("z/OTHER.ENV"), "old");
}

TEST_F(ReplaceTest, LeftoversThatNoProcessHoldsAreRemoved) {
    // What replaces killed before their end left, and what must stay: a file its writer
    // holds (locked as a replace locks its own), a link, a directory and other names.
    Write("z/Z.ENV", "old");
    Write("outside", "precious");
    // A leftover's name is the 8-character prefix .zk-new- and 6 more characters, 14 in all. The
    // name ending in longer1 has 15 and the one without the dot lacks the prefix, so those two
    // must stay.
    Write("z/.zk-new-ABC123", "left by a kill");
    Write("z/.zk-new-held01", "being written");
    Write("z/.zk-new-longer1", "another name");
    Write("z/zk-new-ABC123", "another name");
    ASSERT_EQ(symlink(Host("outside").c_str(), Host("z/.zk-new-link01").c_str()), 0);
    tmp.MakeDir("c/z/.zk-new-dir001");
    // flock works on a read-only descriptor and belongs to the open file description, not to the
    // process. The test can therefore stand in for another writer from inside the same process.
    int held = open(Host("z/.zk-new-held01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    // A replace holds its own new file while it writes.
    HFile handle = 0;
    // The leftovers are cleared by Begin, not by Commit: the names are read while the replace is
    // still open, and ABC123 is already gone.
    ASSERT_EQ(DosReplaceBegin("C:\\Z\\Z.ENV", &handle), 0);
    std::set<std::string> names = Names("z");
    EXPECT_EQ(names.count(".zk-new-ABC123"), 0u) << "the leftover went";
    std::string own;
    // The name of the replace's own file is not known beforehand. It is found as the one entry of
    // the right shape and length that the test did not plant.
    for (const std::string& name : names) {
        if (name.rfind(".zk-new-", 0) == 0 && name.size() == 14 && name != ".zk-new-held01" &&
            name != ".zk-new-link01" && name != ".zk-new-dir001") {
            own = name;
        }
    }
    ASSERT_FALSE(own.empty());
    // A second open gives a separate file description, so the lock attempt conflicts with the
    // replace's own lock even within one process.
    int probe = open(Host("z/" + own).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0) << "the new file is not held";
    EXPECT_EQ(errno, EWOULDBLOCK);
    close(probe);
    Put(handle, "new");
    ASSERT_EQ(DosReplaceCommit(handle), 0);
    // The lock is kept until after the commit, so held01 counts as in use for the whole replace.
    close(held);
    EXPECT_EQ(Read("z/Z.ENV"), "new");
    EXPECT_EQ(Read("outside"), "precious");
    EXPECT_EQ(Names("z"), (std::set<std::string>{".zk-new-dir001", ".zk-new-held01", ".zk-new-link01",
                                                 ".zk-new-longer1", "Z.ENV", "zk-new-ABC123"}));
}

TEST_F(ReplaceTest, AbandonAndShortWritesLeaveTheTargetAsItWas) {
    Write("z/Z.ENV", "old");
    HFile handle = 0;
    ASSERT_EQ(DosReplaceBegin("C:\\Z\\Z.ENV", &handle), 0);
    Put(handle, "half");
    // Only Commit or Abandon end a replace: DosClose refuses the handle and leaves it open.
    EXPECT_EQ(DosClose(handle), kErrInvalidHandle);
    // This write succeeding is the proof that the refused DosClose left the handle usable.
    Put(handle, "ful");
    DosReplaceAbandon(handle);
    EXPECT_EQ(Read("z/Z.ENV"), "old");
    EXPECT_EQ(Names("z"), std::set<std::string>{"Z.ENV"});
    // Abandon uses up the handle, so a late commit is refused and cannot put the dropped text in
    // place.
    EXPECT_EQ(DosReplaceCommit(handle), kErrInvalidHandle);

    // A full disk: the write is short, and the commit refuses.
    ASSERT_EQ(DosReplaceBegin("C:\\Z\\Z.ENV", &handle), 0);
    std::string block(150, 'x');
    std::uint16_t written = 0;
    // The value starts as a failure, so the check below also catches a helper that returned before
    // running the body.
    Result wrote = 1;
    // From offset 0 with a limit of 100, a write of 150 bytes stores the first 100. The call still
    // returns 0, and only the count in written shows the loss, so the replace itself has to
    // remember it until the commit.
    WithFileSizeLimit(100, [&] { wrote = DosWrite(handle, block.data(), 150, &written); });
    EXPECT_EQ(wrote, 0);
    EXPECT_EQ(written, 100);
    Put(handle, "more");  // later whole writes do not make up for the short one
    EXPECT_EQ(DosReplaceCommit(handle), kErrWriteFault);
    EXPECT_EQ(Read("z/Z.ENV"), "old");
    EXPECT_EQ(Names("z"), std::set<std::string>{"Z.ENV"});
}

TEST_F(ReplaceTest, TargetsThatCannotBeReplaced) {
    Write("z/RO.DAT", "read-only");
    // The superuser may open a 0444 file for writing, so this refusal cannot be left to the host's
    // open and has to come from a look at the mode bits.
    ASSERT_EQ(chmod(Host("z/RO.DAT").c_str(), 0444), 0);
    tmp.MakeDir("c/z/SUB");
    struct Case {
        const char* target;
        Result expected;
    } cases[] = {
        {"C:\\Z\\RO.DAT", kErrAccessDenied},     // read-only for every caller, root included
        {"C:\\Z\\SUB", kErrAccessDenied},        // a directory
        {"C:\\Z", kErrAccessDenied},
        {"C:\\", kErrAccessDenied},
        {"C:\\NONE\\X.DAT", kErrPathNotFound},   // a missing directory
        {"Q:\\X.DAT", kErrInvalidDrive},
        {"C:\\Z\\A*.DAT", kErrPathNotFound},
        {"", kErrPathNotFound},
    };
    // Each target goes through both the handle form and the one-call form, which must refuse it
    // with the same code.
    for (const Case& each : cases) {
        SCOPED_TRACE(each.target);
        HFile handle = 0;
        EXPECT_EQ(DosReplaceBegin(each.target, &handle), each.expected);
        EXPECT_EQ(DosReplaceFile(each.target, "x", 1), each.expected);
    }
    EXPECT_EQ(Read("z/RO.DAT"), "read-only");
    EXPECT_EQ(Names("z"), (std::set<std::string>{"RO.DAT", "SUB"}));
    EXPECT_EQ(DosReplaceBegin(nullptr, nullptr), kErrInvalidParameter);
}

TEST_F(ReplaceTest, AFileHeldByAnotherOfOurOpensIsNotReplaced) {
    Write("z/Z.ENV", "old");
    HFile reader = 0;
    std::uint16_t action = 0;
    // The replace must respect the sharing mode of a DOS handle open on the target. Once that
    // handle is closed, the same call succeeds, which shows that the open was the only obstacle.
    ASSERT_EQ(DosOpen("C:\\Z\\Z.ENV", &reader, &action, 0, 0, kOpenExistOpen,
                      kAccessReadOnly | kShareDenyWrite, 0), 0);
    EXPECT_EQ(DosReplaceFile("C:\\Z\\Z.ENV", "new", 3), kErrSharingViolation);
    ASSERT_EQ(DosClose(reader), 0);
    EXPECT_EQ(DosReplaceFile("C:\\Z\\Z.ENV", "new", 3), 0);
    EXPECT_EQ(Read("z/Z.ENV"), "new");
}

TEST_F(ReplaceTest, SeveralFilesBegunThenCommittedInTurn) {
    Write("z/ZK2.KBD", "old map");
    HFile map = 0;
    HFile help = 0;
    ASSERT_EQ(DosReplaceBegin("C:\\Z\\ZK2.KBD", &map), 0);
    // The second Begin works in the same directory as the first, so clearing leftovers there must
    // spare the first one's new file, which is still being written.
    ASSERT_EQ(DosReplaceBegin("C:\\Z\\ZK2.HLP", &help), 0);
    EXPECT_NE(map, help);
    Put(map, "new map");
    Put(help, "new help");
    EXPECT_EQ(Read("z/ZK2.KBD"), "old map");
    // Each commit stands alone. Between these two the new map is already in place and the help
    // file does not exist yet, so the pair is not replaced as one unit.
    EXPECT_EQ(DosReplaceCommit(map), 0);
    EXPECT_EQ(DosReplaceCommit(help), 0);
    EXPECT_EQ(Read("z/ZK2.KBD"), "new map");
    EXPECT_EQ(Read("z/ZK2.HLP"), "new help");
    EXPECT_EQ(Names("z"), (std::set<std::string>{"ZK2.HLP", "ZK2.KBD"}));
}

TEST_F(ReplaceTest, ABatchCommitsEachFileWholeAndFlushesAtItsEnd) {
    tmp.MakeDir("c/z/mac");
    Write("z/OLD.DAT", "old");
    PlatReplaceBatchBegin();
    ASSERT_EQ(DosReplaceFile("C:\\Z\\NEW.DAT", "new", 3), 0);
    ASSERT_EQ(DosReplaceFile("C:\\Z\\OLD.DAT", "replaced", 8), 0);
    ASSERT_EQ(DosReplaceFile("C:\\Z\\MAC\\A.MAC", "macro", 5), 0);
    // In place at once, as outside a batch; a failed one leaves its target as it was.
    EXPECT_EQ(Read("z/NEW.DAT"), "new");
    EXPECT_EQ(Read("z/OLD.DAT"), "replaced");
    HFile handle = 0;
    ASSERT_EQ(DosReplaceBegin("C:\\Z\\OLD.DAT", &handle), 0);
    Put(handle, "never");
    DosReplaceAbandon(handle);
    // The end of a batch reports the result of its flushes. The abandoned replace must not count
    // as a failure or leave anything to flush.
    EXPECT_EQ(PlatReplaceBatchEnd(), 0);
    EXPECT_EQ(Read("z/OLD.DAT"), "replaced");
    EXPECT_EQ(Read("z/mac/A.MAC"), "macro");
    EXPECT_EQ(Names("z"), (std::set<std::string>{"NEW.DAT", "OLD.DAT", "mac"}));
    // An empty batch, and an end without a begin, have nothing to flush.
    PlatReplaceBatchBegin();
    EXPECT_EQ(PlatReplaceBatchEnd(), 0);
    EXPECT_EQ(PlatReplaceBatchEnd(), 0);
}

// A batch larger than the descriptors it keeps at once: every file whole and in place, and
// none of the descriptors it kept for the flushes left open once it ends.
TEST_F(ReplaceTest, ABatchOfManyFilesLeavesNoDescriptorOpen) {
    // The descriptors open, but for the run's one watch on the directories it reads again
    // (made when the batch reads its directory a second time, and kept for the run).
    auto openDescriptors = [] {
        std::size_t count = 0;
        // The iterator's own descriptor is counted too, but in both calls, so it cancels out when
        // the counts are compared.
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            // The error_code form does not throw if an entry cannot be read. The path is then
            // empty, matches nothing and is still counted.
            std::error_code error;
            if (std::filesystem::read_symlink(entry.path(), error).string() == "anon_inode:inotify") {
                continue;
            }
            ++count;
        }
        return count;
    };
    std::size_t before = openDescriptors();
    PlatReplaceBatchBegin();
    std::set<std::string> names;
    for (int i = 0; i < 300; ++i) {
        std::string name = "F" + std::to_string(i) + ".DAT";
        std::string content = "content " + std::to_string(i);
        ASSERT_EQ(DosReplaceFile(("C:\\Z\\" + name).c_str(), content.data(),
                                 static_cast<std::uint32_t>(content.size())),
                  0);
        names.insert(name);
    }
    EXPECT_EQ(PlatReplaceBatchEnd(), 0);
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(Names("z"), names);
    // The name check covers all 300 files. The content is sampled at the first, the last and two
    // neighbours in between.
    for (int i : {0, 127, 128, 299}) {
        EXPECT_EQ(Read("z/F" + std::to_string(i) + ".DAT"), "content " + std::to_string(i));
    }
}

TEST_F(ReplaceTest, TheHandleReadsBackAndTakesDates) {
    HFile handle = 0;
    ASSERT_EQ(DosReplaceBegin("C:\\Z\\V.DAT", &handle), 0);
    Put(handle, "verify me");
    std::uint32_t position = 1;
    // After the write the file pointer stands at the end, so a read without this seek would return
    // no bytes.
    ASSERT_EQ(DosChgFilePtr(handle, 0, kSeekBegin, &position), 0);
    char back[16] = {};
    std::uint16_t got = 0;
    ASSERT_EQ(DosRead(handle, back, sizeof back, &got), 0);
    EXPECT_EQ(std::string(back, got), "verify me");
    FileStatus status{};
    ASSERT_EQ(DosQFileInfo(handle, 1, &status, sizeof status), 0);
    EXPECT_EQ(status.size, 9u);
    // The year is counted from 1980 in the bits from 9 up, the month is in bits 5 to 8 and the day
    // in bits 0 to 4: 5120 + 192 + 15 = 5327.
    status.writeDate = static_cast<std::uint16_t>((10 << 9) | (6 << 5) | 15);  // 1990-06-15
    status.writeTime = static_cast<std::uint16_t>(12 << 11);
    ASSERT_EQ(DosSetFileInfo(handle, 1, &status, sizeof status), 0);
    // The date is set before the commit, so it has to survive whatever the commit does to the
    // file.
    ASSERT_EQ(DosReplaceCommit(handle), 0);
    struct stat host {};
    ASSERT_EQ(stat(Host("z/V.DAT").c_str(), &host), 0);
    std::uint16_t date = 0;
    PlatPackTime(host.st_mtime, &date, nullptr);
    EXPECT_EQ(date, status.writeDate);
}

// Runs body in a child that is not the superuser (root writes into any directory), with
// the temporary tree handed to that user; returns the child's exit status.
template <typename Body>
int AsOrdinaryUser(const std::string& tree, Body body) {
    // Giving up root cannot be undone in a process, so it happens in a child. Test failures
    // recorded there would not reach the parent, so body reports through its return value, which
    // becomes the exit status.
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0) {
            // lchown changes a link itself and not the file it names. The root of the tree is done
            // separately because the iterator lists only what lies below it.
            if (lchown(tree.c_str(), 65534, 65534) != 0) _exit(90);
            for (const auto& entry : std::filesystem::recursive_directory_iterator(tree)) {
                if (lchown(entry.path().c_str(), 65534, 65534) != 0) _exit(90);
            }
            // The group goes first: after setuid the process would no longer have the right to
            // change it.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(91);
        }
        // _exit skips destructors and exit handlers copied from the parent, so the child does not
        // run the parent's cleanup.
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // 99 stands for a child that did not exit normally, for example one ended by a signal. 90 and
    // 91 mean that the change of owner or user failed before body ran.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST_F(ReplaceTest, AReadOnlyDirectoryHoldingAWritableFileIsRewrittenInPlace) {
    Write("z/Z.ENV", "old contents, longer than the new");
    Write("z/LOCKED.DAT", "locked");
    ASSERT_EQ(chmod(Host("z/LOCKED.DAT").c_str(), 0444), 0);
    struct stat before {};
    ASSERT_EQ(stat(Host("z/Z.ENV").c_str(), &before), 0);
    // Without write permission on the directory no name can be added or renamed in it, so the
    // usual way through a new file is closed. Z.ENV itself stays writable, which leaves only a
    // rewrite in place.
    ASSERT_EQ(chmod(Host("z").c_str(), 0555), 0);
    int status = AsOrdinaryUser(tmp.Path(), [] {
        // Adding 10 keeps a result code from the replace apart from the 2 and 3 returned below.
        if (Result rc = DosReplaceFile("C:\\Z\\Z.ENV", "new", 3)) return 10 + rc;
        // A new file cannot be made there at all.
        if (DosReplaceFile("C:\\Z\\NEW.DAT", "x", 1) != kErrAccessDenied) return 2;
        if (DosReplaceFile("C:\\Z\\LOCKED.DAT", "x", 1) != kErrAccessDenied) return 3;
        return 0;
    });
    // The directory is made writable again before any check can end the test, so that the
    // temporary tree can be removed.
    chmod(Host("z").c_str(), 0755);
    EXPECT_EQ(status, 0);
    // The new text is shorter than the old, so this also shows that the rewrite cut off the old
    // tail.
    EXPECT_EQ(Read("z/Z.ENV"), "new");
    EXPECT_EQ(Read("z/LOCKED.DAT"), "locked");
    struct stat after {};
    ASSERT_EQ(stat(Host("z/Z.ENV").c_str(), &after), 0);
    // The same inode proves the rewrite in place. A replace through a new file would have changed
    // it.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Names("z"), (std::set<std::string>{"LOCKED.DAT", "Z.ENV"}));
}

TEST_F(ReplaceTest, StreamForm) {
    Write("z/OUT.MAC", "old");
    Result error = 1;
    std::FILE* stream = PlatFReplaceBegin("C:\\Z\\OUT.MAC", &error);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(error, 0);
    std::fputs("compiled", stream);
    // Until the commit, readers of the target still see the old text.
    EXPECT_EQ(Read("z/OUT.MAC"), "old");
    EXPECT_EQ(PlatFReplaceCommit(stream), 0);
    EXPECT_EQ(Read("z/OUT.MAC"), "compiled");

    stream = PlatFReplaceBegin("C:\\Z\\OUT.MAC", &error);
    ASSERT_NE(stream, nullptr);
    std::fputs("dropped", stream);
    PlatFReplaceAbandon(stream);
    EXPECT_EQ(Read("z/OUT.MAC"), "compiled");

    // A write that the disk refuses fails the commit.
    stream = PlatFReplaceBegin("C:\\Z\\OUT.MAC", &error);
    ASSERT_NE(stream, nullptr);
    Result committed = 0;
    // The commit has to run under the limit too. 100 characters normally wait in the stream's
    // buffer, so the disk may first refuse them when the commit flushes, not at fputs.
    WithFileSizeLimit(10, [&] {
        std::fputs(std::string(100, 'x').c_str(), stream);
        committed = PlatFReplaceCommit(stream);
    });
    EXPECT_EQ(committed, kErrWriteFault);
    EXPECT_EQ(Read("z/OUT.MAC"), "compiled");
    EXPECT_EQ(Names("z"), std::set<std::string>{"OUT.MAC"});

    EXPECT_EQ(PlatFReplaceBegin("C:\\NONE\\OUT.MAC", &error), nullptr);
    EXPECT_EQ(error, kErrPathNotFound);
}

TEST_F(ReplaceTest, SameFileComparesTheHostFiles) {
    Write("z/A.MMM", "a");
    Write("z/B.MMM", "b");
    // A.MMM resolves inside z, where the link lies, and ZLINK in the root of C: leads to z itself.
    // The two links test a linked file and a linked directory separately.
    ASSERT_EQ(symlink("A.MMM", Host("z/LINK.MMM").c_str()), 0);
    ASSERT_EQ(symlink("z", Host("ZLINK").c_str()), 0);
    // Equal spelling is neither needed nor enough: different paths to one host file are the same,
    // while a missing file is not the same even as itself.
    struct Case {
        const char* first;
        const char* second;
        bool same;
    } cases[] = {
        {"C:\\Z\\A.MMM", "C:\\Z\\A.MMM", true},
        {"C:\\Z\\A.MMM", "c:/z/a.mmm", true},
        {"C:\\Z\\A.MMM", "C:\\Z\\LINK.MMM", true},    // a link to it
        {"C:\\Z\\A.MMM", "C:\\ZLINK\\A.MMM", true},   // through a linked directory
        {"C:\\Z\\A.MMM", "D:\\Z\\A.MMM", true},       // another drive on the same directory
        {"C:\\Z\\A.MMM", "C:\\Z\\B.MMM", false},
        {"C:\\Z\\A.MMM", "C:\\Z\\NONE.MMM", false},
        {"C:\\Z\\NONE.MMM", "C:\\Z\\NONE.MMM", false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.first) + " " + each.second);
        EXPECT_EQ(PlatSameFile(each.first, each.second), each.same);
    }
}

}  // namespace
}  // namespace zk
