// The file services' handles: opening with share modes, reading, writing, seeking, closing,
// a file's status and times, and C streams opened by DOS path.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/files.h"
#include "platform/fs_state.h"

namespace zk {

namespace fs {
namespace {

OpenFile* FileOf(HFile handle) {
    EnsureInit();
    FilesState& state = State();
    if (handle >= state.files.size() || !state.files[handle].used) return nullptr;
    return &state.files[handle];
}

Result NewHandle(HFile& handle) {
    FilesState& state = State();
    for (std::size_t i = 3; i < state.files.size(); ++i) {
        if (!state.files[i].used) {
            handle = static_cast<HFile>(i);
            return kNoError;
        }
    }
    return kErrTooManyOpenFiles;
}

// The advisory lock that stands for a share mode: writers who deny other writers hold it
// exclusively, readers who deny writers share it, and writers who let others write share it
// so that an exclusive writer keeps them out. Readers who deny nothing take no lock.
int LockFor(bool writes, unsigned share) {
    switch (share) {
        case 1: return LOCK_EX;                       // deny read and write
        case 0:                                       // compatibility mode: as deny write
        case 2: return writes ? LOCK_EX : LOCK_SH;    // deny write
        default: return writes ? LOCK_SH : 0;         // deny read, deny none
    }
}

Result Lock(int fd, int operation) {
    if (operation == 0) return kNoError;
    while (flock(fd, operation | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return kErrSharingViolation;
        return kNoError;  // a file system without locks: share modes cannot be kept there
    }
    return kNoError;
}

// Opens an existing regular file without blocking on anything else and without taking a
// terminal; anything but a regular file is refused with 5. The descriptor keeps O_NONBLOCK:
// only a regular file gets through, and reads and writes of a regular file never wait for
// anything it could skip (clearing the flag would be two more calls per open). status is
// the open file's.
Result OpenRegular(const std::string& path, int flags, int& fd, struct stat& status) {
    fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return ReadFailure(errno);
    Result rc = fstat(fd, &status) != 0 ? ReadFailure(errno)
                : !S_ISREG(status.st_mode)  ? Result{kErrAccessDenied}
                                            : Result{kNoError};
    if (rc != kNoError) {
        close(fd);
        fd = -1;
    }
    return rc;
}

Result OpenEmpty(int& fd) {
    fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    return fd < 0 ? FromErrno(errno) : Result{kNoError};
}

// How an existing entry may be opened: 0 for a regular file, 5 for directories and special
// files, 5 for writing a read-only file or through a dangling link.
Result CheckOpenable(const Resolved& where, bool writes, bool& dangling) {
    if (where.isRoot) return kErrAccessDenied;
    struct stat status {};
    if (!StatEntry(where.hostPath, status, dangling)) return ReadFailure(errno);
    if (dangling) return writes ? kErrAccessDenied : kNoError;
    if (!S_ISREG(status.st_mode)) return kErrAccessDenied;
    if (writes && IsReadOnly(status, false)) return kErrAccessDenied;
    return kNoError;
}

// Opens an existing entry (flags as for open): a regular file, or a dangling link read as an
// empty file. An entry that its directory's listing shows as a regular file is opened at
// once, and the open's own status answers what a status read before it would; anything else,
// and any surprise on the way (an open that fails, an entry that is something else now),
// goes through the status first, so that a directory, a pipe or a device is refused without
// being opened, and every error is the one that status gives.
Result OpenExisting(const Resolved& where, int flags, bool writes, int& fd, bool& dangling) {
    dangling = false;
    struct stat status {};
    if (where.listedRegular && !where.isRoot &&
        OpenRegular(where.hostPath, flags, fd, status) == kNoError) {
        if (!writes || !IsReadOnly(status, false)) return kNoError;
        close(fd);
        fd = -1;
        return kErrAccessDenied;
    }
    Result rc = CheckOpenable(where, writes, dangling);
    if (rc != kNoError) return rc;
    return dangling ? OpenEmpty(fd) : OpenRegular(where.hostPath, flags, fd, status);
}

std::time_t UnpackTime(std::uint16_t date, std::uint16_t time, bool& valid) {
    std::tm parts{};
    parts.tm_year = 80 + (date >> 9);
    parts.tm_mon = ((date >> 5) & 0x0F) - 1;
    parts.tm_mday = date & 0x1F;
    parts.tm_hour = time >> 11;
    parts.tm_min = (time >> 5) & 0x3F;
    parts.tm_sec = (time & 0x1F) * 2;
    parts.tm_isdst = -1;
    valid = parts.tm_mon >= 0 && parts.tm_mon < 12 && parts.tm_mday >= 1 && parts.tm_hour < 24 &&
            parts.tm_min < 60 && parts.tm_sec < 60;
    return std::mktime(&parts);
}

Result StatusOf(const OpenFile& file, struct stat& status) {
    if (file.dangling) {
        if (lstat(file.hostPath.c_str(), &status) != 0) return ReadFailure(errno);
        status.st_size = 0;
        status.st_blocks = 0;
        return kNoError;
    }
    if (fstat(file.fd, &status) != 0) return ReadFailure(errno);
    return kNoError;
}

}  // namespace
}  // namespace fs

using namespace fs;

Result DosOpen(const char* name, HFile* handle, std::uint16_t* action, std::uint32_t size,
               std::uint16_t attr, std::uint16_t openFlag, std::uint16_t openMode,
               std::uint32_t /*reserved*/) {
    if (handle == nullptr || action == nullptr) return kErrInvalidParameter;
    unsigned access = openMode & 0x07;
    unsigned share = (openMode >> 4) & 0x07;
    unsigned whenExists = openFlag & 0x0F;
    unsigned whenMissing = (openFlag >> 4) & 0x0F;
    if (access > 2 || share > 4 || (openMode & 0x8000) != 0 || whenExists > 2 || whenMissing > 1 ||
        (openFlag & 0xFF00) != 0 || (whenExists == 0 && whenMissing == 0)) {
        return kErrInvalidParameter;
    }
    bool writes = access != kAccessReadOnly;
    Resolved where;
    Result rc = Resolve(name, whenMissing == 1 ? Want::Create : Want::Existing, where);
    if (rc != kNoError) return rc;
    HFile slot = 0;
    rc = NewHandle(slot);
    if (rc != kNoError) return rc;

    int flags = access == kAccessReadOnly ? O_RDONLY : access == kAccessWriteOnly ? O_WRONLY : O_RDWR;
    int fd = -1;
    bool dangling = false;
    std::uint16_t done;
    if (where.exists) {
        if (whenExists == 0) return where.isRoot ? Result{kErrAccessDenied} : Result{kErrFileExists};
        // Replacing needs a writable descriptor even when the caller only reads.
        int existingFlags = whenExists == 2 && !writes ? O_RDWR : flags;
        rc = OpenExisting(where, existingFlags, writes || whenExists == 2, fd, dangling);
        if (rc != kNoError) return rc;
        rc = Lock(fd, LockFor(writes, share));
        if (rc == kNoError && whenExists == 2 && ftruncate(fd, static_cast<off_t>(size)) != 0) {
            rc = FromErrno(errno);
        }
        done = whenExists == 2 ? kActionReplaced : kActionExisted;
    } else {
        mode_t mode = (attr & kAttrReadOnly) != 0 ? 0444 : 0666;
        fd = open(where.hostPath.c_str(), flags | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd < 0) return FromErrno(errno, kErrPathNotFound);
        rc = Lock(fd, LockFor(writes, share));
        if (rc == kNoError && size > 0 && ftruncate(fd, static_cast<off_t>(size)) != 0) {
            rc = FromErrno(errno);
        }
        done = kActionCreated;
    }
    if (rc != kNoError) {
        close(fd);
        return rc;
    }
    OpenFile& file = State().files[slot];
    file = OpenFile{};
    file.used = true;
    file.fd = fd;
    file.dangling = dangling;
    file.canRead = access != kAccessWriteOnly;
    file.canWrite = writes;
    file.hostPath = where.hostPath;
    file.hostName = where.hostName;
    *handle = slot;
    *action = done;
    return kNoError;
}

Result DosRead(HFile handle, void* buffer, std::uint16_t count, std::uint16_t* bytesRead) {
    OpenFile* file = FileOf(handle);
    if (file == nullptr) return kErrInvalidHandle;
    if (bytesRead == nullptr || (buffer == nullptr && count > 0)) return kErrInvalidParameter;
    *bytesRead = 0;
    if (!file->canRead) return kErrAccessDenied;
    auto* bytes = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < count) {
        ssize_t n = read(file->fd, bytes + total, count - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || total > 0) break;
            return errno == EIO ? Result{kErrReadFault} : FromErrno(errno);
        }
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
        if (file->standard) break;  // a terminal or pipe delivers what it has
    }
    *bytesRead = static_cast<std::uint16_t>(total);
    return kNoError;
}

Result DosWrite(HFile handle, const void* buffer, std::uint16_t count, std::uint16_t* written) {
    OpenFile* file = FileOf(handle);
    if (file == nullptr) return kErrInvalidHandle;
    if (written == nullptr || (buffer == nullptr && count > 0)) return kErrInvalidParameter;
    *written = 0;
    if (!file->canWrite) return kErrAccessDenied;
    const auto* bytes = static_cast<const char*>(buffer);
    std::size_t total = 0;
    while (total < count) {
        ssize_t n = write(file->fd, bytes + total, count - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A full disk or the file-size limit: the short count tells it.
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || total > 0) break;
            file->writeShort = true;
            return errno == EIO ? Result{kErrWriteFault} : FromErrno(errno);
        }
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
    }
    if (total < count) file->writeShort = true;
    *written = static_cast<std::uint16_t>(total);
    return kNoError;
}

Result DosChgFilePtr(HFile handle, std::int32_t distance, std::uint16_t method,
                     std::uint32_t* newPosition) {
    // From the start the distance is unsigned, so files of 2 to 4 GiB can be reached.
    std::int64_t wide = method == kSeekBegin ? std::int64_t{static_cast<std::uint32_t>(distance)}
                                             : std::int64_t{distance};
    std::uint64_t at = 0;
    Result rc = DosChgFilePtrL(handle, wide, method, &at);
    if (rc == kNoError && newPosition != nullptr) *newPosition = Clamp32(static_cast<long long>(at));
    return rc;
}

Result DosChgFilePtrL(HFile handle, std::int64_t distance, std::uint16_t method,
                      std::uint64_t* newPosition) {
    OpenFile* file = FileOf(handle);
    if (file == nullptr) return kErrInvalidHandle;
    if (method > kSeekEnd) return kErrInvalidParameter;
    long long target;
    if (method == kSeekBegin) {
        target = distance;
    } else {
        long long base;
        if (method == kSeekCurrent) {
            off_t at = lseek(file->fd, 0, SEEK_CUR);
            if (at < 0) {
                if (errno != ESPIPE) return FromErrno(errno);
                if (newPosition != nullptr) *newPosition = 0;
                return kNoError;
            }
            base = at;
        } else {
            struct stat status {};
            Result rc = StatusOf(*file, status);
            if (rc != kNoError) return rc;
            base = status.st_size;
        }
        target = base + distance;
    }
    if (target < 0) return kErrNegativeSeek;
    off_t at = lseek(file->fd, static_cast<off_t>(target), SEEK_SET);
    if (at < 0) {
        if (errno != ESPIPE) return FromErrno(errno);
        at = 0;
    }
    if (newPosition != nullptr) *newPosition = static_cast<std::uint64_t>(at);
    return kNoError;
}

Result fs::AdoptDescriptor(int fd, const std::string& hostPath, const std::string& hostName,
                          HFile* handle) {
    HFile slot = 0;
    EnsureInit();
    if (Result rc = NewHandle(slot)) return rc;
    OpenFile& file = State().files[slot];
    file = OpenFile{};
    file.used = true;
    file.fd = fd;
    file.canRead = true;
    file.canWrite = true;
    file.hostPath = hostPath;
    file.hostName = hostName;
    file.adopted = true;
    *handle = slot;
    return kNoError;
}

Result fs::CloseAdopted(HFile handle) {
    OpenFile* file = FileOf(handle);
    if (file == nullptr || !file->adopted) return kErrInvalidHandle;
    int fd = file->fd;
    *file = OpenFile{};
    return close(fd) != 0 && errno == EIO ? Result{kErrWriteFault} : Result{kNoError};
}

int fs::DescriptorOf(HFile handle) {
    OpenFile* file = FileOf(handle);
    return file == nullptr || file->standard ? -1 : file->fd;
}

bool fs::WriteFellShort(HFile handle) {
    OpenFile* file = FileOf(handle);
    return file == nullptr || file->writeShort;
}

Result DosClose(HFile handle) {
    OpenFile* file = FileOf(handle);
    if (file == nullptr || file->adopted) return kErrInvalidHandle;
    if (file->standard) return kNoError;
    int fd = file->fd;
    *file = OpenFile{};
    return close(fd) != 0 && errno == EIO ? Result{kErrWriteFault} : Result{kNoError};
}

Result DosQFileInfo(HFile handle, std::uint16_t level, FileStatus* status, std::uint16_t size) {
    OpenFile* file = FileOf(handle);
    if (file == nullptr) return kErrInvalidHandle;
    if (level != 1 || status == nullptr) return kErrInvalidParameter;
    if (size < sizeof(FileStatus)) return kErrBufferTooSmall;
    struct stat host {};
    Result rc = StatusOf(*file, host);
    if (rc != kNoError) return rc;
    FileStatus record{};
    FillStatus(record, host, file->dangling, file->hostName);
    *status = record;
    return kNoError;
}

Result DosSetFileInfo(HFile handle, std::uint16_t level, const FileStatus* status,
                      std::uint16_t size) {
    OpenFile* file = FileOf(handle);
    if (file == nullptr) return kErrInvalidHandle;
    if (level != 1 || status == nullptr) return kErrInvalidParameter;
    if (size < sizeof(FileStatus)) return kErrBufferTooSmall;
    if (file->dangling || file->standard) return kErrAccessDenied;
    // A date and time of 0 leave that time as it is.
    timespec times[2];
    const std::uint16_t pairs[2][2] = {{status->accessDate, status->accessTime},
                                       {status->writeDate, status->writeTime}};
    for (int i = 0; i < 2; ++i) {
        if (pairs[i][0] == 0 && pairs[i][1] == 0) {
            times[i].tv_sec = 0;
            times[i].tv_nsec = UTIME_OMIT;
            continue;
        }
        bool valid = false;
        times[i].tv_sec = UnpackTime(pairs[i][0], pairs[i][1], valid);
        times[i].tv_nsec = 0;
        if (!valid) return kErrInvalidParameter;
    }
    if (futimens(file->fd, times) != 0) return FromErrno(errno);
    return kNoError;
}

Result PlatCopyFileTimes(HFile from, HFile to) {
    OpenFile* source = FileOf(from);
    OpenFile* target = FileOf(to);
    if (source == nullptr || target == nullptr) return kErrInvalidHandle;
    if (target->dangling || target->standard) return kErrAccessDenied;
    struct stat status {};
    Result rc = StatusOf(*source, status);
    if (rc != kNoError) return rc;
    timespec times[2] = {status.st_atim, status.st_mtim};
    if (futimens(target->fd, times) != 0) return FromErrno(errno);
    return kNoError;
}

std::FILE* PlatFOpen(const char* name, const char* mode, Result* error) {
    Result ignored = 0;
    if (error == nullptr) error = &ignored;
    *error = kErrInvalidParameter;
    if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) return nullptr;
    bool plus = std::strchr(mode, '+') != nullptr;
    bool exclusive = std::strchr(mode, 'x') != nullptr;
    bool writes = mode[0] != 'r' || plus;
    Resolved where;
    *error = Resolve(name, mode[0] == 'r' ? Want::Existing : Want::Create, where);
    if (*error != kNoError) return nullptr;

    int flags = plus ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    if (mode[0] == 'a') flags |= O_APPEND;
    int fd = -1;
    bool dangling = false;
    if (where.exists) {
        if (exclusive) {
            *error = kErrFileExists;
            return nullptr;
        }
        *error = OpenExisting(where, flags, writes, fd, dangling);
    } else {
        fd = open(where.hostPath.c_str(), flags | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        *error = fd < 0 ? FromErrno(errno, kErrPathNotFound) : Result{kNoError};
    }
    if (*error != kNoError) return nullptr;
    // Writers hold the file exclusively, so that two of our programs never write it at once;
    // truncation waits until the lock is held.
    *error = Lock(fd, writes ? LOCK_EX : 0);
    if (*error == kNoError && mode[0] == 'w' && ftruncate(fd, 0) != 0) *error = FromErrno(errno);
    if (*error != kNoError) {
        close(fd);
        return nullptr;
    }
    const char* streamMode = plus ? (mode[0] == 'a' ? "a+" : "r+") : mode[0] == 'r' ? "r" : mode[0] == 'a' ? "a" : "w";
    std::FILE* stream = fdopen(fd, streamMode);
    if (stream == nullptr) {
        *error = FromErrno(errno);
        close(fd);
        return nullptr;
    }
    *error = kNoError;
    return stream;
}

}  // namespace zk
