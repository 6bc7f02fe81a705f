// The DOS file services on a temporary host tree: drives, path resolution, handles, searches,
// directories, attributes, dates and error numbers.
#include "platform/files.h"
#include "platform/fs_cache.h"
#include "platform/fs_state.h"
#include "platform/replace.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"

namespace zk {
namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        tmp.MakeDir("c");
        tmp.MakeDir("d");
        // c and d are compared with the paths that PlatHostPath returns, so they have to be in the
        // very form in which the drive map hands a directory back.
        c = test::RealHostPath(tmp / "c");
        d = test::RealHostPath(tmp / "d");
        std::string list = "C=" + c + ":D=" + d;
        // The list holds LETTER=directory entries joined by colons. The second argument is the
        // program's own directory, which would become A:; with nullptr A: stays unmapped, and
        // DriveMapAndCurrentDrive relies on that.
        ASSERT_EQ(PlatFilesInit(list.c_str(), nullptr), 0);
        // Drives count from 1 for A:, so 3 is C:. The initialisation picks a current drive from
        // the process's working directory, which depends on where the tests are started; selecting
        // the drive and the root here gives each test the same start.
        ASSERT_EQ(DosSelectDisk(3), 0);
        ASSERT_EQ(DosChDir("C:\\", 0), 0);
    }
    void TearDown() override { PlatFilesReset(); }

    // These three go to the host tree by host name and pass the DOS layer by. Case counts here:
    // after a test creates NEW.TXT, asking for new.txt would look for another file. That makes
    // them fit for checking which spelling a call really created.
    void Write(const std::string& name, const std::string& content) { tmp.Write("c/" + name, content); }
    std::string Read(const std::string& name) { return tmp.Read("c/" + name); }
    bool Exists(const std::string& name) { return tmp.Exists("c/" + name); }

    // The names that a search delivers, one record at a time.
    std::vector<std::string> List(const char* pathPattern, std::uint16_t attr, Result* rc = nullptr) {
        std::vector<std::string> names;
        // kHdirCreate asks for a new search handle, and a successful DosFindFirst puts the
        // handle's number in its place. A failed one allocates none, so the early return below has
        // nothing to close.
        HDir dir = kHdirCreate;
        FileFindBuf found{};
        std::uint16_t count = 1;
        Result result = DosFindFirst(pathPattern, &dir, attr, &found, sizeof found, &count, 0);
        // Handed out before the early return, so that a caller can check why a search found
        // nothing. Without rc a failed search looks the same as an empty list.
        if (rc != nullptr) *rc = result;
        if (result != 0) return names;
        while (result == 0 && count == 1) {
            names.push_back(found.name);
            result = DosFindNext(dir, &found, sizeof found, &count);
        }
        // The loop also ends if a call succeeds without delivering one record. Requiring this
        // result here tells a search that ran to its end from one that broke off.
        EXPECT_EQ(result, kErrNoMoreFiles);
        EXPECT_EQ(DosFindClose(dir), 0);
        return names;
    }

    // The default mask 0x16 is hidden (0x02), system (0x04) and directory (0x10), so the entry is
    // found whatever its kind. On failure the check reports the path and the caller gets a zeroed
    // record: the ASSERT macros return without a value and cannot stand in a function that has a
    // result.
    FileFindBuf Find(const char* pathPattern, std::uint16_t attr = 0x16) {
        FileFindBuf found{};
        HDir dir = kHdirSystem;
        std::uint16_t count = 1;
        EXPECT_EQ(DosFindFirst(pathPattern, &dir, attr, &found, sizeof found, &count, 0), 0) << pathPattern;
        return found;
    }

    // Opens with an open flag and a mode given as numbers. In the flag, 0x01 opens an existing
    // file, 0x02 replaces one and 0x10 creates a missing one, so 0x12 means create or replace. In
    // the mode, the low digit is the access (0 read, 1 write, 2 both) and the high digit the
    // sharing (0x10 deny all, 0x20 deny writers, 0x40 deny nothing). When a refusal is expected
    // the returned handle is 0 and must not be used.
    HFile Open(const char* name, std::uint16_t flag, std::uint16_t mode, Result expected = 0) {
        HFile handle = 0;
        std::uint16_t action = 0;
        EXPECT_EQ(DosOpen(name, &handle, &action, 0, 0, flag, mode, 0), expected) << name;
        return handle;
    }

    // Folds the result code into the string, so one table can expect either a path or a failure.
    // The numbers are the DOS ones: 2 for a file not found, 3 for a path not found, 15 for an
    // invalid drive.
    std::string HostPath(const char* name, bool forCreate = false) {
        std::string host;
        Result rc = PlatHostPath(name, host, forCreate);
        return rc == 0 ? host : "error " + std::to_string(rc);
    }

    test::TempDir tmp;
    // Host directories of the two drives, without a trailing slash. The tests append "/name" to
    // them and cut them off again with offsets such as c.size() + 6, so this form must stay.
    std::string c, d;
};

TEST_F(FilesTest, DriveMapAndCurrentDrive) {
    std::uint16_t drive = 0;
    std::uint32_t map = 0;
    ASSERT_EQ(DosQCurDisk(&drive, &map), 0);
    EXPECT_EQ(drive, 3);
    // Bit n of the map stands for drive n + 1: bit 2 is C:, bit 3 is D: and bit 25 is Z:. Z: is
    // not in the list that SetUp gives; it is there by itself and stands for the host's root.
    EXPECT_EQ(map & ((1u << 2) | (1u << 3) | (1u << 25)), (1u << 2) | (1u << 3) | (1u << 25));
    EXPECT_EQ(map & 1u, 0u) << "A: is not mapped without a program directory";
    EXPECT_EQ(DosSelectDisk(4), 0);
    ASSERT_EQ(DosQCurDisk(&drive, &map), 0);
    EXPECT_EQ(drive, 4);
    // Two different refusals with one error: B: is a valid letter that nothing is mapped to, while
    // 27 lies beyond Z:.
    EXPECT_EQ(DosSelectDisk(2), kErrInvalidDrive);
    EXPECT_EQ(DosSelectDisk(27), kErrInvalidDrive);
    EXPECT_EQ(HostPath("Z:\\"), "/");
    EXPECT_EQ(HostPath("B:\\X"), "error 15");
}

TEST_F(FilesTest, BadDriveListsAreReported) {
    std::string why;
    std::string list = "C=" + c + ":Q=" + (tmp / "missing");
    // A bad entry makes the call report an error, yet it does not undo the good ones. A caller
    // that goes on after the error still has a working C:, while Q: is left unmapped.
    EXPECT_EQ(PlatFilesInit(list.c_str(), nullptr, &why), kErrInvalidDrive);
    EXPECT_NE(why.find("missing"), std::string::npos);
    EXPECT_EQ(HostPath("C:\\"), c) << "the good entries stay mapped";
    EXPECT_EQ(HostPath("Q:\\"), "error 15");
    EXPECT_EQ(PlatFilesInit("nonsense", nullptr, &why), kErrInvalidDrive);
    EXPECT_NE(why.find("nonsense"), std::string::npos);
    // A letter given twice, in any case, is refused and named; the other entries stay.
    list = "C=" + c + ":D=" + d + ":d=" + c;
    // The text is compared in full because it is shown to the user: it names the variable and
    // gives the letter in upper case, although the list wrote the repeated one as d.
    EXPECT_EQ(PlatFilesInit(list.c_str(), nullptr, &why), kErrInvalidDrive);
    EXPECT_EQ(why, "ZK_DRIVES: drive D: is given more than once");
    EXPECT_EQ(HostPath("D:\\"), d) << "the first entry stands";
    // Letters ignore case; empty entries are skipped.
    list = "d=" + d + "::";
    EXPECT_EQ(PlatFilesInit(list.c_str(), nullptr, &why), 0);
    EXPECT_EQ(HostPath("D:\\"), d);
}

TEST_F(FilesTest, CurrentDirectoryComesFromTheWorkingDirectory) {
    tmp.MakeDir("c/work/Long Directory");
    tmp.MakeDir("prog");
    // The working directory belongs to the whole process. It is kept here and put back at the end,
    // since the later tests run in the same process; getcwd with nullptr allocates the string,
    // hence the free.
    char* saved = getcwd(nullptr, 0);
    ASSERT_EQ(chdir((c + "/work/Long Directory").c_str()), 0);
    // The program's own A: (the longest prefix here) takes no part in the choice.
    std::string list = "C=" + c;
    // Here the second argument maps A: to c/work. That is a longer prefix of the working directory
    // than c, so the choice of drive 3 below shows that this A: was passed over, while bit 0 shows
    // that it was mapped.
    ASSERT_EQ(PlatFilesInit(list.c_str(), (c + "/work").c_str()), 0);
    std::uint16_t drive = 0;
    std::uint32_t map = 0;
    ASSERT_EQ(DosQCurDisk(&drive, &map), 0);
    EXPECT_EQ(drive, 3);
    EXPECT_NE(map & 1u, 0u);
    char buffer[80];
    std::uint16_t length = sizeof buffer;
    ASSERT_EQ(DosQCurDir(0, buffer, &length), 0);
    // The directory comes without a drive or a leading backslash and in 8.3 form: "Long Directory"
    // loses its blank, is cut to six letters and gets a number, LONGDI~1. The reported length
    // leaves out the closing zero.
    EXPECT_STREQ(buffer, "WORK\\LONGDI~1");
    EXPECT_EQ(length, std::strlen("WORK\\LONGDI~1"));
    // A: mapped by the list does take part.
    list = "C=" + c + ":A=" + c + "/work";
    ASSERT_EQ(PlatFilesInit(list.c_str(), nullptr), 0);
    ASSERT_EQ(DosQCurDisk(&drive, &map), 0);
    // Both drives contain the working directory, and the deeper one wins: measured from A: the
    // remaining path is just LONGDI~1, from C: it would be WORK\LONGDI~1.
    EXPECT_EQ(drive, 1);
    // The length is the buffer's size on the way in and the text's length on the way out, so it
    // must be set again before each call; otherwise the second call would be told of a buffer as
    // short as the first answer.
    length = sizeof buffer;
    ASSERT_EQ(DosQCurDir(1, buffer, &length), 0);
    EXPECT_STREQ(buffer, "LONGDI~1");
    // Of drives on one directory C: is chosen, then the letters after it, then A: and B:.
    const std::pair<std::string, std::uint16_t> ties[] = {
        {"A=" + c + ":C=" + c + ":Z=" + c, 3}, {"A=" + c + ":Z=" + c + ":D=" + c, 4},
        {"B=" + c + ":A=" + c, 1}};
    // With all drives on one directory the prefix lengths are equal and the letter decides. In the
    // second row A:, Z: and D: compete and D: wins as the first letter from C: on; in the third
    // just A: and B: are left, and A: wins although B: comes first in the list.
    for (const auto& [drives, expected] : ties) {
        ASSERT_EQ(PlatFilesInit(drives.c_str(), nullptr), 0);
        ASSERT_EQ(DosQCurDisk(&drive, &map), 0);
        EXPECT_EQ(drive, expected) << drives;
    }
    // Outside every mapped directory but Z:.
    ASSERT_EQ(chdir((tmp / "prog").c_str()), 0);
    list = "C=" + c;
    ASSERT_EQ(PlatFilesInit(list.c_str(), nullptr), 0);
    ASSERT_EQ(DosQCurDisk(&drive, &map), 0);
    // The prog directory lies beside c, not in it. Z: is the host's root and so contains every
    // directory, which makes drive 26 the choice when no other drive fits.
    EXPECT_EQ(drive, 26);
    ASSERT_EQ(chdir(saved), 0);
    std::free(saved);
}

TEST_F(FilesTest, PathResolutionTable) {
    tmp.MakeDir("c/dir/sub");
    Write("dir/sub/file.txt", "x");
    tmp.MakeDir("d/other");
    // The relative rows of the table start from here. A drive without a backslash, as in "C:" or
    // "C:..", also means this directory and not the root.
    ASSERT_EQ(DosChDir("C:\\DIR\\SUB", 0), 0);
    struct Case {
        const char* path;
        std::string host;
    };
    // Three rules show in the rows. Steps up stop at the root, so from \DIR\SUB the path
    // C:..\..\..\..\DIR climbs to the root, stays there for the two steps too many, and ends in
    // c/dir. A missing last component gives error 2, but a missing or non-directory component
    // before it gives error 3. Wildcards match nothing here: DI* in the middle is error 3 and
    // F*.TXT at the end is error 2.
    const Case cases[] = {
        {"file.txt", c + "/dir/sub/file.txt"},
        {"FILE.TXT", c + "/dir/sub/file.txt"},
        {".\\file.txt", c + "/dir/sub/file.txt"},
        {"..\\sub\\file.txt", c + "/dir/sub/file.txt"},
        {"C:..\\..\\..\\..\\DIR", c + "/dir"},
        {"\\dir/sub//FILE.txt", c + "/dir/sub/file.txt"},
        {"C:/DIR/./SUB/../SUB/file.txt", c + "/dir/sub/file.txt"},
        {"c:\\..\\..", c},
        {"C:\\DIR\\", c + "/dir"},
        {"C:\\DIR\\SUB\\FILE.TXT.", c + "/dir/sub/file.txt"},
        {"C:", c + "/dir/sub"},
        {"D:other", d + "/other"},
        {"d:\\OTHER\\..\\other", d + "/other"},
        {"C:\\DIR\\missing.txt", "error 2"},
        {"C:\\missing\\file.txt", "error 3"},
        {"C:\\DIR\\SUB\\FILE.TXT\\x", "error 3"},
        {"C:\\DI*\\x", "error 3"},
        {"C:\\DIR\\F*.TXT", "error 2"},
        {"B:\\x", "error 15"},
        {"1:\\x", "error 15"},
        {"", "error 3"},
    };
    for (const Case& test : cases) EXPECT_EQ(HostPath(test.path), test.host) << test.path;
    // For creation the last component may be missing and is kept as written.
    EXPECT_EQ(HostPath("C:\\DIR\\New File.Txt", true), c + "/dir/New File.Txt");
    // Names come in code page 437 and go to the host as UTF-8: byte 0x82 is é, which the host
    // stores as the two bytes C3 A9.
    EXPECT_EQ(HostPath("new\x82.txt", true), c + "/dir/sub/new\xC3\xA9.txt");
    // A wildcard or a control character cannot be part of a new name, so asking for creation turns
    // what was error 2 for a lookup into error 3. The directory above the new name must exist in
    // either case.
    EXPECT_EQ(HostPath("C:\\DIR\\a*b", true), "error 3");
    EXPECT_EQ(HostPath("C:\\DIR\\a\x01", true), "error 3");
    EXPECT_EQ(HostPath("C:\\nodir\\new.txt", true), "error 3");
}

TEST_F(FilesTest, CurrentDirectoryPerDrive) {
    tmp.MakeDir("c/dir/sub");
    tmp.MakeDir("d/work");
    Write("dir/a.txt", "");
    // Each drive keeps a current directory of its own. The first call is relative and changes
    // C:'s; the second names D: and changes D:'s without selecting that drive.
    ASSERT_EQ(DosChDir("dir", 0), 0);
    ASSERT_EQ(DosChDir("D:\\WORK", 0), 0);
    std::uint16_t drive = 0;
    std::uint32_t map = 0;
    ASSERT_EQ(DosQCurDisk(&drive, &map), 0);
    EXPECT_EQ(drive, 3) << "changing another drive's directory keeps the current drive";
    char buffer[80];
    std::uint16_t length = sizeof buffer;
    ASSERT_EQ(DosQCurDir(0, buffer, &length), 0);
    EXPECT_STREQ(buffer, "DIR");
    length = sizeof buffer;
    ASSERT_EQ(DosQCurDir(4, buffer, &length), 0);
    EXPECT_STREQ(buffer, "WORK");
    // "DIR" and its closing zero need 4 bytes, so 3 are too few. The call then reports the needed
    // size in length, closing zero included, unlike the length of a successful call.
    length = 3;
    EXPECT_EQ(DosQCurDir(0, buffer, &length), kErrBufferTooSmall);
    EXPECT_EQ(length, 4);
    length = sizeof buffer;
    EXPECT_EQ(DosQCurDir(2, buffer, &length), kErrInvalidDrive);
    // A file in place of a directory and a missing directory give the same error; an unmapped
    // drive has its own. None of the three may change the current directory, since the step up
    // below still starts from C:\DIR.
    EXPECT_EQ(DosChDir("C:\\DIR\\A.TXT", 0), kErrPathNotFound);
    EXPECT_EQ(DosChDir("C:\\NOPE", 0), kErrPathNotFound);
    EXPECT_EQ(DosChDir("B:\\", 0), kErrInvalidDrive);
    ASSERT_EQ(DosChDir("..", 0), 0);
    length = sizeof buffer;
    ASSERT_EQ(DosQCurDir(0, buffer, &length), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(FilesTest, SeekPastFourGigabytes) {
    // A sparse file of 5 GiB with a word at 4 GiB + 16 and at its end.
    const long long fourGiB = 1ll << 32;
    // Writing 3 bytes far out and 3 at the end gives the file its full size while the host stores
    // little more than those blocks, so the test needs no 5 GiB of disk.
    const long long size = 5ll << 30;
    {
        std::string host = c + "/BIG.BIN";
        int fd = open(host.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "far", 3, fourGiB + 16), 3);
        ASSERT_EQ(pwrite(fd, "end", 3, size - 3), 3);
        close(fd);
    }
    HFile file = 0;
    std::uint16_t action = 0;
    // Opened for reading, denying nothing. The position behind the handle has to be a full 64-bit
    // one; the checks that follow read data back at offsets that do not fit 32 bits, which catches
    // a position that was cut on the way.
    ASSERT_EQ(DosOpen("BIG.BIN", &file, &action, 0, 0, kOpenExistOpen, kAccessReadOnly | kShareDenyNone, 0), 0);
    std::uint64_t position = 0;
    ASSERT_EQ(DosChgFilePtrL(file, 0, kSeekEnd, &position), 0);
    EXPECT_EQ(position, static_cast<std::uint64_t>(size));
    ASSERT_EQ(DosChgFilePtrL(file, fourGiB + 16, kSeekBegin, &position), 0);
    char buffer[4] = {};
    std::uint16_t done = 0;
    ASSERT_EQ(DosRead(file, buffer, 3, &done), 0);
    EXPECT_EQ(std::string(buffer, done), "far");
    ASSERT_EQ(DosChgFilePtrL(file, -3, kSeekEnd, &position), 0);
    EXPECT_EQ(position, static_cast<std::uint64_t>(size - 3));
    ASSERT_EQ(DosRead(file, buffer, 3, &done), 0);
    EXPECT_EQ(std::string(buffer, done), "end");
    // Reading "end" has left the position at the file's end, size. Going back by size + 1 would
    // arrive at -1, one byte before the start, and is refused.
    EXPECT_EQ(DosChgFilePtrL(file, -size - 1, kSeekCurrent, &position), kErrNegativeSeek);
    // The 32-bit call reports a position it cannot hold as 0xFFFFFFFF.
    std::uint32_t narrow = 0;
    ASSERT_EQ(DosChgFilePtr(file, 0, kSeekEnd, &narrow), 0);
    EXPECT_EQ(narrow, 0xFFFFFFFFu);
    ASSERT_EQ(DosClose(file), 0);
}

TEST_F(FilesTest, OpenReadWriteSeekClose) {
    HFile file = 0;
    std::uint16_t action = 0;
    // Flag 0x12 creates or replaces, mode 0x22 reads and writes while denying other writers. The
    // action tells which of the two happened: created here, replaced further down when the file
    // already exists.
    ASSERT_EQ(DosOpen("NEW.TXT", &file, &action, 0, 0, 0x12, 0x22, 0), 0);
    EXPECT_EQ(action, kActionCreated);
    std::uint16_t done = 0;
    ASSERT_EQ(DosWrite(file, "hello world", 11, &done), 0);
    EXPECT_EQ(done, 11);
    std::uint32_t position = 0;
    ASSERT_EQ(DosChgFilePtr(file, 6, kSeekBegin, &position), 0);
    EXPECT_EQ(position, 6u);
    char buffer[32] = {};
    // The buffer has room for 32 bytes but 5 are left after position 6. Reading up to the end is a
    // success with a smaller count, not an error.
    ASSERT_EQ(DosRead(file, buffer, sizeof buffer, &done), 0);
    EXPECT_EQ(done, 5);
    EXPECT_EQ(std::string(buffer, done), "world");
    // Traced through the 11 bytes: 5 back from the end is 6, 2 back from there is 4, and 5 back
    // from 4 would be -1, which is refused. Method 3 does not exist, as the methods are begin,
    // current and end.
    ASSERT_EQ(DosChgFilePtr(file, -5, kSeekEnd, &position), 0);
    EXPECT_EQ(position, 6u);
    ASSERT_EQ(DosChgFilePtr(file, -2, kSeekCurrent, &position), 0);
    EXPECT_EQ(position, 4u);
    EXPECT_EQ(DosChgFilePtr(file, -5, kSeekCurrent, &position), kErrNegativeSeek);
    EXPECT_EQ(DosChgFilePtr(file, 0, 3, &position), kErrInvalidParameter);
    ASSERT_EQ(DosClose(file), 0);
    // The number is free after the close, and each later use of it must fail instead of reaching
    // some other file.
    EXPECT_EQ(DosClose(file), kErrInvalidHandle);
    EXPECT_EQ(DosRead(file, buffer, 1, &done), kErrInvalidHandle);
    EXPECT_EQ(Read("NEW.TXT"), "hello world");

    // Open existing, replace, and the flags that refuse.
    ASSERT_EQ(DosOpen("new.txt", &file, &action, 0, 0, 0x01, 0x20, 0), 0);
    EXPECT_EQ(action, kActionExisted);
    EXPECT_EQ(DosWrite(file, "x", 1, &done), kErrAccessDenied) << "opened for reading";
    ASSERT_EQ(DosClose(file), 0);
    ASSERT_EQ(DosOpen("new.txt", &file, &action, 0, 0, 0x12, 0x22, 0), 0);
    EXPECT_EQ(action, kActionReplaced);
    ASSERT_EQ(DosClose(file), 0);
    EXPECT_EQ(Read("NEW.TXT"), "");
    // Each of these must fail for its own reason: 0x10 creates and refuses an existing file; 0x01
    // opens and refuses a missing one; a missing directory is told apart from a missing file
    // whether or not creation is allowed.
    Open("new.txt", 0x10, 0x22, kErrFileExists);
    Open("missing.txt", 0x01, 0x20, kErrFileNotFound);
    Open("nodir\\missing.txt", 0x01, 0x20, kErrPathNotFound);
    Open("nodir\\missing.txt", 0x11, 0x22, kErrPathNotFound);
    // Flag 0x00 names no action for an existing or for a missing file, and access 3 is no access
    // mode. Both are errors of the caller and are reported as such, although the file exists and
    // could be opened.
    Open("new.txt", 0x00, 0x20, kErrInvalidParameter);
    Open("new.txt", 0x01, 0x23, kErrInvalidParameter);
    Open("C:\\", 0x01, 0x20, kErrAccessDenied);
    tmp.MakeDir("c/folder");
    Open("folder", 0x01, 0x20, kErrAccessDenied);
    Open("folder", 0x12, 0x22, kErrAccessDenied);
    // The created name is the one written, case and all.
    ASSERT_EQ(DosOpen("MixedCase.Txt", &file, &action, 0, 0, 0x12, 0x22, 0), 0);
    ASSERT_EQ(DosClose(file), 0);
    EXPECT_TRUE(Exists("MixedCase.Txt"));
}

TEST_F(FilesTest, ReadOnlyFilesRefuseWritingDeletingAndMoving) {
    Write("locked.txt", "keep");
    // A host file without write permission shows as read-only. Opening for writing, replacing,
    // deleting and moving are each refused, even though the host itself decides deleting and
    // renaming by the directory's permissions and not by the file's.
    ASSERT_EQ(chmod((c + "/locked.txt").c_str(), 0444), 0);
    Open("LOCKED.TXT", 0x01, 0x21, kErrAccessDenied);
    Open("LOCKED.TXT", 0x01, 0x22, kErrAccessDenied);
    Open("LOCKED.TXT", 0x12, 0x22, kErrAccessDenied);
    EXPECT_EQ(DosDelete("LOCKED.TXT", 0), kErrAccessDenied);
    EXPECT_EQ(DosMove("LOCKED.TXT", "OTHER.TXT", 0), kErrAccessDenied);
    HFile file = Open("LOCKED.TXT", 0x01, 0x20);
    char buffer[8];
    std::uint16_t done = 0;
    EXPECT_EQ(DosRead(file, buffer, sizeof buffer, &done), 0);
    EXPECT_EQ(done, 4);
    EXPECT_EQ(DosClose(file), 0);
    EXPECT_EQ(Read("locked.txt"), "keep");
    std::uint16_t attr = 0;
    ASSERT_EQ(DosQFileMode("locked.txt", &attr, 0), 0);
    EXPECT_EQ(attr, kAttrReadOnly);
    EXPECT_EQ(Find("LOCKED.TXT").attr, kAttrReadOnly);
    // A file created read-only is still written through the handle that made it.
    HFile created = 0;
    std::uint16_t action = 0;
    // The attribute argument applies to the file being created. Access is decided at the open, so
    // this handle may go on writing while the file on disk is already read-only for anyone who
    // opens it later.
    ASSERT_EQ(DosOpen("RO.TXT", &created, &action, 0, kAttrReadOnly, 0x10, 0x22, 0), 0);
    EXPECT_EQ(DosWrite(created, "ab", 2, &done), 0);
    EXPECT_EQ(DosClose(created), 0);
    EXPECT_EQ(Read("RO.TXT"), "ab");
    ASSERT_EQ(DosQFileMode("RO.TXT", &attr, 0), 0);
    EXPECT_EQ(attr, kAttrReadOnly);
}

TEST_F(FilesTest, ShareModesKeepWritersApart) {
    Write("shared.txt", "data");
    struct Case {
        std::uint16_t first, second;
        Result expected;
    };
    // access in bits 0-2 (0 read, 1 write, 2 read-write), sharing in bits 4-6.
    const Case cases[] = {
        {0x20, 0x20, 0},                      // two readers that deny writers
        {0x20, 0x22, kErrSharingViolation},   // a writer while a reader denies writers
        {0x22, 0x20, kErrSharingViolation},   // a reader that denies writers while one writes
        {0x22, 0x22, kErrSharingViolation},   // two writers that deny writers
        {0x22, 0x40, 0},                      // a reader that denies nothing
        {0x10, 0x40, 0},                      // deny-all cannot stop a reader that denies nothing
        {0x10, 0x20, kErrSharingViolation},   // deny-all
        {0x42, 0x42, 0},                      // two writers that both allow writers
        {0x42, 0x22, kErrSharingViolation},   // an exclusive writer after a sharing one
    };
    for (const Case& test : cases) {
        // Each row opens the file twice in this one process and expects the second open to succeed
        // or to meet a sharing violation. The first open must succeed in every row.
        HFile first = Open("SHARED.TXT", 0x01, test.first);
        HFile second = Open("SHARED.TXT", 0x01, test.second, test.expected);
        // A refused open leaves the handle at 0, which is not this test's to close.
        if (test.expected == 0) {
            EXPECT_EQ(DosClose(second), 0);
        }
        EXPECT_EQ(DosClose(first), 0);
    }
    // Replacing waits for the lock: a refused replace leaves the data alone.
    HFile reader = Open("SHARED.TXT", 0x01, 0x20);
    // Replacing empties the file, so the sharing check has to come before the truncation. Were the
    // order turned round, the open would still fail but "data" would be gone.
    Open("SHARED.TXT", 0x12, 0x22, kErrSharingViolation);
    EXPECT_EQ(DosClose(reader), 0);
    EXPECT_EQ(Read("shared.txt"), "data");
    // Closing releases the lock.
    HFile writer = Open("SHARED.TXT", 0x01, 0x22);
    EXPECT_EQ(DosClose(writer), 0);
    writer = Open("SHARED.TXT", 0x01, 0x22);
    EXPECT_EQ(DosClose(writer), 0);
}

TEST_F(FilesTest, FullDiskIsAShortWrite) {
    HFile file = Open("BIG.DAT", 0x12, 0x22);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored the write fails with an error instead, and that stands in for a full disk.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Just the soft limit is lowered; the hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::vector<char> block(600, 'x');
    std::uint16_t done = 0;
    // With a limit of 1000 bytes the first 600 fit, the second write gets 400 of its 600, and the
    // third gets 0. All three return success: a caller learns of a full disk from a count smaller
    // than it asked for, not from the result.
    Result first = DosWrite(file, block.data(), 600, &done);
    std::uint16_t firstDone = done;
    Result second = DosWrite(file, block.data(), 600, &done);
    std::uint16_t secondDone = done;
    Result third = DosWrite(file, block.data(), 600, &done);
    // The limit holds for every file the process writes, a redirected test log included. The
    // results are therefore put aside first and checked after the limit and the signal are back.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(firstDone, 600);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(secondDone, 400);
    EXPECT_EQ(third, 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(DosClose(file), 0);
}

TEST_F(FilesTest, SearchesListWithAttributeMasks) {
    tmp.MakeDir("c/dir/sub");
    tmp.Write("c/dir/b.txt", "12345");
    tmp.Write("c/dir/a.c", "");
    tmp.Write("c/dir/noext", "");
    tmp.Write("c/dir/.hidden", "");
    // A pipe is neither a file nor a directory to DOS; it is shown with the system attribute and
    // so stays out of lists that do not ask for system entries.
    mkfifo((c + "/dir/pipe").c_str(), 0644);
    // The mask adds kinds to the plain files, it does not narrow the list to them: with 0 there
    // are plain files alone, and each attribute bit brings in one more kind beside them. The host
    // name .hidden appears as HIDDEN~1, as a DOS name cannot begin with a dot.
    EXPECT_EQ(List("C:\\DIR\\*.*", 0), (std::vector<std::string>{"A.C", "B.TXT", "NOEXT"}));
    EXPECT_EQ(List("C:\\DIR\\*.*", kAttrDirectory),
              (std::vector<std::string>{".", "..", "A.C", "B.TXT", "NOEXT", "SUB"}));
    EXPECT_EQ(List("C:\\DIR\\*.*", kAttrHidden),
              (std::vector<std::string>{"A.C", "B.TXT", "HIDDEN~1", "NOEXT"}));
    EXPECT_EQ(List("C:\\DIR\\*.*", kAttrSystem),
              (std::vector<std::string>{"A.C", "B.TXT", "NOEXT", "PIPE"}));
    EXPECT_EQ(List("C:\\DIR\\*.TXT", 0x16), (std::vector<std::string>{"B.TXT"}));
    // A star without a dot covers the base name and leaves the extension empty, so A.C and B.TXT
    // drop out while NOEXT and the alias HIDDEN~1 stay. To get all entries a caller has to ask for
    // *.*.
    EXPECT_EQ(List("C:\\DIR\\*", 0x16),
              (std::vector<std::string>{".", "..", "HIDDEN~1", "NOEXT", "PIPE", "SUB"}));
    EXPECT_EQ(List("C:\\DIR\\?.*", 0), (std::vector<std::string>{"A.C", "B.TXT"}));
    EXPECT_EQ(List("C:\\*.*", kAttrDirectory), (std::vector<std::string>{"DIR"}))
        << "the root has no . and ..";
    EXPECT_EQ(List("C:\\DIR\\b.txt", 0), (std::vector<std::string>{"B.TXT"}));
    Result rc = 0;
    List("C:\\DIR\\*.XYZ", 0x16, &rc);
    // The error depends on the pattern: one with wildcards that matches nothing ends as "no more
    // files", while a plain name that is not found, or is of a kind not asked for, gives "file not
    // found".
    EXPECT_EQ(rc, kErrNoMoreFiles);
    List("C:\\DIR\\SUB", 0, &rc);
    EXPECT_EQ(rc, kErrFileNotFound) << "a directory needs the directory attribute";
    List("C:\\NODIR\\*.*", 0, &rc);
    EXPECT_EQ(rc, kErrPathNotFound);
    List("B:\\*.*", 0, &rc);
    EXPECT_EQ(rc, kErrInvalidDrive);

    FileFindBuf found = Find("C:\\DIR\\B.TXT");
    EXPECT_EQ(found.size, 5u);
    EXPECT_EQ(found.nameLength, 5);
    EXPECT_EQ(found.attr, 0);
    EXPECT_EQ(Find("C:\\DIR\\SUB").attr, kAttrDirectory);
    EXPECT_EQ(Find("C:\\DIR\\HIDDEN~1").attr, kAttrHidden);
    EXPECT_EQ(Find("C:\\DIR\\PIPE").attr, kAttrSystem);
}

// A search that leaves the status for later hands out the same records as one that reads it
// at once, once PlatFillStatus has read it: every field and the identity. Only regular files
// and directories wait; links and other kinds are read at once.
TEST_F(FilesTest, StatusReadLaterGivesTheRecordsOfASearchThatReadsItAtOnce) {
    tmp.MakeDir("c/dir/sub");
    tmp.Write("c/dir/b.txt", "12345");
    tmp.Write("c/dir/locked", "xy");
    tmp.Write("c/dir/.hidden", "");
    tmp.Write("c/dir/Long Name.text", "long");
    // The tree holds one entry of each kind that the two searches could treat differently: plain,
    // read-only, hidden, long-named, a link to a file, a link to nothing, a pipe and a directory.
    ASSERT_EQ(chmod((c + "/dir/locked").c_str(), 0444), 0);
    ASSERT_EQ(symlink("b.txt", (c + "/dir/link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (c + "/dir/dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((c + "/dir/pipe").c_str(), 0644), 0);
    struct Found {
        std::vector<FileFindBuf> records;
        std::vector<FoundIdentity> identities;
    };
    // Collects each record together with its identity. PlatFoundIdentity speaks of the records of
    // the latest call, here one at position 0, so it has to be asked before DosFindNext brings the
    // next.
    auto search = [](std::uint16_t attr) {
        Found found;
        HDir dir = kHdirCreate;
        FileFindBuf record{};
        std::uint16_t count = 1;
        Result rc = DosFindFirst("C:\\DIR\\*.*", &dir, attr, &record, sizeof record, &count, 0);
        EXPECT_EQ(rc, 0);
        while (rc == 0 && count == 1) {
            FoundIdentity identity;
            EXPECT_EQ(PlatFoundIdentity(dir, 0, &identity), 0);
            found.records.push_back(record);
            found.identities.push_back(identity);
            rc = DosFindNext(dir, &record, sizeof record, &count);
        }
        DosFindClose(dir);
        return found;
    };
    const std::uint16_t all = kAttrHidden | kAttrSystem | kAttrDirectory;
    Found now = search(all);
    // Same mask, with the flag that puts the status off. Both lists must have the same length and
    // order, because the checks below compare them position by position.
    Found later = search(all | kFindStatusLater);
    ASSERT_EQ(later.records.size(), now.records.size());
    std::vector<std::string> waiting;
    for (const FileFindBuf& record : now.records) EXPECT_EQ(record.attr & kAttrStatusLater, 0);
    for (std::size_t i = 0; i < later.records.size(); ++i) {
        const FileFindBuf& record = later.records[i];
        EXPECT_STREQ(record.name, now.records[i].name);
        // Records without the mark were complete at once. They are not skipped for good: the byte
        // comparison after PlatFillStatus covers them as well, and so shows that the fill left
        // them as they were.
        if ((record.attr & kAttrStatusLater) == 0) continue;
        waiting.push_back(record.name);
        // What the name and the kind tell is there before the status.
        EXPECT_EQ(record.attr & (kAttrDirectory | kAttrHidden),
                  now.records[i].attr & (kAttrDirectory | kAttrHidden))
            << record.name;
        EXPECT_EQ(later.identities[i].hostName, now.identities[i].hostName) << record.name;
    }
    // These are the five that wait. The dots, LINK, DANGLING and PIPE are missing from the list
    // because their status was read during the search.
    EXPECT_EQ(waiting, (std::vector<std::string>{"B.TXT", "HIDDEN~1", "LOCKED", "LONGNA~1.TEX",
                                                 "SUB"}));
    // The dots and the links are read at once; the rest by one call.
    ASSERT_EQ(PlatFillStatus("C:\\DIR\\*.*", later.records.data(), later.identities.data(),
                             later.records.size()),
              0);
    for (std::size_t i = 0; i < later.records.size(); ++i) {
        SCOPED_TRACE(now.records[i].name);
        // Compares every byte of the record, those after the name's closing zero included, so a
        // filled record may not carry leftovers.
        EXPECT_EQ(std::memcmp(&later.records[i], &now.records[i], sizeof(FileFindBuf)), 0);
        EXPECT_EQ(later.identities[i].file, now.identities[i].file);
        EXPECT_EQ(later.identities[i].hostName, now.identities[i].hostName);
    }

    // An entry gone before its status is read: its name and kind stay, nothing else, and
    // its identity names no file (a listed delete then acts on nothing).
    Found gone = search(all | kFindStatusLater);
    // Both entries go after the search has named them and before the fill, which is the gap that
    // putting the status off opens.
    ASSERT_EQ(std::remove((c + "/dir/b.txt").c_str()), 0);
    ASSERT_EQ(rmdir((c + "/dir/sub").c_str()), 0);
    ASSERT_EQ(PlatFillStatus("C:\\DIR\\*.*", gone.records.data(), gone.identities.data(),
                             gone.records.size()),
              0);
    for (std::size_t i = 0; i < gone.records.size(); ++i) {
        const FileFindBuf& record = gone.records[i];
        SCOPED_TRACE(record.name);
        EXPECT_EQ(record.attr & kAttrStatusLater, 0);
        const bool vanished =
            std::strcmp(record.name, "B.TXT") == 0 || std::strcmp(record.name, "SUB") == 0;
        if (!vanished) {
            EXPECT_EQ(std::memcmp(&record, &now.records[i], sizeof(FileFindBuf)), 0);
            continue;
        }
        // What is left of a vanished entry: the name, its length and the directory bit. Size,
        // dates and the other attributes must be zero, as the byte comparison below shows.
        FileFindBuf expected{};
        expected.attr = now.records[i].attr & kAttrDirectory;
        std::memcpy(expected.name, record.name, sizeof expected.name);
        expected.nameLength = now.records[i].nameLength;
        EXPECT_EQ(std::memcmp(&record, &expected, sizeof(FileFindBuf)), 0);
        EXPECT_EQ(gone.identities[i].hostName, kNoHostKey);
    }
    // The directory itself gone: every record still waiting is settled as gone, with the error.
    Found orphans = search(all | kFindStatusLater);
    // b.txt and sub went in the step before; these six are the rest, and the directory must be
    // empty for rmdir to succeed.
    for (const char* name : {"locked", ".hidden", "Long Name.text", "link", "dangling", "pipe"}) {
        std::remove((c + "/dir/" + name).c_str());
    }
    ASSERT_EQ(rmdir((c + "/dir").c_str()), 0);
    // The call reports the error and still clears the waiting mark on each record, so a caller
    // that goes on after the failure does not meet records that look unread.
    EXPECT_EQ(PlatFillStatus("C:\\DIR\\*.*", orphans.records.data(), orphans.identities.data(),
                             orphans.records.size()),
              kErrPathNotFound);
    for (const FileFindBuf& record : orphans.records) {
        EXPECT_EQ(record.attr & kAttrStatusLater, 0) << record.name;
    }
}

TEST_F(FilesTest, SearchHandlesAndSeveralRecords) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) Write(name, "");
    FileFindBuf records[2];
    HDir dir = kHdirCreate;
    // The count is the number of records wanted on the way in and the number delivered on the way
    // out, so it is set again before each call.
    std::uint16_t count = 2;
    ASSERT_EQ(DosFindFirst("*.TXT", &dir, 0, records, sizeof records, &count, 0), 0);
    // New handles start at 2, since 1 is the system handle that Find uses without opening or
    // closing it.
    EXPECT_GE(dir, 2);
    EXPECT_NE(dir, kHdirCreate);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(records[0].name, "A.TXT");
    EXPECT_STREQ(records[1].name, "B.TXT");
    count = 2;
    // Two records are wanted and one is left. A partly filled answer is a success; the end of the
    // search is reported by the call after it, with a count of 0.
    ASSERT_EQ(DosFindNext(dir, records, sizeof records, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(records[0].name, "C.TXT");
    count = 2;
    EXPECT_EQ(DosFindNext(dir, records, sizeof records, &count), kErrNoMoreFiles);
    EXPECT_EQ(count, 0);
    // The room of the buffer bounds the count.
    HDir second = kHdirCreate;
    count = 5;
    // Five records are wanted but the buffer has the size of one, so one is delivered. The first
    // search is still open, which is why this one must get another handle.
    ASSERT_EQ(DosFindFirst("*.TXT", &second, 0, records, sizeof records[0], &count, 0), 0);
    EXPECT_EQ(count, 1);
    EXPECT_NE(second, dir);
    EXPECT_EQ(DosFindClose(dir), 0);
    EXPECT_EQ(DosFindClose(dir), kErrInvalidHandle);
    EXPECT_EQ(DosFindNext(dir, records, sizeof records, &count), kErrInvalidHandle);
    EXPECT_EQ(DosFindClose(second), 0);
    count = 1;
    HDir small = kHdirCreate;
    // 35 bytes are one short of a 36-byte record. With no room for a single record the search is
    // refused instead of delivering a count of 0.
    EXPECT_EQ(DosFindFirst("*.TXT", &small, 0, records, 35, &count, 0), kErrBufferTooSmall);
    // A failed search allocates nothing.
    HDir none = kHdirCreate;
    count = 1;
    EXPECT_EQ(DosFindFirst("*.NO", &none, 0, records, sizeof records, &count, 0), kErrNoMoreFiles);
    EXPECT_EQ(none, kHdirCreate);
}

// A directory large enough that its entries are looked at by several threads at once: every
// entry is listed once, in order, with the record that a search for it alone gives.
TEST_F(FilesTest, LargeDirectoriesListEveryEntryOnce) {
    constexpr int kEntries = 3000;
    constexpr long long kFirstTime = 1700000000LL;  // 2023-11-14, then an hour and 7 s apart
    tmp.MakeDir("c/big");
    const std::string big = c + "/big/";
    // Each entry is 3607 seconds after the one before, so neighbours differ in both hour and
    // second, and a record that got another entry's times is noticed.
    auto when = [&](int i) { return kFirstTime + 3607LL * i; };
    for (int i = 0; i < kEntries; ++i) {
        char name[32];
        std::string host;
        // Six kinds in turn, 500 of each: plain files, long names that need an alias, directories,
        // hidden names, dangling links and files made read-only below. The padded numbers make the
        // plain names sort by number and let the checks read the entry's number back from its
        // name.
        switch (i % 6) {
            case 0: std::snprintf(name, sizeof name, "f%04d.txt", i); break;
            case 1: std::snprintf(name, sizeof name, "long-name-%d.data", i); break;
            case 2: std::snprintf(name, sizeof name, "d%04d", i); break;
            case 3: std::snprintf(name, sizeof name, ".h%d", i); break;
            case 4: std::snprintf(name, sizeof name, "l%04d", i); break;
            default: std::snprintf(name, sizeof name, "r%04d", i); break;
        }
        host = big + name;
        if (i % 6 == 2) {
            ASSERT_EQ(mkdir(host.c_str(), 0755), 0);
        } else if (i % 6 == 4) {
            ASSERT_EQ(symlink((big + "nowhere").c_str(), host.c_str()), 0);
        } else {
            // The sizes run from 0 to 40 and then start again, so a record's size can be checked
            // from its number alone: entry 45 has 4 bytes.
            tmp.Write("c/big/" + std::string(name), std::string(static_cast<std::size_t>(i % 41), 'x'));
        }
        timespec times[2] = {{static_cast<time_t>(when(i)), 0}, {static_cast<time_t>(when(i)), 0}};
        // The dates are set after the contents, since writing would change them again. Without
        // AT_SYMLINK_NOFOLLOW the call would go to the target of the dangling links, which does
        // not exist, and fail.
        ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
        if (i % 6 == 5) {
            ASSERT_EQ(chmod(host.c_str(), 0444), 0);
        }
    }
    fs::SetSettleTime(0);  // the listing may be kept: the searches of single entries reuse it

    auto records = [&](const char* pathPattern, std::uint16_t attr) {
        std::vector<FileFindBuf> found;
        HDir dir = kHdirCreate;
        FileFindBuf record{};
        std::uint16_t count = 1;
        Result rc = DosFindFirst(pathPattern, &dir, attr, &record, sizeof record, &count, 0);
        while (rc == 0 && count == 1) {
            found.push_back(record);
            rc = DosFindNext(dir, &record, sizeof record, &count);
        }
        EXPECT_EQ(rc, kErrNoMoreFiles);
        DosFindClose(dir);
        return found;
    };
    std::vector<FileFindBuf> all = records("C:\\BIG\\*.*", 0x16);
    // The 3000 entries and the two dots.
    ASSERT_EQ(all.size(), 2u + kEntries);
    EXPECT_STREQ(all[0].name, ".");
    EXPECT_STREQ(all[1].name, "..");
    int directories = 0, hidden = 0, readOnly = 0;
    for (std::size_t i = 2; i < all.size(); ++i) {
        const FileFindBuf& record = all[i];
        if (i > 2) {
            // Strictly rising names prove two things at once: the list is sorted and no name comes
            // twice. With the right total this means that no entry was lost or doubled when the
            // threads' parts were put together.
            EXPECT_LT(std::strcmp(all[i - 1].name, record.name), 0) << record.name;
        }
        directories += (record.attr & kAttrDirectory) != 0;
        hidden += (record.attr & kAttrHidden) != 0;
        readOnly += (record.attr & kAttrReadOnly) != 0;
        int index = 0;
        // The plain names tell their entry: its size and its times.
        if (std::sscanf(record.name, "F%4d.TXT", &index) == 1 ||
            std::sscanf(record.name, "R%4d", &index) == 1) {
            EXPECT_EQ(record.size, static_cast<std::uint32_t>(index % 41)) << record.name;
            std::uint16_t date = 0, time = 0;
            // The expected fields come from the same packing call that
            // PackTimeClampsToTheRecordRange checks against fixed values, so the time zone of the
            // machine does not matter here.
            PlatPackTime(when(index), &date, &time);
            EXPECT_EQ(record.writeDate, date) << record.name;
            EXPECT_EQ(record.writeTime, time) << record.name;
            EXPECT_EQ(record.accessDate, date) << record.name;
            EXPECT_EQ(record.accessTime, time) << record.name;
        } else if (std::sscanf(record.name, "L%4d", &index) == 1) {
            EXPECT_EQ(record.size, 0u) << "a dangling link is an empty file";
        }
        // A search for the entry alone gives the same record.
        if (i % 7 == 0) {
            FileFindBuf alone = Find(("C:\\BIG\\" + std::string(record.name)).c_str());
            // The single search goes by another route, through a plain name instead of a pattern,
            // and must agree in every byte. Every seventh record is enough of a sample.
            EXPECT_EQ(std::memcmp(&alone, &record, sizeof record), 0) << record.name;
        }
    }
    EXPECT_EQ(directories, kEntries / 6);
    EXPECT_EQ(hidden, kEntries / 6);
    EXPECT_EQ(readOnly, kEntries / 6);

    // The same listing every time, and on one thread as on several.
    std::vector<FileFindBuf> again = records("C:\\BIG\\*.*", 0x16);
    ASSERT_EQ(again.size(), all.size());
    EXPECT_EQ(std::memcmp(again.data(), all.data(), all.size() * sizeof all[0]), 0);
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const std::size_t cores = static_cast<std::size_t>(CPU_COUNT(&allowed));
    // The thread count depends on the number of entries and on the cores this process may use: 255
    // entries get one thread, 256 get up to two, and 3000 get up to eight. On a machine with four
    // allowed cores the values are 4, 1 and 2.
    EXPECT_EQ(fs::SearchThreads(kEntries), std::min<std::size_t>(cores, 8));
    EXPECT_EQ(fs::SearchThreads(255), 1u);
    EXPECT_EQ(fs::SearchThreads(256), std::min<std::size_t>(cores, 2));
    // Builds a mask with the first core of those allowed. Core 0 cannot be taken for granted, as
    // the process may itself have been started with a restricted set.
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(fs::SearchThreads(kEntries), 1u) << "one core allowed, one thread";
    std::vector<FileFindBuf> alone = records("C:\\BIG\\*.*", 0x16);
    // Restored before the results are checked, so a failed comparison does not leave the later
    // tests bound to one core.
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
    ASSERT_EQ(alone.size(), all.size());
    EXPECT_EQ(std::memcmp(alone.data(), all.data(), all.size() * sizeof all[0]), 0);
    // The attribute mask and the pattern select as for any size.
    EXPECT_EQ(records("C:\\BIG\\*.*", kAttrDirectory).size(), 2u + kEntries - kEntries / 6);
    EXPECT_EQ(records("C:\\BIG\\*.*", 0).size(), static_cast<std::size_t>(kEntries / 6 * 4))
        << "files and links: no directories, nothing hidden";
    std::vector<FileFindBuf> text = records("C:\\BIG\\F*.TXT", 0x16);
    ASSERT_EQ(text.size(), static_cast<std::size_t>(kEntries / 6));
    for (std::size_t i = 0; i < text.size(); ++i) {
        char expected[16];
        // The plain files are the entries whose number divides by 6, so the list reads F0000.TXT,
        // F0006.TXT, F0012.TXT and so on.
        std::snprintf(expected, sizeof expected, "F%04d.TXT", static_cast<int>(i * 6));
        EXPECT_STREQ(text[i].name, expected);
    }
}

TEST_F(FilesTest, MakeAndRemoveDirectories) {
    EXPECT_EQ(DosMkDir("NewDir", 0), 0);
    EXPECT_TRUE(Exists("NewDir"));
    // NewDir is found under any spelling, so a second directory that differs in case alone is
    // refused, although the host would allow it.
    EXPECT_EQ(DosMkDir("NEWDIR", 0), kErrAccessDenied);
    EXPECT_EQ(DosMkDir("nodir\\x", 0), kErrPathNotFound);
    Write("NewDir/file.txt", "x");
    // The two removing calls keep to their own kind: DosRmDir refuses a file and DosDelete a
    // directory, both with access denied. A directory must also be empty.
    EXPECT_EQ(DosRmDir("newdir", 0), kErrDirectoryNotEmpty);
    EXPECT_EQ(DosDelete("newdir", 0), kErrAccessDenied);
    EXPECT_EQ(DosRmDir("newdir\\file.txt", 0), kErrAccessDenied);
    EXPECT_EQ(DosDelete("newdir\\file.txt", 0), 0);
    EXPECT_EQ(DosDelete("newdir\\file.txt", 0), kErrFileNotFound);
    EXPECT_EQ(DosDelete("nodir\\file.txt", 0), kErrPathNotFound);
    ASSERT_EQ(DosChDir("NEWDIR", 0), 0);
    // A drive's current directory cannot be removed, even by its full path. After stepping back to
    // the root the same directory goes.
    EXPECT_EQ(DosRmDir("C:\\NEWDIR", 0), kErrCurrentDirectory);
    ASSERT_EQ(DosChDir("\\", 0), 0);
    EXPECT_EQ(DosRmDir("newdir", 0), 0);
    EXPECT_FALSE(Exists("NewDir"));
    // For a missing entry DosRmDir says path not found, where DosDelete above says file not found.
    EXPECT_EQ(DosRmDir("newdir", 0), kErrPathNotFound);
    EXPECT_EQ(DosRmDir("C:\\", 0), kErrAccessDenied);
}

TEST_F(FilesTest, NamesDosCouldNotHoldAreNeverCreated) {
    Write("old.txt", "content");
    // The list covers blank names, wildcards, control characters, the punctuation DOS reserves, a
    // leading blank and device names. A device name counts in any case, with an extension and in
    // any directory: nul.txt and sub\com4.dat are refused like CON.
    const char* const names[] = {"   ", " ", "C:\\   ", "sub\\ ", "A*B", "A?B", "A<B", "A>B",
                                 "A|B", "A\"B", "A\x01B", "A\tB", "\x7F", "A+B.TXT", "A;B",
                                 "A=B", "[X].TXT", "A,B", "sub\\A]B", " LEAD.TXT", "CON",
                                 "nul.txt", "Aux", "PRN.LOG", "COM1", "sub\\com4.dat", "LPT1",
                                 "lpt3.x"};
    tmp.MakeDir("c/sub");
    // Taken after sub was made, so that the comparison at the end finds any entry that a refused
    // call left behind, a temporary one included.
    const std::set<std::string> before = tmp.Names("c");
    for (const char* name : names) {
        SCOPED_TRACE(name);
        HFile handle = 0;
        std::uint16_t action = 0;
        // Each way of making an entry is tried with each name: open, make directory, move,
        // buffered stream and both replace calls. They must agree, or a name refused by one could
        // still come in through another.
        EXPECT_EQ(DosOpen(name, &handle, &action, 0, 0, kOpenNewCreate | kOpenExistReplace,
                          kAccessReadWrite | kShareDenyWrite, 0),
                  kErrPathNotFound);
        EXPECT_EQ(DosMkDir(name, 0), kErrPathNotFound);
        EXPECT_EQ(DosMove("old.txt", name, 0), kErrPathNotFound);
        Result error = 0;
        EXPECT_EQ(PlatFOpen(name, "w", &error), nullptr);
        EXPECT_EQ(error, kErrPathNotFound);
        EXPECT_EQ(DosReplaceBegin(name, &handle), kErrPathNotFound);
        EXPECT_EQ(DosReplaceFile(name, "x", 1), kErrPathNotFound);
    }
    EXPECT_EQ(tmp.Names("c"), before);
    EXPECT_EQ(tmp.Names("c/sub"), std::set<std::string>{});
    EXPECT_EQ(Read("old.txt"), "content");
    // Host files that have such names are still listed, opened and replaced through them.
    for (const char* host : {"a+b.txt", "con", "[x].txt", " lead"}) Write(host, host);
    EXPECT_EQ(HostPath("C:\\A+B.TXT"), c + "/a+b.txt");
    EXPECT_EQ(HostPath("C:\\CON"), c + "/con");
    EXPECT_EQ(HostPath("C:\\[x].txt"), c + "/[x].txt");
    EXPECT_EQ(HostPath("C:\\ lead"), c + "/ lead");
    HFile file = Open("C:\\CON", 0x01, 0x20);
    char buffer[8] = {};
    std::uint16_t done = 0;
    EXPECT_EQ(DosRead(file, buffer, sizeof buffer, &done), 0);
    EXPECT_EQ(std::string(buffer, done), "con");
    EXPECT_EQ(DosClose(file), 0);
    EXPECT_EQ(DosReplaceFile("C:\\A+B.TXT", "new", 3), 0);
    EXPECT_EQ(Read("a+b.txt"), "new");
    // Moving away from such a name is allowed, as just the new name has to be one that DOS can
    // hold.
    EXPECT_EQ(DosMove("C:\\[x].txt", "C:\\X.TXT", 0), 0);
    EXPECT_EQ(Read("X.TXT"), "[x].txt");
}

TEST_F(FilesTest, MoveRenamesWithinADrive) {
    Write("old.txt", "content");
    Write("taken.txt", "other");
    // An existing target is refused, where the host's own rename would silently replace it. The
    // last check of the test confirms that taken.txt kept its contents.
    EXPECT_EQ(DosMove("OLD.TXT", "TAKEN.TXT", 0), kErrAccessDenied);
    // Both drives lie in the same temporary tree, so the host might well be able to rename across
    // them. The refusal goes by the drive letters, and a caller must copy instead.
    EXPECT_EQ(DosMove("OLD.TXT", "D:\\OLD.TXT", 0), kErrNotSameDevice);
    EXPECT_EQ(DosMove("MISSING.TXT", "X.TXT", 0), kErrFileNotFound);
    EXPECT_EQ(DosMove("OLD.TXT", "nodir\\X.TXT", 0), kErrPathNotFound);
    tmp.MakeDir("c/dir");
    EXPECT_EQ(DosMove("OLD.TXT", "dir\\Moved.txt", 0), 0);
    EXPECT_EQ(tmp.Read("c/dir/Moved.txt"), "content");
    EXPECT_FALSE(Exists("old.txt"));
    // A change of case renames the file itself.
    EXPECT_EQ(DosMove("dir\\MOVED.TXT", "dir\\MOVED.TXT", 0), 0);
    EXPECT_EQ(tmp.Read("c/dir/MOVED.TXT"), "content");
    EXPECT_FALSE(tmp.Exists("c/dir/Moved.txt"));
    // Directories move too.
    EXPECT_EQ(DosMove("DIR", "FOLDER", 0), 0);
    EXPECT_EQ(tmp.Read("c/FOLDER/MOVED.TXT"), "content");
    EXPECT_EQ(Read("taken.txt"), "other");
}

TEST_F(FilesTest, FileInfoDatesAndCopiedTimes) {
    Write("src.txt", "abc");
    // UTIME_OMIT leaves the access time as it is; the second element, filled in below, is the
    // write time. It is made with mktime, as DOS dates are local time.
    timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
    std::tm when{};
    when.tm_year = 2003 - 1900;
    when.tm_mon = 4;
    when.tm_mday = 17;
    when.tm_hour = 13;
    when.tm_min = 45;
    when.tm_sec = 31;
    when.tm_isdst = -1;
    times[1].tv_sec = std::mktime(&when);
    times[1].tv_nsec = 123456789;
    ASSERT_EQ(utimensat(AT_FDCWD, (c + "/src.txt").c_str(), times, 0), 0);
    HFile source = Open("SRC.TXT", 0x01, 0x20);
    FileStatus status{};
    ASSERT_EQ(DosQFileInfo(source, 1, &status, sizeof status), 0);
    // The date packs the years since 1980, the month and the day: 23, 5 and 17 for 17 May 2003.
    // The time packs hour, minute and half the seconds, so 31 seconds become 15.
    EXPECT_EQ(status.writeDate, (23 << 9) | (5 << 5) | 17);
    EXPECT_EQ(status.writeTime, (13 << 11) | (45 << 5) | 15);
    EXPECT_EQ(status.size, 3u);
    EXPECT_EQ(status.attr, 0);
    EXPECT_EQ(DosQFileInfo(source, 2, &status, sizeof status), kErrInvalidParameter);
    // The status record has 22 bytes, so 21 are one too few. Level 1 is the one that the call
    // knows; level 2 above is refused before the buffer counts.
    EXPECT_EQ(DosQFileInfo(source, 1, &status, 21), kErrBufferTooSmall);

    HFile target = Open("DST.TXT", 0x12, 0x22);
    ASSERT_EQ(DosSetFileInfo(target, 1, &status, sizeof status), 0);
    struct stat host {};
    ASSERT_EQ(stat((c + "/DST.TXT").c_str(), &host), 0);
    // 15 times two gives 30 seconds where the source has 31: a date that goes through the packed
    // record loses the odd second and the fraction.
    EXPECT_EQ(host.st_mtime, times[1].tv_sec - 1) << "two-second resolution";
    // Goes from host file to host file without the packed form, so the odd second and the
    // nanoseconds arrive whole. A copy that is to keep exact dates must use this call and not
    // DosSetFileInfo.
    ASSERT_EQ(PlatCopyFileTimes(source, target), 0);
    ASSERT_EQ(stat((c + "/DST.TXT").c_str(), &host), 0);
    EXPECT_EQ(host.st_mtim.tv_sec, times[1].tv_sec);
    EXPECT_EQ(host.st_mtim.tv_nsec, 123456789);
    FileStatus bad = status;
    bad.writeDate = (23 << 9) | (13 << 5) | 1;  // month 13
    EXPECT_EQ(DosSetFileInfo(target, 1, &bad, sizeof bad), kErrInvalidParameter);
    EXPECT_EQ(PlatCopyFileTimes(source, 200), kErrInvalidHandle);
    EXPECT_EQ(DosClose(source), 0);
    EXPECT_EQ(DosClose(target), 0);
}

TEST_F(FilesTest, CopyFileModeGivesTheSourcesPermissionBits) {
    Write("PROG.EXE", "program");
    Write("COPY.EXE", "program");
    ASSERT_EQ(chmod((c + "/PROG.EXE").c_str(), 0755), 0);
    ASSERT_EQ(chmod((c + "/COPY.EXE").c_str(), 0600), 0);
    // The umask is fixed for the test, since the expected bits depend on it: 022 takes the write
    // bits from group and others, which turns 0777 into 0755. The value the process had is put
    // back below.
    mode_t mask = umask(022);
    EXPECT_EQ(PlatCopyFileMode("C:\\PROG.EXE", "C:\\COPY.EXE"), 0);
    struct stat host {};
    ASSERT_EQ(stat((c + "/COPY.EXE").c_str(), &host), 0);
    EXPECT_EQ(host.st_mode & 0777, 0755u);
    ASSERT_EQ(chmod((c + "/PROG.EXE").c_str(), 0777), 0);
    EXPECT_EQ(PlatCopyFileMode("C:\\PROG.EXE", "C:\\COPY.EXE"), 0);
    ASSERT_EQ(stat((c + "/COPY.EXE").c_str(), &host), 0);
    EXPECT_EQ(host.st_mode & 0777, 0755u) << "the umask applies";
    // Each pair is the source's mode and the copy's. The owner's write bit is added: 0555 becomes
    // 0755, 0444 becomes 0644 and 0500 becomes 0700. The other bits are the source's.
    for (auto [source, copy] : {std::pair{0555u, 0755u}, {0444u, 0644u}, {0500u, 0700u}}) {
        ASSERT_EQ(chmod((c + "/PROG.EXE").c_str(), source), 0);
        EXPECT_EQ(PlatCopyFileMode("C:\\PROG.EXE", "C:\\COPY.EXE"), 0);
        ASSERT_EQ(stat((c + "/COPY.EXE").c_str(), &host), 0);
        EXPECT_EQ(host.st_mode & 0777, copy) << "the owner may always write the copy";
    }
    umask(mask);
    // Either side missing gives the same error, and the call does not create the copy.
    EXPECT_EQ(PlatCopyFileMode("C:\\NONE.EXE", "C:\\COPY.EXE"), kErrFileNotFound);
    EXPECT_EQ(PlatCopyFileMode("C:\\PROG.EXE", "C:\\NONE.EXE"), kErrFileNotFound);
}

TEST_F(FilesTest, PackTimeClampsToTheRecordRange) {
    const char* saved = std::getenv("TZ");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    std::string savedValue = saved != nullptr ? saved : "";
    setenv("TZ", "UTC", 1);
    // The zone is read again after each change of TZ; the packing works in local time, and the
    // expected values are for UTC.
    tzset();
    struct Case {
        long long seconds;
        std::uint16_t date, time;
    };
    // The date holds year - 1980 from bit 9, the month from bit 5 and the day; the time holds the
    // hour from bit 11, the minute from bit 5 and half the seconds. For 2001-09-09 01:46:40 this
    // gives 21, 9, 9 and 1, 46, 20. Times before 1980 become its first moment, and times after
    // 2107 the last one that the fields can hold.
    const Case cases[] = {
        {0, (0 << 9) | (1 << 5) | 1, 0},                                    // 1970: clamped
        {-5000000000LL, (0 << 9) | (1 << 5) | 1, 0},                        // long before
        {315532800, (0 << 9) | (1 << 5) | 1, 0},                            // 1980-01-01 00:00
        {315532801, (0 << 9) | (1 << 5) | 1, 0},                            // odd second: down
        {1000000000, (21 << 9) | (9 << 5) | 9, (1 << 11) | (46 << 5) | 20},  // 2001-09-09 01:46:40
        {4354819199LL, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},  // 2107 end
        {4354819200LL, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},  // 2108
        {99999999999999LL, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
    };
    for (const Case& test : cases) {
        std::uint16_t date = 0, time = 0;
        PlatPackTime(test.seconds, &date, &time);
        EXPECT_EQ(date, test.date) << test.seconds;
        EXPECT_EQ(time, test.time) << test.seconds;
    }
    if (saved != nullptr) {
        setenv("TZ", savedValue.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST_F(FilesTest, OldFilesShowClampedDates) {
    Write("old.txt", "x");
    // 100 seconds after the start of 1970 lies before 1980 in every time zone, so this test needs
    // no fixed TZ.
    timespec times[2] = {{100, 0}, {100, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (c + "/old.txt").c_str(), times, 0), 0);
    FileFindBuf found = Find("OLD.TXT");
    EXPECT_EQ(found.writeDate, (0 << 9) | (1 << 5) | 1);
    EXPECT_EQ(found.writeTime, 0);
}

TEST_F(FilesTest, HugeFilesAreClampedInRecordsAndSeekable) {
    std::string path = c + "/huge.bin";
    int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    const long long size = 5LL << 30;
    ASSERT_EQ(ftruncate(fd, size), 0) << "sparse file";
    ASSERT_EQ(pwrite(fd, "tail", 4, size - 4), 4);
    close(fd);
    // The size field has 32 bits. It stays at its largest value instead of wrapping, since 5 GiB
    // cut to 32 bits would look like a file of 1 GiB.
    EXPECT_EQ(Find("HUGE.BIN").size, 0xFFFFFFFFu);
    HFile file = Open("HUGE.BIN", 0x01, 0x40);
    FileStatus status{};
    ASSERT_EQ(DosQFileInfo(file, 1, &status, sizeof status), 0);
    EXPECT_EQ(status.size, 0xFFFFFFFFu);
    std::uint32_t position = 0;
    // The file's real position is 4 bytes before the 5 GiB end; what is reported is the largest
    // value, for want of room. The read of "tail" proves that the handle itself stands at the
    // right place.
    ASSERT_EQ(DosChgFilePtr(file, -4, kSeekEnd, &position), 0);
    EXPECT_EQ(position, 0xFFFFFFFFu);
    char buffer[8] = {};
    std::uint16_t done = 0;
    ASSERT_EQ(DosRead(file, buffer, sizeof buffer, &done), 0);
    EXPECT_EQ(std::string(buffer, done), "tail");
    // From the start the distance counts unsigned: 3 GiB is reachable.
    ASSERT_EQ(DosChgFilePtr(file, static_cast<std::int32_t>(0xC0000000u), kSeekBegin, &position), 0);
    // As a signed number this distance is negative, and from the current position or the end it
    // would count so. From the beginning a negative distance makes no sense, which frees the upper
    // half of the range.
    EXPECT_EQ(position, 0xC0000000u);
    EXPECT_EQ(DosClose(file), 0);
}

TEST_F(FilesTest, SymlinksAreFollowedAndRemovedAlone) {
    tmp.MakeDir("c/target");
    Write("target/inside.txt", "inside");
    Write("file.txt", "file");
    ASSERT_EQ(symlink((c + "/target").c_str(), (c + "/dirlink").c_str()), 0);
    ASSERT_EQ(symlink((c + "/target").c_str(), (c + "/dirlink2").c_str()), 0);
    ASSERT_EQ(symlink((c + "/file.txt").c_str(), (c + "/filelink").c_str()), 0);
    ASSERT_EQ(symlink((c + "/nowhere").c_str(), (c + "/dangling").c_str()), 0);
    // A link shows the attributes, the contents and the size of what it leads to, and a path may
    // lead through it. FILELINK therefore has the 4 bytes of file.txt and not the length of the
    // link.
    EXPECT_EQ(Find("DIRLINK").attr, kAttrDirectory);
    EXPECT_EQ(List("C:\\DIRLINK\\*.*", kAttrDirectory),
              (std::vector<std::string>{".", "..", "INSIDE.TXT"}));
    HFile file = Open("DIRLINK\\INSIDE.TXT", 0x01, 0x20);
    char buffer[16] = {};
    std::uint16_t done = 0;
    ASSERT_EQ(DosRead(file, buffer, sizeof buffer, &done), 0);
    EXPECT_EQ(std::string(buffer, done), "inside");
    EXPECT_EQ(DosClose(file), 0);
    EXPECT_EQ(Find("FILELINK").size, 4u);

    // A dangling link is an empty file that cannot be written through.
    FileFindBuf dangling = Find("DANGLING");
    EXPECT_EQ(dangling.size, 0u);
    EXPECT_EQ(dangling.attr, 0);
    // The handle is a real one as far as the caller can see: reading gives 0 bytes and the status
    // shows size 0. Without this, a listed name would fail to open for no reason that DOS could
    // express.
    file = Open("DANGLING", 0x01, 0x20);
    ASSERT_EQ(DosRead(file, buffer, sizeof buffer, &done), 0);
    EXPECT_EQ(done, 0);
    FileStatus status{};
    EXPECT_EQ(DosQFileInfo(file, 1, &status, sizeof status), 0);
    EXPECT_EQ(status.size, 0u);
    EXPECT_EQ(DosClose(file), 0);
    Open("DANGLING", 0x12, 0x22, kErrAccessDenied);
    EXPECT_FALSE(Exists("nowhere")) << "nothing was created through the link";

    // Removing a link removes the link only.
    EXPECT_EQ(DosRmDir("DIRLINK", 0), 0);
    EXPECT_EQ(DosDelete("DIRLINK2", 0), 0);
    EXPECT_EQ(DosDelete("FILELINK", 0), 0);
    EXPECT_EQ(DosDelete("DANGLING", 0), 0);
    EXPECT_FALSE(Exists("dirlink"));
    EXPECT_FALSE(Exists("dirlink2"));
    EXPECT_FALSE(Exists("filelink"));
    EXPECT_FALSE(Exists("dangling"));
    EXPECT_EQ(tmp.Read("c/target/inside.txt"), "inside");
    EXPECT_EQ(Read("file.txt"), "file");
}

// The calls that act on an entry by its path see a link as what it shows (a dangling one as
// an empty file) and refuse to act on a drive's root.
TEST_F(FilesTest, CallsByPathOnLinksAndRoots) {
    tmp.MakeDir("c/target");
    Write("file.txt", "file");
    ASSERT_EQ(symlink((c + "/target").c_str(), (c + "/dirlink").c_str()), 0);
    ASSERT_EQ(symlink((c + "/file.txt").c_str(), (c + "/filelink").c_str()), 0);
    ASSERT_EQ(symlink((c + "/nowhere").c_str(), (c + "/dangling").c_str()), 0);

    struct Mode {
        const char* path;
        std::uint16_t attr;
    };
    const Mode modes[] = {
        {"DIRLINK", kAttrDirectory}, {"FILELINK", 0}, {"DANGLING", 0},
        {"C:\\", kAttrDirectory},   {"TARGET", kAttrDirectory},
    };
    for (const Mode& mode : modes) {
        // Starts at a value that no entry has, so a call that returns success without storing the
        // attribute is noticed even where 0 is expected.
        std::uint16_t attr = 0xFFFF;
        EXPECT_EQ(DosQFileMode(mode.path, &attr, 0), 0) << mode.path;
        EXPECT_EQ(attr, mode.attr) << mode.path;
    }
    std::uint16_t attr = 0;
    EXPECT_EQ(DosQFileMode("MISSING", &attr, 0), kErrFileNotFound);

    // A link to a file, or to nothing, counts as a file here, so removing it as a directory is
    // refused. A missing name gets the other error.
    EXPECT_EQ(DosRmDir("FILELINK", 0), kErrAccessDenied);
    EXPECT_EQ(DosRmDir("DANGLING", 0), kErrAccessDenied);
    EXPECT_EQ(DosRmDir("MISSING", 0), kErrPathNotFound);
    EXPECT_EQ(DosDelete("C:\\", 0), kErrAccessDenied);
    EXPECT_EQ(DosDelete("TARGET", 0), kErrAccessDenied);
    EXPECT_EQ(DosMove("C:\\", "ROOT", 0), kErrAccessDenied);
    // With the target on another drive the difference of drives is reported first, before the
    // refusal to move a root.
    EXPECT_EQ(DosMove("C:\\", "D:\\ROOT", 0), kErrNotSameDevice);

    char found[80];
    // The search finds files. A dangling link counts as an empty one and is found, while a
    // directory of the right name is passed over. The result is the full path in upper case.
    EXPECT_EQ(DosSearchPath(0, "C:\\", "dangling", found, sizeof found), 0);
    EXPECT_STREQ(found, "C:\\DANGLING");
    EXPECT_EQ(DosSearchPath(0, "C:\\", "target", found, sizeof found), kErrFileNotFound);

    // A dangling link moves as the link it is; nothing is made where it points.
    EXPECT_EQ(DosMove("DANGLING", "MOVED", 0), 0);
    struct stat moved {};
    // lstat looks at the link itself; stat would follow it to the missing target and fail.
    ASSERT_EQ(lstat((c + "/MOVED").c_str(), &moved), 0);
    EXPECT_TRUE(S_ISLNK(moved.st_mode));
    EXPECT_FALSE(Exists("dangling"));
    EXPECT_FALSE(Exists("nowhere"));
    EXPECT_TRUE(tmp.Exists("c/target"));
    EXPECT_EQ(Read("file.txt"), "file");
}

TEST_F(FilesTest, SearchPathFindsFilesAlongAList) {
    tmp.MakeDir("c/bin");
    tmp.MakeDir("d/tools");
    Write("bin/tool.exe", "");
    tmp.Write("d/tools/other.exe", "");
    Write("here.exe", "");
    char result[80];
    // NOPE does not exist and is simply passed over; the directories are tried in order until one
    // has the file.
    EXPECT_EQ(DosSearchPath(0, "C:\\NOPE;C:\\BIN;D:\\TOOLS", "other.exe", result, sizeof result), 0);
    EXPECT_STREQ(result, "D:\\TOOLS\\OTHER.EXE");
    // A directory written with a closing backslash must not give a doubled one in the result.
    EXPECT_EQ(DosSearchPath(0, "C:\\BIN\\;D:\\TOOLS", "tool.exe", result, sizeof result), 0);
    EXPECT_STREQ(result, "C:\\BIN\\TOOL.EXE");
    // Bit 0 of the mode adds the current directory in front of the list. The file lies in C:\, so
    // it is missed without the bit and found with it.
    EXPECT_EQ(DosSearchPath(0, "C:\\BIN", "here.exe", result, sizeof result), kErrFileNotFound);
    EXPECT_EQ(DosSearchPath(1, "C:\\BIN", "here.exe", result, sizeof result), 0);
    EXPECT_STREQ(result, "C:\\HERE.EXE");
    // C:\BIN\TOOL.EXE has 15 characters and a closing zero, so 10 bytes are too few. The file was
    // found; it is the result that does not fit.
    EXPECT_EQ(DosSearchPath(0, "C:\\BIN", "tool.exe", result, 10), kErrBufferTooSmall);
    setenv("ZK_TEST_SEARCH", "C:\\BIN;D:\\TOOLS", 1);
    // Bit 1 of the mode makes the second argument the name of an environment variable that holds
    // the list. If the variable is not set, that is an error of its own and not a file that was
    // not found.
    EXPECT_EQ(DosSearchPath(2, "ZK_TEST_SEARCH", "other.exe", result, sizeof result), 0);
    EXPECT_STREQ(result, "D:\\TOOLS\\OTHER.EXE");
    unsetenv("ZK_TEST_SEARCH");
    EXPECT_EQ(DosSearchPath(2, "ZK_TEST_SEARCH", "other.exe", result, sizeof result),
              kErrEnvVarNotFound);
}

TEST_F(FilesTest, BufferedStreams) {
    // Starts as non-zero, so the check for 0 shows that a successful open stores its result as
    // well.
    Result error = 1;
    std::FILE* out = PlatFOpen("C:\\Out.Txt", "wb", &error);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(error, 0);
    std::fputs("line\r\n", out);
    // A second writer is kept out while the first holds the file.
    EXPECT_EQ(PlatFOpen("OUT.TXT", "w", &error), nullptr);
    EXPECT_EQ(error, kErrSharingViolation);
    std::fclose(out);
    EXPECT_EQ(Read("Out.Txt"), "line\r\n");
    std::FILE* in = PlatFOpen("out.txt", "rb", &error);
    ASSERT_NE(in, nullptr);
    char buffer[16] = {};
    EXPECT_NE(std::fgets(buffer, sizeof buffer, in), nullptr);
    EXPECT_STREQ(buffer, "line\r\n");
    std::fclose(in);
    std::FILE* append = PlatFOpen("out.txt", "a", &error);
    ASSERT_NE(append, nullptr);
    // Appending keeps what is there, and the name out.txt finds Out.Txt, so no second file comes
    // into being.
    std::fputs("more", append);
    std::fclose(append);
    EXPECT_EQ(Read("Out.Txt"), "line\r\nmore");
    EXPECT_EQ(PlatFOpen("missing.txt", "r", &error), nullptr);
    EXPECT_EQ(error, kErrFileNotFound);
    EXPECT_EQ(PlatFOpen("nodir\\x.txt", "w", &error), nullptr);
    EXPECT_EQ(error, kErrPathNotFound);
    // An unknown mode is refused as a wrong parameter, although the file exists and could be read.
    EXPECT_EQ(PlatFOpen("out.txt", "q", &error), nullptr);
    EXPECT_EQ(error, kErrInvalidParameter);
    ASSERT_EQ(chmod((c + "/Out.Txt").c_str(), 0444), 0);
    EXPECT_EQ(PlatFOpen("out.txt", "r+", &error), nullptr);
    EXPECT_EQ(error, kErrAccessDenied);
}

TEST_F(FilesTest, StandardHandlesStayOpen) {
    std::uint16_t done = 0;
    EXPECT_EQ(DosWrite(2, "", 0, &done), 0);
    // Closing a standard handle succeeds but has no effect: the write after it still works.
    // Otherwise the next file opened could get the number 1 and receive the program's output.
    EXPECT_EQ(DosClose(1), 0);
    EXPECT_EQ(DosWrite(1, "", 0, &done), 0);
    // Handle 1 is for writing. The refusal comes even for 0 bytes and no buffer, so access is
    // checked before the amount.
    EXPECT_EQ(DosRead(1, nullptr, 0, &done), kErrAccessDenied);
}

TEST_F(FilesTest, TooManyOpenFiles) {
    Write("many.txt", "");
    std::vector<HFile> handles;
    Result rc = 0;
    // The bound of 400 ends the loop should the limit fail to appear; the check below then sees a
    // result of 0. Mode 0x40 reads and denies nothing, so the opens cannot get in one another's
    // way and the limit is what stops them.
    while (handles.size() < 400) {
        HFile handle = 0;
        std::uint16_t action = 0;
        rc = DosOpen("MANY.TXT", &handle, &action, 0, 0, 0x01, 0x40, 0);
        if (rc != 0) break;
        handles.push_back(handle);
    }
    EXPECT_EQ(rc, kErrTooManyOpenFiles);
    // At least 200 files must be open at once before the error comes. The handles are closed again
    // so that the limit does not reach into later tests.
    EXPECT_GE(handles.size(), 200u);
    for (HFile handle : handles) EXPECT_EQ(DosClose(handle), 0);
}


TEST_F(FilesTest, SpecialFilesAreNeverOpened) {
    // Opening a pipe for reading would wait for a writer for ever; it is refused at once.
    ASSERT_EQ(mkfifo((c + "/pipe").c_str(), 0644), 0);
    Open("PIPE", 0x01, 0x40, kErrAccessDenied);
    Open("PIPE", 0x01, 0x22, kErrAccessDenied);
    Open("PIPE", 0x12, 0x22, kErrAccessDenied);
    Result error = 0;
    EXPECT_EQ(PlatFOpen("PIPE", "r", &error), nullptr);
    EXPECT_EQ(error, kErrAccessDenied);
    EXPECT_EQ(PlatFOpen("PIPE", "w", &error), nullptr);
    EXPECT_EQ(error, kErrAccessDenied);
    std::uint16_t attr = 0;
    ASSERT_EQ(DosQFileMode("PIPE", &attr, 0), 0);
    EXPECT_EQ(attr, kAttrSystem);
    // Devices reached through Z: are refused the same way.
    HFile handle = 0;
    std::uint16_t action = 0;
    EXPECT_EQ(DosOpen("Z:\\DEV\\NULL", &handle, &action, 0, 0, 0x01, 0x42, 0), kErrAccessDenied);
}

// An entry that its directory's listing showed as a regular file is opened as what it is now:
// one replaced since by a pipe, a directory, a dangling link or a read-only file gets exactly
// the answer it would have had in a fresh run, and a pipe is never opened at all (a watch
// on it sees no open).
TEST_F(FilesTest, EntriesReplacedSinceTheListingOpenAsWhatTheyAreNow) {
    const char* names[] = {"pipe.txt", "dir.txt", "gone.txt", "locked.txt", "plain.txt"};
    for (const char* name : names) Write(name, "old");
    // Opening each name once makes the file services read the directory and take all five for
    // regular files. The replacements below then contradict what was noted.
    for (const char* name : names) {
        std::string dos = "C:\\" + std::string(name);
        HFile file = Open(dos.c_str(), 0x01, 0x40);
        EXPECT_EQ(DosClose(file), 0);
    }
    auto replaceBy = [&](const char* name, const std::function<void(const std::string&)>& make) {
        std::string fresh = c + "/fresh";
        make(fresh);
        // The new entry is made beside the old one and renamed over it, so the name passes from
        // the old entry to the new in one step.
        ASSERT_EQ(rename(fresh.c_str(), (c + "/" + name).c_str()), 0) << name;
    };
    replaceBy("pipe.txt", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); });
    replaceBy("dir.txt", [&](const std::string& at) {
        // The host does not rename a directory over a file, so here the old file has to go first.
        ASSERT_EQ(unlink((c + "/dir.txt").c_str()), 0);
        ASSERT_EQ(mkdir(at.c_str(), 0755), 0);
    });
    replaceBy("gone.txt", [](const std::string& at) { ASSERT_EQ(symlink("/nowhere/at/all", at.c_str()), 0); });
    replaceBy("locked.txt", [](const std::string& at) {
        test::WriteHostFile(at, "new");
        ASSERT_EQ(chmod(at.c_str(), 0444), 0);
    });

    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch reports an open of the pipe by anyone. Checking the error code would not be
    // enough, as a call could open the pipe first and refuse it afterwards.
    ASSERT_GE(inotify_add_watch(watch, (c + "/pipe.txt").c_str(), IN_OPEN), 0);
    const std::uint16_t modes[] = {0x40, 0x22, 0x12}, flags[] = {0x01, 0x12};
    // Three modes and two flags less the one combination left out make five attempts, followed by
    // two through streams.
    for (std::uint16_t mode : modes) {
        for (std::uint16_t flag : flags) {
            if (mode == 0x40 && flag == 0x12) continue;  // replacing needs writing
            Open("PIPE.TXT", flag, mode, kErrAccessDenied);
        }
    }
    Result error = 0;
    EXPECT_EQ(PlatFOpen("PIPE.TXT", "r", &error), nullptr);
    EXPECT_EQ(error, kErrAccessDenied);
    EXPECT_EQ(PlatFOpen("PIPE.TXT", "a", &error), nullptr);
    EXPECT_EQ(error, kErrAccessDenied);
    char events[4096];
    // The watch does not block, so with no event waiting the read returns -1 at once. Any event
    // would give a positive count.
    EXPECT_LT(read(watch, events, sizeof events), 0) << "the pipe was opened";
    close(watch);

    Open("DIR.TXT", 0x01, 0x40, kErrAccessDenied);
    Open("DIR.TXT", 0x01, 0x22, kErrAccessDenied);
    EXPECT_EQ(PlatFOpen("DIR.TXT", "r", &error), nullptr);
    EXPECT_EQ(error, kErrAccessDenied);

    // The dangling link reads as an empty file and refuses writing.
    HFile file = Open("GONE.TXT", 0x01, 0x40);
    char buffer[8];
    // Set to a value other than the expected 0, so that a read which leaves the count untouched is
    // noticed.
    std::uint16_t done = 9;
    EXPECT_EQ(DosRead(file, buffer, sizeof buffer, &done), 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(DosClose(file), 0);
    Open("GONE.TXT", 0x01, 0x22, kErrAccessDenied);
    Open("GONE.TXT", 0x12, 0x42, kErrAccessDenied);
    EXPECT_EQ(PlatFOpen("GONE.TXT", "w", &error), nullptr);
    EXPECT_EQ(error, kErrAccessDenied);

    // The read-only file is read, never written, whoever runs the test.
    Open("LOCKED.TXT", 0x01, 0x21, kErrAccessDenied);
    Open("LOCKED.TXT", 0x12, 0x42, kErrAccessDenied);
    EXPECT_EQ(PlatFOpen("LOCKED.TXT", "r+", &error), nullptr);
    EXPECT_EQ(error, kErrAccessDenied);
    file = Open("LOCKED.TXT", 0x01, 0x40);
    EXPECT_EQ(DosRead(file, buffer, sizeof buffer, &done), 0);
    EXPECT_EQ(std::string(buffer, done), "new");
    EXPECT_EQ(DosClose(file), 0);
    EXPECT_EQ(Read("locked.txt"), "new");

    // The file left alone is read and written as before, and the writes reach it.
    file = Open("PLAIN.TXT", 0x01, 0x42);
    // Overwrites the three old bytes in place. That the host file then holds "NEW" shows the
    // handle belongs to the file under that name and not to a stale one.
    EXPECT_EQ(DosWrite(file, "NEW", 3, &done), 0);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(DosClose(file), 0);
    EXPECT_EQ(Read("plain.txt"), "NEW");
    std::FILE* stream = PlatFOpen("PLAIN.TXT", "a", &error);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::fputs("!", stream), 1);
    EXPECT_EQ(std::fclose(stream), 0);
    EXPECT_EQ(Read("plain.txt"), "NEW!");

    // A fresh run, whose listing is read now, gives the same answers.
    PlatFilesReset();
    ASSERT_EQ(PlatFilesInit(("C=" + c).c_str(), nullptr), 0);
    Open("C:\\PIPE.TXT", 0x01, 0x40, kErrAccessDenied);
    Open("C:\\DIR.TXT", 0x01, 0x40, kErrAccessDenied);
    Open("C:\\GONE.TXT", 0x01, 0x22, kErrAccessDenied);
    Open("C:\\LOCKED.TXT", 0x01, 0x21, kErrAccessDenied);
    EXPECT_EQ(DosClose(Open("C:\\GONE.TXT", 0x01, 0x40)), 0);
    EXPECT_EQ(DosClose(Open("C:\\LOCKED.TXT", 0x01, 0x40)), 0);
}

TEST_F(FilesTest, NullArgumentsAreRefused) {
    HFile handle = 0;
    std::uint16_t action = 0, done = 0;
    // A missing name counts as a path that cannot be found, as PlatHostPath has it too; a missing
    // place for a result is an invalid parameter.
    EXPECT_EQ(DosOpen(nullptr, &handle, &action, 0, 0, 0x01, 0x20, 0), kErrPathNotFound);
    EXPECT_EQ(DosOpen("X.TXT", nullptr, &action, 0, 0, 0x01, 0x20, 0), kErrInvalidParameter);
    Write("x.txt", "x");
    handle = Open("X.TXT", 0x01, 0x42);
    // The handle is valid and 5 bytes are asked for, so it is the missing buffer that is refused.
    // With 0 bytes a null buffer reaches other checks, as StandardHandlesStayOpen shows.
    EXPECT_EQ(DosRead(handle, nullptr, 5, &done), kErrInvalidParameter);
    EXPECT_EQ(DosWrite(handle, nullptr, 5, &done), kErrInvalidParameter);
    EXPECT_EQ(DosQFileInfo(handle, 1, nullptr, 22), kErrInvalidParameter);
    EXPECT_EQ(DosClose(handle), 0);
    EXPECT_EQ(DosQFileMode("X.TXT", nullptr, 0), kErrInvalidParameter);
    EXPECT_EQ(DosQCurDisk(nullptr, nullptr), kErrInvalidParameter);
    std::uint16_t count = 1;
    HDir dir = kHdirCreate;
    EXPECT_EQ(DosFindFirst("*.*", &dir, 0, nullptr, 36, &count, 0), kErrInvalidParameter);
    EXPECT_EQ(DosSearchPath(0, nullptr, "x", nullptr, 0), kErrInvalidParameter);
    std::string host;
    EXPECT_EQ(PlatHostPath(nullptr, host, false), kErrPathNotFound);
}

TEST_F(FilesTest, ServicesSetThemselvesUpWhenNotInitialised) {
    // HOME and ZK_DRIVES belong to the process. Their values are copied before they are changed,
    // as the pointers may not outlive the change, and put back at the end.
    const char* saved = std::getenv("HOME");
    std::string savedHome = saved != nullptr ? saved : "";
    setenv("HOME", c.c_str(), 1);
    const char* savedDrives = std::getenv("ZK_DRIVES");
    std::string savedDrivesValue = savedDrives != nullptr ? savedDrives : "";
    unsetenv("ZK_DRIVES");
    // Undoes the mapping that SetUp made. The next Dos call finds nothing set up and must do it
    // itself, and with ZK_DRIVES unset it takes the home directory as C:.
    PlatFilesReset();
    std::uint16_t drive = 0;
    std::uint32_t map = 0;
    EXPECT_EQ(DosQCurDisk(&drive, &map), 0);
    EXPECT_NE(map & (1u << 2), 0u);
    EXPECT_EQ(HostPath("C:\\"), c);
    if (saved != nullptr) {
        setenv("HOME", savedHome.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
    if (savedDrives != nullptr) setenv("ZK_DRIVES", savedDrivesValue.c_str(), 1);
}

// Every name a search shows must lead back to exactly the host entry it stands for.
class AliasTest : public FilesTest {
protected:
    // The host names of the tree's awkward cases; each file holds its own host name.
    const std::vector<std::string> names = {
        "readme.txt",      "NOTES.TXT",       "Notes.txt",     "LongFileName.txt",
        "longfilename.TXT", "archive.tar.gz", "my file.txt",   ".bashrc",
        "caf\xC3\xA9.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt",     "bad\x01name",
        "bad\xFFname",     "new\nline",       "bad_name",      "trailing."};

    void MakeTree(const std::string& directory, bool reverse) {
        tmp.MakeDir("c/" + directory);
        std::vector<std::string> order = names;
        // The same names in the opposite order of creation, since the order in which a host hands
        // out a directory's entries may depend on it.
        if (reverse) std::reverse(order.begin(), order.end());
        for (const std::string& name : order) tmp.Write("c/" + directory + "/" + name, name);
    }

    // name -> host path, for every entry a search of the directory shows.
    std::vector<std::pair<std::string, std::string>> Shown(const std::string& directory) {
        std::vector<std::pair<std::string, std::string>> shown;
        std::string pathPattern = "C:\\" + directory + "\\*.*";
        // The hidden mask brings in .bashrc beside the plain files; directories and the dots are
        // left out, so the list has one entry for each name that MakeTree wrote.
        for (const std::string& name : List(pathPattern.c_str(), kAttrHidden)) {
            shown.emplace_back(name, HostPath(("C:\\" + directory + "\\" + name).c_str()));
        }
        return shown;
    }
};

TEST_F(AliasTest, EveryShownNameOpensItsOwnFile) {
    MakeTree("tree", false);
    auto shown = Shown("tree");
    ASSERT_EQ(shown.size(), names.size());
    std::vector<std::string> hosts;
    for (const auto& [dos, host] : shown) {
        std::string upper;
        EXPECT_LE(dos.size(), 12u);
        EXPECT_NE(dos[0], '.');
        ASSERT_EQ(host.rfind(c + "/tree/", 0), 0u) << dos << " -> " << host;
        // The 6 is the length of "/tree/". Each file holds its own host name, so comparing the
        // contents with the rest of the path shows that the alias leads to the right file and not
        // to a look-alike.
        std::string hostName = host.substr(c.size() + 6);
        EXPECT_EQ(test::ReadHostFile(host), hostName) << dos;
        hosts.push_back(hostName);
        // Through the handle too.
        HFile file = Open(("C:\\TREE\\" + dos).c_str(), 0x01, 0x20);
        char buffer[64] = {};
        std::uint16_t done = 0;
        EXPECT_EQ(DosRead(file, buffer, sizeof buffer, &done), 0);
        EXPECT_EQ(std::string(buffer, done), hostName) << dos;
        EXPECT_EQ(DosClose(file), 0);
    }
    std::sort(hosts.begin(), hosts.end());
    std::vector<std::string> all = names;
    std::sort(all.begin(), all.end());
    // The names shown are as many as the host names, and the host names behind them are the full
    // set, so no two aliases share a file.
    EXPECT_EQ(hosts, all) << "one shown name per host name";

    const std::pair<const char*, const char*> expected[] = {
        {"README.TXT", "readme.txt"},     {"NOTES.TXT", "NOTES.TXT"},
        {"NOTES~1.TXT", "Notes.txt"},     {"LONGFI~1.TXT", "LongFileName.txt"},
        {"LONGFI~2.TXT", "longfilename.TXT"}, {"ARCHIV~1.GZ", "archive.tar.gz"},
        {"MYFILE~1.TXT", "my file.txt"},  {"BASHRC~1", ".bashrc"},
        {"CAF\x90.TXT", "caf\xC3\xA9.txt"}, {"__~1.TXT", "\xE6\x97\xA5\xE6\x9C\xAC.txt"},
        {"BAD_NAME", "bad_name"},         {"TRAILI~1", "trailing."},
    };
    // An entry whose host name already is a valid 8.3 name in upper case keeps it: NOTES.TXT
    // stays, and Notes.txt becomes NOTES~1.TXT. Others are numbered in byte order, so
    // LongFileName.txt gets ~1 before longfilename.TXT. The é of the café name becomes É, 0x90 in
    // code page 437, and each of the two Japanese characters becomes an underscore.
    for (const auto& [dos, host] : expected) {
        EXPECT_EQ(HostPath((std::string("C:\\TREE\\") + dos).c_str()), c + "/tree/" + host) << dos;
    }
    EXPECT_EQ(Find("C:\\TREE\\BASHRC~1").attr, kAttrHidden);
    // Long host names are found as written, and case-insensitively when only one matches.
    EXPECT_EQ(HostPath("C:\\TREE\\archive.TAR.gz"), c + "/tree/archive.tar.gz");
    EXPECT_EQ(HostPath("C:\\TREE\\.bashrc"), c + "/tree/.bashrc");
    EXPECT_EQ(HostPath("C:\\TREE\\LongFileName.txt"), c + "/tree/LongFileName.txt");
    // Neither host name is spelt like this, and ignoring case both fit. Choosing one would be a
    // guess, so the answer is that there is no such file.
    EXPECT_EQ(HostPath("C:\\TREE\\LONGFILENAME.txt"), "error 2") << "two host names match";
    // Read as a DOS name this is NOTES.TXT, which belongs to another file. The DOS name goes
    // before the exact host spelling; Notes.txt itself is reached as NOTES~1.TXT.
    EXPECT_EQ(HostPath("C:\\TREE\\Notes.txt"), c + "/tree/NOTES.TXT") << "the 8.3 name first";
    // Names with control characters or invalid bytes: found exactly, never by look-alikes.
    EXPECT_EQ(HostPath("C:\\TREE\\bad\x01name"), c + "/tree/bad\x01name");
    EXPECT_EQ(HostPath("C:\\TREE\\bad\xFFname"), c + "/tree/bad\xFFname");
    EXPECT_EQ(HostPath("C:\\TREE\\new\nline"), c + "/tree/new\nline");
    // An alias that was not handed out matches nothing, even though several entries begin with
    // BAD_NA or something close to it.
    EXPECT_EQ(HostPath("C:\\TREE\\BAD_NA~9"), "error 2");
}

TEST_F(AliasTest, SameNamesInEveryRunWhateverTheReadOrder) {
    MakeTree("one", false);
    MakeTree("two", true);
    auto first = Shown("one");
    std::string list = "C=" + c + ":D=" + d;
    // Forgets the aliases given so far, so the second listing has to work them out anew. They must
    // come out the same, or a name noted in one run would mean another file in the next.
    PlatFilesReset();
    ASSERT_EQ(PlatFilesInit(list.c_str(), nullptr), 0);
    auto again = Shown("one");
    EXPECT_EQ(again, first) << "a fresh run of an unchanged directory";
    auto other = Shown("two");
    ASSERT_EQ(other.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(other[i].first, first[i].first);
        // The 5 is the length of "/one/" and of "/two/", which leaves the host names alone to
        // compare.
        EXPECT_EQ(other[i].second.substr(c.size() + 5), first[i].second.substr(c.size() + 5));
    }
}

TEST_F(AliasTest, AnAliasKeepsItsFileForTheRun) {
    tmp.MakeDir("c/dir");
    tmp.Write("c/dir/longname_b.txt", "b");
    EXPECT_EQ(List("C:\\DIR\\*.*", 0), (std::vector<std::string>{"LONGNA~1.TXT"}));
    tmp.Write("c/dir/longname_a.txt", "a");
    // longname_a.txt would sort first, yet it gets ~2: the number ~1 was given to longname_b.txt
    // in the first listing and stays with it for the run.
    EXPECT_EQ(List("C:\\DIR\\*.*", 0), (std::vector<std::string>{"LONGNA~1.TXT", "LONGNA~2.TXT"}));
    EXPECT_EQ(HostPath("C:\\DIR\\LONGNA~1.TXT"), c + "/dir/longname_b.txt");
    // After the file has gone its alias names nothing, not the other file.
    std::remove((c + "/dir/longname_b.txt").c_str());
    EXPECT_EQ(HostPath("C:\\DIR\\LONGNA~1.TXT"), "error 2");
    tmp.Write("c/dir/longname_c.txt", "c");
    // The number 1 is not given out again, so c gets ~3. If it were, a LONGNA~1.TXT that the user
    // saw before would now mean another file, and the delete below would take the wrong one.
    EXPECT_EQ(List("C:\\DIR\\*.*", 0), (std::vector<std::string>{"LONGNA~2.TXT", "LONGNA~3.TXT"}));
    EXPECT_EQ(DosDelete("C:\\DIR\\LONGNA~1.TXT", 0), kErrFileNotFound);
    EXPECT_TRUE(Exists("dir/longname_a.txt"));
    EXPECT_TRUE(Exists("dir/longname_c.txt"));
    // A new run numbers the directory afresh.
    std::string list = "C=" + c;
    ASSERT_EQ(PlatFilesInit(list.c_str(), nullptr), 0);
    // With the numbering started afresh, the two files left are counted in order, and ~1 now is
    // longname_a.txt.
    EXPECT_EQ(HostPath("C:\\DIR\\LONGNA~1.TXT"), c + "/dir/longname_a.txt");
}

TEST_F(AliasTest, DeleteAndRemoveTakeExactlyTheEntryNamed) {
    Write("Twin.txt", "mixed");
    Write("TWIN.TXT", "upper");
    Write("twin.txt", "lower");
    tmp.MakeDir("c/Dir");
    tmp.MakeDir("c/DIR");
    Write("DIR/keep.txt", "keep");
    EXPECT_EQ(List("C:\\*.*", kAttrDirectory),
              (std::vector<std::string>{"DIR", "DIR~1", "TWIN.TXT", "TWIN~1.TXT", "TWIN~2.TXT"}));
    // By the numbering in byte order TWIN.TXT keeps its name, Twin.txt is ~1 and twin.txt is ~2.
    // The delete must take the last of them and leave both others.
    EXPECT_EQ(DosDelete("TWIN~2.TXT", 0), 0);
    EXPECT_FALSE(Exists("twin.txt"));
    EXPECT_EQ(Read("Twin.txt"), "mixed");
    EXPECT_EQ(Read("TWIN.TXT"), "upper");
    EXPECT_EQ(DosDelete("twin.TXT", 0), 0) << "the 8.3 name TWIN.TXT";
    EXPECT_FALSE(Exists("TWIN.TXT"));
    EXPECT_EQ(Read("Twin.txt"), "mixed");
    // DIR is the host directory of that exact name, which holds a file; DIR~1 is the empty Dir.
    // The first is refused and the second goes, although both fit the name when case is ignored.
    EXPECT_EQ(DosRmDir("DIR", 0), kErrDirectoryNotEmpty);
    EXPECT_EQ(DosRmDir("DIR~1", 0), 0);
    EXPECT_FALSE(Exists("Dir"));
    EXPECT_EQ(Read("DIR/keep.txt"), "keep");
    // Writing through an alias replaces that file, not a new one.
    HFile file = Open("TWIN~1.TXT", 0x12, 0x22);
    std::uint16_t done = 0;
    EXPECT_EQ(DosWrite(file, "new", 3, &done), 0);
    EXPECT_EQ(DosClose(file), 0);
    EXPECT_EQ(Read("Twin.txt"), "new");
    EXPECT_FALSE(Exists("TWIN~1.TXT"));
}

TEST_F(AliasTest, DestructiveCallsNeverTakeACaseVariantOfAnEntryGone) {
    // Each case: Foo.txt and foo.txt listed as FOO.TXT and FOO~1.TXT, then Foo.txt goes; the
    // stale name must reach neither foo.txt nor anything else, while reads may still find it.
    struct Case {
        const char* what;
        std::function<Result()> call;
    };
    const Case cases[] = {
        {"delete", [] { return DosDelete("C:\\FOO.TXT", 0); }},
        {"delete as written", [] { return DosDelete("C:\\Foo.txt", 0); }},
        {"move", [] { return DosMove("C:\\FOO.TXT", "C:\\MOVED.TXT", 0); }},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.what);
        // A fresh run for each case, as the aliases of the case before would otherwise still hold
        // and the new files would get other numbers.
        PlatFilesReset();
        std::string list = "C=" + c;
        ASSERT_EQ(PlatFilesInit(list.c_str(), nullptr), 0);
        std::remove((c + "/foo.txt").c_str());
        Write("Foo.txt", "chosen");
        Write("foo.txt", "other");
        ASSERT_EQ(List("C:\\*.*", 0), (std::vector<std::string>{"FOO.TXT", "FOO~1.TXT"}));
        // Removed on the host after the listing, so the file services still know FOO.TXT as the
        // name of a file that is now gone. foo.txt is the single entry left that fits when case is
        // ignored, and taking it would destroy a file the user did not choose.
        std::remove((c + "/Foo.txt").c_str());
        EXPECT_EQ(one.call(), kErrFileNotFound);
        EXPECT_EQ(Read("foo.txt"), "other");
        EXPECT_FALSE(Exists("MOVED.TXT"));
    }
    // Directories the same: the stale SUB is not the other one.
    tmp.MakeDir("c/Sub");
    tmp.MakeDir("c/sub");
    ASSERT_EQ(List("C:\\S*.*", kAttrDirectory), (std::vector<std::string>{"SUB", "SUB~1"}));
    rmdir((c + "/Sub").c_str());
    // The same rule for directories. The name SUB belonged to Sub, and the remaining sub is
    // neither removed nor entered on the way to another entry.
    EXPECT_EQ(DosRmDir("C:\\SUB", 0), kErrPathNotFound);
    EXPECT_TRUE(Exists("sub"));
    EXPECT_EQ(DosDelete("C:\\SUB\\X", 0), kErrPathNotFound) << "nor is it walked through";
    // A name that no entry gone answered to still finds its one case variant.
    Write("Readme.Markdown", "long");
    // Here the case differs from the host name as well, but no listed entry has vanished under
    // this name, so the single match is taken.
    EXPECT_EQ(DosDelete("C:\\README.MARKDOWN", 0), 0);
    EXPECT_FALSE(Exists("Readme.Markdown"));
}

TEST_F(AliasTest, ListedDeletesActOnlyOnTheFileListed) {
    Write("a.txt", "a");
    Write("b.txt", "b");
    tmp.MakeDir("c/dir");
    // The identity of each record, by name.
    auto listed = [&] {
        std::map<std::string, FoundIdentity> identities;
        HDir dir = kHdirCreate;
        FileFindBuf found{};
        std::uint16_t count = 1;
        Result rc = DosFindFirst("C:\\*.*", &dir, kAttrDirectory, &found, sizeof found, &count, 0);
        while (rc == 0 && count == 1) {
            FoundIdentity identity;
            EXPECT_EQ(PlatFoundIdentity(dir, 0, &identity), 0);
            identities[found.name] = identity;
            rc = DosFindNext(dir, &found, sizeof found, &count);
        }
        FoundIdentity none;
        // The last DosFindNext delivered no record, so position 0 is empty and the call is
        // refused; once the search is closed it is the handle that is wrong.
        EXPECT_EQ(PlatFoundIdentity(dir, 0, &none), kErrInvalidParameter) << "nothing handed out";
        EXPECT_EQ(DosFindClose(dir), 0);
        EXPECT_EQ(PlatFoundIdentity(dir, 0, &none), kErrInvalidHandle);
        return identities;
    };
    auto before = listed();
    ASSERT_EQ(before.size(), 3u);
    struct stat status {};
    ASSERT_EQ(stat((c + "/a.txt").c_str(), &status), 0);
    EXPECT_EQ(before["A.TXT"].file, fs::FileIdentity(status));
    // Another file put under the name (a new inode) is not the one listed.
    Write("a.new", "new");
    // The rename puts another inode under the same name. A check by name alone would see no
    // change, so the identity has to carry the host file itself.
    ASSERT_EQ(std::rename((c + "/a.new").c_str(), (c + "/a.txt").c_str()), 0);
    // The stale identity is refused as if the file were gone, because the file that was listed is
    // gone; the one that took its place is kept.
    EXPECT_EQ(PlatDeleteListed("C:\\A.TXT", before["A.TXT"]), kErrFileNotFound);
    EXPECT_EQ(Read("a.txt"), "new");
    // Nor is a record of another name, nor a directory made again.
    EXPECT_EQ(PlatDeleteListed("C:\\B.TXT", before["A.TXT"]), kErrFileNotFound);
    // (The old one is moved aside, not removed: the host may give a new entry the inode
    // number of one just removed.)
    ASSERT_EQ(std::rename((c + "/dir").c_str(), (c + "/.dir.old").c_str()), 0);
    tmp.MakeDir("c/dir");
    EXPECT_EQ(PlatRmDirListed("C:\\DIR", before["DIR"]), kErrPathNotFound);
    EXPECT_TRUE(Exists("dir"));
    ASSERT_EQ(rmdir((c + "/.dir.old").c_str()), 0);
    // The files listed go.
    auto now = listed();
    EXPECT_EQ(PlatDeleteListed("C:\\B.TXT", now["B.TXT"]), 0);
    EXPECT_FALSE(Exists("b.txt"));
    EXPECT_EQ(PlatRmDirListed("C:\\DIR", now["DIR"]), 0);
    EXPECT_FALSE(Exists("dir"));
    // An identity that was not filled in matches no file, so the delete does nothing. The next
    // line removes the same file with the right identity.
    EXPECT_EQ(PlatDeleteListed("C:\\A.TXT", FoundIdentity{}), kErrFileNotFound);
    EXPECT_EQ(PlatDeleteListed("C:\\A.TXT", now["A.TXT"]), 0);
}

}  // namespace
}  // namespace zk
