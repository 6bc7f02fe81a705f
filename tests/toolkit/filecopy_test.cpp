// CopyFile and InstallCopyFile on a temporary drive: the copy loop, verify, dates, every
// failure's code and message, the full disk, and install's retry with small reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/tempdir.h"
#include "toolkit/toolkit.h"

namespace zk {
namespace {

// Every read the copy makes goes through here; a test can make reads of a handle fail or
// corrupt them, and sees what was read.
struct ReadLog {
    // Both lists grow together, one entry for each source read that reached DosRead. A read
    // refused by failCode appears in neither, and reads of the target are not logged at all.
    std::vector<std::uint16_t> asked;
    std::vector<std::uint16_t> got;
    // 0xFFFF means no read has been seen yet. Assigning a fresh ReadLog brings it back, so the
    // next handle read is taken as the source again.
    HFile firstHandle = 0xFFFF;  // the source: the first handle read
    Result failCode = 0;         // fail source reads ...
    // The comparison is strict: with 1024, a request for 1024 bytes passes and one for 1025 fails.
    // 0 fails every source read that asks for at least one byte, and the default 0xFFFF fails
    // none, since no 16-bit count is larger.
    std::uint16_t failAbove = 0xFFFF;  // ... that ask for more than this
    bool corruptSecond = false;  // flip the first byte of every read of the other handle
};
// Global because LoggedRead has no parameter through which a test could hand it state. SetUp
// renews it, and a test that copies more than once under different conditions renews it in
// between.
ReadLog readLog;

// Wraps DosRead with the same parameters and result, so the copy code cannot tell the difference
// until a test sets failCode or corruptSecond. The very first handle it sees counts as the source,
// which relies on the copy reading its source before it reads anything else.
Result LoggedRead(HFile handle, void* buffer, std::uint16_t count, std::uint16_t* bytesRead) {
    if (readLog.firstHandle == 0xFFFF) readLog.firstHandle = handle;
    bool source = handle == readLog.firstHandle;
    // A refused read returns before DosRead, so the file position does not move and nothing is
    // logged. A retry with a smaller count therefore starts at the same byte.
    if (source && readLog.failCode != 0 && count > readLog.failAbove) {
        *bytesRead = 0;
        return readLog.failCode;
    }
    Result r = DosRead(handle, buffer, count, bytesRead);
    if (source) {
        readLog.asked.push_back(count);
        readLog.got.push_back(*bytesRead);
    }
    // The flip happens in memory after the real read; the file on disk stays correct. The byte
    // count is unchanged too, so only a comparison of contents can notice it. XOR with 0xFF
    // changes every bit, so the byte is certain to differ.
    if (!source && readLog.corruptSecond && *bytesRead > 0) {
        static_cast<std::uint8_t*>(buffer)[0] ^= 0xFF;
    }
    return r;
}

// The i / 251 term keeps blocks from repeating every 256 bytes, so a copy that swaps, repeats or
// drops a whole buffer gives different data. Byte 0 is 0, for example, while byte 8192 is 32: 8192
// * 7 is 0 in the low eight bits, and 8192 / 251 adds 32.
std::string Pattern(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return data;
}

// Each test gets its own temporary directory, which the toolkit sees as drive C:. Tests prepare
// and inspect files through dir, and run the copy with DOS paths, so results are checked
// independently of the code that made them.
class FileCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ToolkitReset();
        PlatFilesReset();
        readLog = ReadLog{};
        ASSERT_EQ(PlatFilesInit(test::ConfinedDrives(dir.Path()).c_str(), nullptr), 0);
        // Installed after ToolkitReset has run. No test takes a hook out again itself; that is
        // left to the ToolkitReset calls in SetUp and TearDown.
        SetCopyRead(LoggedRead);
        // A marker rather than an empty string: a test that still finds it afterwards knows that
        // the copy never wrote to the message buffer.
        std::strcpy(message, "untouched");
    }
    void TearDown() override {
        ToolkitReset();
        PlatFilesReset();
    }
    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. If stat fails,
    // the zeroed st gives time 0 and the caller's own comparison fails as well.
    struct timespec ModTime(const std::string& name) const {
        struct stat st {};
        EXPECT_EQ(stat((dir / name).c_str(), &st), 0);
        return st.st_mtim;
    }
    // utimensat takes two times, access first and modification second; both get the same value
    // here.
    void SetModTime(const std::string& name, time_t seconds, long nanoseconds) const {
        struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
        ASSERT_EQ(utimensat(AT_FDCWD, (dir / name).c_str(), times, 0), 0);
    }
    // The source's reads of the copy loop itself (before any verify).
    std::vector<std::uint16_t> CopyReads(std::size_t n) const {
        // The log must hold at least n reads, or the end iterator would lie past the vector.
        // Callers check the size with ASSERT_GE first.
        return std::vector<std::uint16_t>(readLog.got.begin(),
                                          readLog.got.begin() + static_cast<long>(n));
    }

    test::TempDir dir;
    char message[64];
};

// 16384 is exactly two buffers of 8192, so no short read marks the end of the file. The loop has
// to make a third read and take its 0 bytes as the end.
TEST_F(FileCopyTest, ExactBufferMultipleWithVerify) {
    std::string data = Pattern(16384);
    dir.Write("SRC.BIN", data);
    EXPECT_EQ(CopyFile("C:\\DST.BIN", "C:\\SRC.BIN", nullptr, 8192, 1, message), 0);
    EXPECT_EQ(dir.Read("DST.BIN"), data);
    EXPECT_STREQ(message, "untouched");
    ASSERT_GE(readLog.got.size(), 3u);
    EXPECT_EQ(CopyReads(3), (std::vector<std::uint16_t>{8192, 8192, 0}));
    // The verify reads both files again in half-buffer pieces.
    std::vector<std::uint16_t> verify(readLog.asked.begin() + 3, readLog.asked.end());
    // Verify splits the 8192-byte buffer into two halves of 4096, one for each file. The source
    // then takes four full reads for 16384 bytes and a fifth that finds the end. Only source reads
    // are logged, hence five entries and not ten.
    EXPECT_EQ(verify, (std::vector<std::uint16_t>(5, 4096)));
}

TEST_F(FileCopyTest, CopiesOddSizesWithTheCallersBuffer) {
    // The sizes cover a file smaller than the buffer, both sides of 8192, and one too long for a
    // 16-bit count. With 3000 bytes at a time, 70000 takes 23 full reads and one of 1000. Each
    // pass also replaces the target left by the one before.
    for (std::size_t size : {1u, 100u, 8191u, 8193u, 70000u}) {
        SCOPED_TRACE(size);
        std::string data = Pattern(size);
        dir.Write("ODD.BIN", data);
        // Exactly as long as the size passed to CopyFile. Most other tests pass nullptr and only a
        // size, which leaves the copy to find its own memory.
        std::vector<std::uint8_t> buffer(3000);
        EXPECT_EQ(CopyFile("C:\\ODD.CPY", "C:\\ODD.BIN", buffer.data(), 3000, 1, message), 0);
        EXPECT_EQ(dir.Read("ODD.CPY"), data);
    }
}

TEST_F(FileCopyTest, EmptySourceGivesAnEmptyTargetWithItsTimes) {
    dir.Write("EMPTY.TXT", "");
    SetModTime("EMPTY.TXT", 981173106, 123456789);  // 2001-02-03, odd seconds and nanoseconds
    EXPECT_EQ(CopyFile("C:\\EMPTY.CPY", "C:\\EMPTY.TXT", nullptr, 8192, 1, message), 0);
    ASSERT_TRUE(dir.Exists("EMPTY.CPY"));
    EXPECT_EQ(dir.Read("EMPTY.CPY"), "");
    struct timespec copied = ModTime("EMPTY.CPY");
    EXPECT_EQ(copied.tv_sec, 981173106);
    EXPECT_EQ(copied.tv_nsec, 123456789);
}

// The odd second and the nanoseconds would both be lost if the time went through a DOS date, which
// counts in steps of two seconds. This call also shows that a null message is accepted, at least
// when nothing goes wrong.
TEST_F(FileCopyTest, DatesAreCopiedAtFullPrecision) {
    dir.Write("Z.ENV", "TOG=1,\r\n");
    SetModTime("Z.ENV", 1234567891, 987654321);
    EXPECT_EQ(CopyFile("C:\\Z.NEW", "C:\\Z.ENV", nullptr, 8192, 0, nullptr), 0);
    struct timespec copied = ModTime("Z.NEW");
    EXPECT_EQ(copied.tv_sec, 1234567891);
    EXPECT_EQ(copied.tv_nsec, 987654321);
}

// The new content is 3 bytes and the old 20000, so a target that was overwritten without being cut
// would still end in 19997 old characters.
TEST_F(FileCopyTest, AnExistingTargetIsReplaced) {
    dir.Write("SHORT.TXT", "new");
    dir.Write("LONG.TXT", std::string(20000, 'x'));
    EXPECT_EQ(CopyFile("C:\\LONG.TXT", "C:\\SHORT.TXT", nullptr, 8192, 1, message), 0);
    EXPECT_EQ(dir.Read("LONG.TXT"), "new");
}

// A missing file gives 2 and a missing directory gives 3: the code from opening the source reaches
// the caller unchanged. The source is opened before the target is touched, so neither failure
// leaves an empty DST.BIN behind.
TEST_F(FileCopyTest, MissingSourceCreatesNoTarget) {
    EXPECT_EQ(CopyFile("C:\\DST.BIN", "C:\\NONE.BIN", nullptr, 8192, 1, message), 2);
    EXPECT_STREQ(message, "open source failed");
    EXPECT_FALSE(dir.Exists("DST.BIN"));
    EXPECT_EQ(CopyFile("C:\\DST.BIN", "C:\\NODIR\\NONE.BIN", nullptr, 8192, 1, message), 3);
    EXPECT_FALSE(dir.Exists("DST.BIN"));
}

TEST_F(FileCopyTest, TargetThatCannotBeCreatedClosesTheSource) {
    dir.Write("SRC.TXT", "data");
    EXPECT_EQ(CopyFile("C:\\NODIR\\DST.TXT", "C:\\SRC.TXT", nullptr, 8192, 1, message), 3);
    EXPECT_STREQ(message, "open target failed");
    // The source was closed: it can be opened for writing (its deny-writers lock is gone).
    HFile handle = 0;
    std::uint16_t action = 0;
    // Asking for read and write access while denying both to others succeeds only if nobody else
    // still holds the file, so a handle leaked by the failed copy would show up here.
    ASSERT_EQ(DosOpen("C:\\SRC.TXT", &handle, &action, 0, 0, kOpenExistOpen,
                      kAccessReadWrite | kShareDenyReadWrite, 0),
              0);
    DosClose(handle);
    // Copying a file onto itself cannot open the target for writing while the source is
    // held, and loses nothing.
    EXPECT_NE(CopyFile("C:\\SRC.TXT", "C:\\SRC.TXT", nullptr, 8192, 1, message), 0);
    EXPECT_STREQ(message, "open target failed");
    EXPECT_EQ(dir.Read("SRC.TXT"), "data");
}

TEST_F(FileCopyTest, FullDiskIsACopyError) {
    std::string data = Pattern(30000);
    dir.Write("BIG.BIN", data);
    dir.Write("BIG.CPY", "the copy before");
    // Output still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(nullptr);
    // The limit set below cannot be raised again without privileges and applies to the whole
    // process, so the copy runs in a child and the test process keeps its own limits.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A file-size limit stands for the full disk; the write comes back short.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {10000, 10000};
        setrlimit(RLIMIT_FSIZE, &limit);
        char text[64] = "";
        Result r = CopyFile("C:\\BIG.CPY", "C:\\BIG.BIN", nullptr, 8192, 1, text);
        // The exit status carries the verdict, because a gtest failure recorded in the child would
        // never reach the parent. _exit also skips the exit handlers and stdio buffers inherited
        // from the parent.
        _exit(r == 29 && std::strcmp(text, "copy error") == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Tells a child killed by a signal apart from one that finished with the wrong result.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // A copy that does not finish leaves the target as it was.
    EXPECT_EQ(dir.Read("BIG.CPY"), "the copy before");
    // The exact set of names also proves that the broken copy left no temporary file in the
    // directory.
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"BIG.BIN", "BIG.CPY"}));
}

TEST_F(FileCopyTest, VerifyFindsADifference) {
    dir.Write("SRC.BIN", Pattern(5000));
    // The copy loop reads only the source, so the flipped bytes first appear when verify reads the
    // target back.
    readLog.corruptSecond = true;
    EXPECT_EQ(CopyFile("C:\\DST.BIN", "C:\\SRC.BIN", nullptr, 8192, 1, message), 23);
    EXPECT_STREQ(message, "verify error");
    // Without verify the same copy succeeds.
    std::strcpy(message, "untouched");
    // The second copy opens its files anew, so the log must forget the first handle. Otherwise a
    // changed handle number could make the source count as the target.
    readLog = ReadLog{};
    readLog.corruptSecond = true;
    EXPECT_EQ(CopyFile("C:\\DST.BIN", "C:\\SRC.BIN", nullptr, 8192, 0, message), 0);
    EXPECT_STREQ(message, "untouched");
}

TEST_F(FileCopyTest, CompareFilesReportsLengthAndContent) {
    dir.Write("A.BIN", Pattern(3000));
    dir.Write("B.BIN", Pattern(3000));
    dir.Write("C.BIN", Pattern(2999));
    std::string changed = Pattern(3000);
    // Only the last of 3000 bytes differs, and only in one bit. With halves of 500 bytes it sits
    // at the end of the sixth piece, so a comparison that stops early would miss it.
    changed[2999] = static_cast<char>(changed[2999] ^ 1);
    dir.Write("D.BIN", changed);
    auto open = [](const char* name) {
        HFile handle = 0;
        std::uint16_t action = 0;
        // kShareDenyNone lets all four files stay open together while they are compared in
        // different pairs.
        EXPECT_EQ(DosOpen(name, &handle, &action, 0, 0, kOpenExistOpen,
                          kAccessReadOnly | kShareDenyNone, 0),
                  0);
        return handle;
    };
    HFile a = open("C:\\A.BIN"), b = open("C:\\B.BIN"), c = open("C:\\C.BIN"),
          d = open("C:\\D.BIN");
    std::vector<std::uint8_t> buffer(3000);
    EXPECT_EQ(CompareFiles(buffer.data(), 1000, a, b), 0);
    EXPECT_EQ(CompareFiles(buffer.data(), 1000, a, b), 0);  // starts from the beginning again
    EXPECT_EQ(CompareFiles(buffer.data(), 1000, a, c), 23);
    // The shorter file comes first this time; a check that looked only for the end of the first
    // file would pass one order and fail the other.
    EXPECT_EQ(CompareFiles(buffer.data(), 1000, c, a), 23);
    EXPECT_EQ(CompareFiles(buffer.data(), 1000, a, d), 23);
    EXPECT_EQ(CompareFiles(buffer.data(), 3000, a, b), 0);  // exact half multiple
    // One byte cannot be divided into a non-empty half for each file, so the size is refused
    // before any comparison.
    EXPECT_EQ(CompareFiles(buffer.data(), 1, a, b), kErrInvalidParameter);
    EXPECT_EQ(CompareFiles(buffer.data(), 1000, a, 200), kErrInvalidHandle);
    for (HFile h : {a, b, c, d}) DosClose(h);
}

TEST_F(FileCopyTest, ReadErrorEndsSetupsCopy) {
    dir.Write("SRC.BIN", Pattern(5000));
    readLog.failCode = 23;
    // With 0 even the smallest read fails, so the copy breaks off before its first byte.
    readLog.failAbove = 0;
    EXPECT_EQ(CopyFile("C:\\DST.BIN", "C:\\SRC.BIN", nullptr, 8192, 1, message), 23);
    EXPECT_STREQ(message, "error reading source");
    // A copy that does not finish leaves the target as it was: missing, or the old file.
    EXPECT_FALSE(dir.Exists("DST.BIN"));
    dir.Write("DST.BIN", "old");
    readLog = ReadLog{};
    readLog.failCode = 23;
    readLog.failAbove = 0;
    EXPECT_EQ(CopyFile("C:\\DST.BIN", "C:\\SRC.BIN", nullptr, 8192, 1, message), 23);
    EXPECT_EQ(dir.Read("DST.BIN"), "old");
    // Nothing besides the two files remains, so the copy also removed whatever it had used on the
    // way.
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"DST.BIN", "SRC.BIN"}));
}

// A size of 1 with verify is refused, as is 0 without it. 2 is the smallest size accepted here
// with verify on: each half then holds one byte.
TEST_F(FileCopyTest, TooSmallABufferIsRefused) {
    dir.Write("SRC.BIN", "ab");
    EXPECT_EQ(CopyFile("C:\\DST.BIN", "C:\\SRC.BIN", nullptr, 1, 1, message),
              kErrInvalidParameter);
    EXPECT_STREQ(message, "invalid buffer size");
    EXPECT_EQ(CopyFile("C:\\DST.BIN", "C:\\SRC.BIN", nullptr, 0, 0, message),
              kErrInvalidParameter);
    EXPECT_FALSE(dir.Exists("DST.BIN"));
    EXPECT_EQ(CopyFile("C:\\DST.BIN", "C:\\SRC.BIN", nullptr, 2, 1, message), 0);
    EXPECT_EQ(dir.Read("DST.BIN"), "ab");
}

// Takes the place of the call that sets the target's dates and always refuses, while the data
// itself is copied normally.
Result RefuseDates(HFile, std::uint16_t, const FileStatus*, std::uint16_t) {
    return kErrAccessDenied;
}

// The result is 0 although the message is filled in, so callers must judge success by the result
// and not by the message. The two copies word the message differently, and the test fixes both
// texts.
TEST_F(FileCopyTest, DatesThatCannotBeSetStillCountAsACopy) {
    std::string data = Pattern(3000);
    dir.Write("SRC.BIN", data);
    SetCopySetFileInfo(RefuseDates);
    EXPECT_EQ(CopyFile("C:\\DST.BIN", "C:\\SRC.BIN", nullptr, 8192, 1, message), 0);
    EXPECT_STREQ(message, "error setting date");
    EXPECT_EQ(dir.Read("DST.BIN"), data);
    EXPECT_EQ(InstallCopyFile("C:\\DST2.BIN", "C:\\SRC.BIN", nullptr, 8192, 1, message), 0);
    EXPECT_STREQ(message, "err setting date");
    EXPECT_EQ(dir.Read("DST2.BIN"), data);
}

// ---- install's copy -------------------------------------------------------------------------

TEST_F(FileCopyTest, InstallRetriesBadSectorsWithSmallReads) {
    // These four codes lead install's copy to try again with smaller reads; the next tests show
    // that another code, 5, does not.
    for (Result code : {Result{23}, Result{27}, Result{30}, Result{31}}) {
        SCOPED_TRACE(code);
        std::string data = Pattern(5000);
        dir.Write("DISK.BIN", data);
        readLog = ReadLog{};
        readLog.failCode = code;
        // The first request, for 49152 bytes, is above the limit and fails. A retry with 1024 is
        // not above it and goes through.
        readLog.failAbove = 1024;
        std::vector<std::uint8_t> buffer(49152);
        EXPECT_EQ(InstallCopyFile("C:\\HARD.BIN", "C:\\DISK.BIN", buffer.data(), 49152, 1,
                                  message),
                  0);
        EXPECT_EQ(dir.Read("HARD.BIN"), data);
        // The failed 49152-byte read is not logged; the rest goes in 1024-byte pieces, and
        // the verify uses the smaller size too.
        ASSERT_GE(readLog.got.size(), 5u);
        // Four full pieces make 4096 bytes and leave 904 of the 5000.
        EXPECT_EQ(CopyReads(5), (std::vector<std::uint16_t>{1024, 1024, 1024, 1024, 904}));
        // Half of 1024, one half for each file, where the original buffer would have given 24576.
        EXPECT_EQ(readLog.asked.back(), 512);
    }
}

TEST_F(FileCopyTest, InstallFailsWhenSmallReadsFailToo) {
    dir.Write("DISK.BIN", Pattern(5000));
    readLog.failCode = 23;
    // The limit of 0 catches the 1024-byte retry too, and its error is then final.
    readLog.failAbove = 0;
    EXPECT_EQ(InstallCopyFile("C:\\HARD.BIN", "C:\\DISK.BIN", nullptr, 49152, 1, message), 23);
    EXPECT_STREQ(message, "error reading source");
}

TEST_F(FileCopyTest, InstallDoesNotRetryOtherErrorsOrSmallBuffers) {
    dir.Write("DISK.BIN", Pattern(5000));
    // Reads of 1024 bytes would succeed here, so a retry would end in 0. Getting 5 back shows that
    // there was none.
    readLog.failCode = 5;
    readLog.failAbove = 1024;
    EXPECT_EQ(InstallCopyFile("C:\\HARD.BIN", "C:\\DISK.BIN", nullptr, 49152, 1, message), 5);
    EXPECT_STREQ(message, "error reading source");
    readLog = ReadLog{};
    readLog.failCode = 23;
    // The buffer is already 1024 bytes, the size of install's small reads. That request is above
    // 512 and fails, and no smaller size is tried, though 512 would have worked.
    readLog.failAbove = 512;
    EXPECT_EQ(InstallCopyFile("C:\\HARD.BIN", "C:\\DISK.BIN", nullptr, 1024, 1, message), 23);
    // setup's copy never retries.
    readLog = ReadLog{};
    readLog.failCode = 23;
    readLog.failAbove = 1024;
    // The same failure that install's copy survives: 8192 is refused, while 1024 would pass.
    EXPECT_EQ(CopyFile("C:\\HARD.BIN", "C:\\DISK.BIN", nullptr, 8192, 1, message), 23);
}

TEST_F(FileCopyTest, InstallCopiesLikeSetupOtherwise) {
    // 100000 bytes through a 2048-byte buffer take 48 full reads and one of 1696.
    std::string data = Pattern(100000);
    dir.Write("DISK.BIN", data);
    SetModTime("DISK.BIN", 700000001, 5);
    std::vector<std::uint8_t> buffer(2048);
    EXPECT_EQ(InstallCopyFile("C:\\HARD.BIN", "C:\\DISK.BIN", buffer.data(), 2048, 1, message), 0);
    EXPECT_EQ(dir.Read("HARD.BIN"), data);
    EXPECT_EQ(ModTime("HARD.BIN").tv_sec, 700000001);
    EXPECT_STREQ(message, "untouched");
}

}  // namespace
}  // namespace zk
