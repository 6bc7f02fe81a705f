// CopyFile: a buffered copy of one file, an optional read-back verify, the source's dates.
#include "toolkit/filecopy.h"

#include <cstring>

#include "platform/process.h"
#include "platform/replace.h"

namespace zk {

namespace {

// Copies a file block by block into a replacement for the target, which takes the target's place
// only at the final commit. CopyFile and InstallCopyFile differ by their CopyVariant alone and run
// through one CopyJob, whose destructor releases what an early return leaves held. The order is
// fixed: copy, optional compare, dates, commit, so a failed compare still leaves the old target.
// Reads and date setting go through two replaceable pointers that all copies share, and
// CompareFiles uses the same read pointer.
CopyReadFunction copyRead = DosRead;
CopySetInfoFunction copySetInfo = DosSetFileInfo;

struct CopyVariant {
    bool retrySmallReads;    // install: bad-sector reads go on in 1024-byte pieces
    const char* dateFailed;  // the message when the target's dates cannot be set
};
constexpr CopyVariant kSetupCopy = {false, "error setting date"};
constexpr CopyVariant kInstallCopy = {true, "err setting date"};
constexpr std::uint16_t kRetrySize = 1024;

// Only these results make the install copy go on in smaller pieces; any other read error ends it
// at once.
bool IsBadSectorError(Result r) {
    return r == kErrDataError || r == 27 || r == kErrReadFault || r == kErrGeneralFailure;
}

// Closes what it holds on every way out, frees the block it allocated. The target is written
// through the replace primitive: a copy that does not finish leaves the target as it was.
class CopyJob {
public:
    explicit CopyJob(char* message) : message_(message) {}
    ~CopyJob() {
        if (ownBuffer_ != nullptr) DosFreeSeg(ownBuffer_);
        if (sourceOpen_) DosClose(source_);
        if (targetOpen_) DosReplaceAbandon(target_);
    }
    CopyJob(const CopyJob&) = delete;
    CopyJob& operator=(const CopyJob&) = delete;

    // Hands result back so that a caller can set the text and return in one statement; with a null
    // message_ the text is dropped.
    Result Fail(Result result, const char* text) {
        if (message_ != nullptr) std::strcpy(message_, text);
        return result;
    }

    Result Run(const char* target, const char* source, void* buffer, std::uint16_t size,
               std::uint16_t verify, const CopyVariant& variant);

private:
    char* message_;
    HFile source_ = 0;
    HFile target_ = 0;
    // These flags, not the handle values, tell the destructor what to release.
    bool sourceOpen_ = false;
    bool targetOpen_ = false;
    void* ownBuffer_ = nullptr;
};

Result CopyJob::Run(const char* target, const char* source, void* buffer, std::uint16_t size,
                    std::uint16_t verify, const CopyVariant& variant) {
    // A buffer of fewer than two bytes would never finish (the verify compares halves).
    if (size < 2) return Fail(kErrInvalidParameter, "invalid buffer size");
    std::uint16_t action = 0;
    HFile handle = 0;
    if (Result r = DosOpen(source, &handle, &action, 0, 0, kOpenExistOpen,
                           kAccessReadOnly | kShareDenyWrite, 0)) {
        return Fail(r, "open source failed");
    }
    source_ = handle;
    sourceOpen_ = true;
    if (Result r = DosReplaceBegin(target, &handle)) {
        return Fail(r, "open target failed");
    }
    target_ = handle;
    targetOpen_ = true;
    if (buffer == nullptr) {
        if (Result r = DosAllocSeg(size, &ownBuffer_, 0)) {
            // Nothing was allocated, so the destructor must find null and free nothing.
            ownBuffer_ = nullptr;
            return Fail(r, "not enough memory");
        }
        buffer = ownBuffer_;
    }

    for (;;) {
        std::uint16_t got = 0;
        Result r = copyRead(source_, buffer, size, &got);
        // The size test lets this happen once: after a cut from 4096 to 1024, another bad read is
        // no longer above kRetrySize and fails. The smaller size stays for the rest of the copy
        // and for the compare.
        if (r != 0 && variant.retrySmallReads && size > kRetrySize && IsBadSectorError(r)) {
            size = kRetrySize;
            continue;
        }
        if (r != 0) return Fail(r, "error reading source");
        std::uint16_t written = 0;
        if (Result w = DosWrite(target_, buffer, got, &written)) {
            return Fail(w, "error writing target");
        }
        // A full block means more may follow. With 4096-byte blocks, an 8192-byte file takes a
        // third read of 0 bytes, which leaves the loop.
        if (got == size && written == got) continue;
        // A write can report success and still store fewer bytes than asked; without this test
        // that would pass for the end of the file.
        if (written < got) return Fail(kErrWriteFault, "copy error");
        break;
    }

    if (verify != 0) {
        if (Result r = CompareFiles(buffer, size, source_, target_)) {
            return Fail(r, "verify error");
        }
    }
    FileStatus status{};
    if (Result r = DosQFileInfo(source_, 1, &status, sizeof status)) {
        return Fail(r, "error setting date");
    }
    // The level 1 record has two-second resolution; the host's own timestamps follow it.
    if (copySetInfo(target_, 1, &status, sizeof status) != 0 ||
        PlatCopyFileTimes(source_, target_) != 0) {
        // Unlike a failure to read the dates, this does not end the copy: the commit goes on and
        // Run can still return 0, so the caller learns of it from message alone.
        Fail(0, variant.dateFailed);
    }
    // Cleared before the commit, whatever its result, so that the destructor does not abandon a
    // target already handed over.
    targetOpen_ = false;
    if (Result r = DosReplaceCommit(target_)) {
        return Fail(r, r == kErrWriteFault ? "copy error" : "error writing target");
    }
    return 0;
}

Result Copy(const char* target, const char* source, void* buffer, std::uint16_t bufferSize,
            std::uint16_t verify, char* message, const CopyVariant& variant) {
    CopyJob job(message);
    return job.Run(target, source, buffer, bufferSize, verify, variant);
}

}  // namespace

Result CopyFile(const char* target, const char* source, void* buffer, std::uint16_t bufferSize,
                std::uint16_t verify, char* message) {
    return Copy(target, source, buffer, bufferSize, verify, message, kSetupCopy);
}

Result InstallCopyFile(const char* target, const char* source, void* buffer,
                       std::uint16_t bufferSize, std::uint16_t verify, char* message) {
    return Copy(target, source, buffer, bufferSize, verify, message, kInstallCopy);
}

Result CompareFiles(void* buffer, std::uint16_t bufferSize, HFile first, HFile second) {
    // Each file gets half the buffer; an odd byte stays unused, so 1025 gives two halves of 512.
    std::uint16_t half = static_cast<std::uint16_t>(bufferSize / 2);
    if (half == 0) return kErrInvalidParameter;
    std::uint32_t position = 0;
    // After a copy both handles stand past the data, so both go back to the start first.
    if (Result r = DosChgFilePtr(first, 0, kSeekBegin, &position)) return r;
    if (Result r = DosChgFilePtr(second, 0, kSeekBegin, &position)) return r;
    auto* firstHalf = static_cast<std::uint8_t*>(buffer);
    std::uint8_t* secondHalf = firstHalf + half;
    std::uint16_t count = 0;
    do {
        std::uint16_t countSecond = 0;
        if (Result r = copyRead(first, firstHalf, half, &count)) return r;
        if (Result r = copyRead(second, secondHalf, half, &countSecond)) return r;
        if (count != countSecond) return kErrDataError;
        if (std::memcmp(firstHalf, secondHalf, count) != 0) return kErrDataError;
    } while (count == half);
    return 0;
}

void SetCopyRead(CopyReadFunction read) { copyRead = read ? read : DosRead; }

void SetCopySetFileInfo(CopySetInfoFunction setInfo) {
    copySetInfo = setInfo ? setInfo : DosSetFileInfo;
}

void FileCopyReset() {
    copyRead = DosRead;
    copySetInfo = DosSetFileInfo;
}

}  // namespace zk
