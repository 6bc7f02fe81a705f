// Replacing a file all or nothing: a unique temporary file beside the target, checked writes,
// a flush, one rename over the target and a flush of its directory.
#include "platform/replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/fs_state.h"

namespace zk {

namespace {

constexpr int kMostLinks = 40;  // as the host allows in one path walk
constexpr std::size_t kPiece = 0x8000;

// One replace between Begin and Commit or Abandon.
struct Pending {
    HFile handle = 0;
    std::string path;      // the host file replaced (links followed)
    std::string temp;      // the new file beside it; empty when rewritten in place
    bool existed = false;
    struct stat old {};    // the replaced file's status, when it existed
    int lockFd = -1;       // the replaced file, held against our other writers
    std::FILE* stream = nullptr;
};

std::vector<Pending>& Pendings() {
    static std::vector<Pending> pendings;
    return pendings;
}

Pending* PendingOf(HFile handle) {
    for (Pending& pending : Pendings()) {
        if (pending.handle == handle) return &pending;
    }
    return nullptr;
}

void Forget(HFile handle) {
    auto& pendings = Pendings();
    for (auto it = pendings.begin(); it != pendings.end(); ++it) {
        if (it->handle != handle) continue;
        if (it->lockFd >= 0) close(it->lockFd);
        pendings.erase(it);
        return;
    }
}

// An open batch: the new files and the directories whose flushes wait for PlatReplaceBatchEnd.
// Each new file's write-back is started at its commit, so the disk works while the next files
// are copied; BatchEnd then waits for the data and flushes each file and directory (only what
// the batch wrote, not the whole file system).
struct Batch {
    bool open = false;
    bool failed = false;
    std::vector<int> files;  // descriptors of the committed new files, flushed at the end
    std::vector<std::string> directories;
    bool maskKnown = false;  // the process's file creation mask, read once for the batch
    mode_t mask = 0;
};

// Descriptors held at most before the batch flushes what it holds so far.
constexpr std::size_t kMostHeld = 128;
constexpr std::size_t kFlushThreads = 4;
constexpr std::size_t kFilesPerThread = 8;  // fewer files are flushed by fewer threads

Batch& CurrentBatch() {
    static Batch batch;
    return batch;
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that a host path names once its links are followed (the links themselves stay).
// A dangling link names the file it would point to.
Result FollowLinks(std::string& path) {
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0) {
            return errno == ENOENT ? Result{kNoError} : fs::FromErrno(errno, kErrPathNotFound);
        }
        if (!S_ISLNK(status.st_mode)) return kNoError;
        std::vector<char> target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : PATH_MAX) + 1);
        ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0) return fs::FromErrno(errno, kErrPathNotFound);
        if (static_cast<std::size_t>(length) >= target.size()) return kErrPathNotFound;
        std::string next(target.data(), static_cast<std::size_t>(length));
        path = next.empty() || next[0] == '/' ? next : DirectoryOf(path) + "/" + next;
    }
    return kErrPathNotFound;
}

bool WriteWhole(int fd, const char* bytes, std::size_t size, off_t at) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(fd, bytes + done, size - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadWhole(int fd, std::string& content) {
    content.clear();
    char buffer[kPiece];
    off_t at = 0;
    for (;;) {
        ssize_t n = pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        content.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

// The process's file creation mask. The host tells it only by setting another, so a batch
// asks once (nothing in the programs sets it).
mode_t CreationMask() {
    Batch& batch = CurrentBatch();
    if (batch.open && batch.maskKnown) return batch.mask;
    mode_t mask = umask(0);
    umask(mask);
    if (batch.open) {
        batch.mask = mask;
        batch.maskKnown = true;
    }
    return mask;
}

// Gives the new file the replaced file's owner, where the host lets us, and its permission
// bits; a new target gets what creating it would have given. The owner goes first, since a
// change of owner clears the set-id bits. Fails when the bits cannot be set: the new file
// would otherwise take the name with the temporary file's mode.
Result TakeOverStatus(int fd, const Pending& pending) {
    mode_t mode = 0666 & ~CreationMask();
    if (pending.existed) {
        mode = pending.old.st_mode & 07777;
        if (pending.old.st_uid != geteuid() || pending.old.st_gid != getegid()) {
            if (fchown(fd, pending.old.st_uid, pending.old.st_gid) != 0) {
                // Another owner cannot be given by an ordinary user; the bits still are.
            }
        }
    }
    return fchmod(fd, mode) != 0 ? fs::FromErrno(errno) : Result{kNoError};
}

constexpr char kTempPrefix[] = ".zk-new-";
constexpr std::size_t kTempNameLength = sizeof kTempPrefix - 1 + 6;

// Creates the new file beside the target under a unique temporary name and locks it, so that
// a replace of another process in the directory sees that it is being written. A sweep may
// take a name between its creation and the lock: the file then has no name left (or the
// sweep holds it), and another name is taken.
int CreateTemporary(const std::string& directory, std::string& name) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        name = directory + "/" + kTempPrefix + "XXXXXX";
        // mkostemp creates the name with O_EXCL, so an existing entry (a link included) is
        // never opened, and picks another name until one is free.
        int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        int locked;
        while ((locked = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (locked != 0 && errno != EWOULDBLOCK) return fd;  // a file system without locks
        if (locked == 0) {
            struct stat status {};
            if (fstat(fd, &status) != 0) {
                // Held, and not to be told apart from a swept one: it goes, and so does the
                // replace.
                int error = errno;
                unlink(name.c_str());
                close(fd);
                errno = error;
                return -1;
            }
            if (status.st_nlink > 0) return fd;
        }
        close(fd);
    }
    errno = EEXIST;
    return -1;
}

// The directories swept in this run (host paths): once is enough, since the files a sweep
// finds are those of runs that ended before.
std::vector<std::string>& Swept() {
    static std::vector<std::string> swept;
    return swept;
}

// Removes the temporary files in a directory that no process holds: those of a replace that
// was killed between its start and its end. A file held by its writer, or on a file system
// without locks, is left alone, and so is anything that is not a regular file of that name.
void SweepLeftovers(const std::string& directory) {
    auto& swept = Swept();
    if (std::find(swept.begin(), swept.end(), directory) != swept.end()) return;
    swept.push_back(directory);
    int dirFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    int listFd = dup(dirFd);
    DIR* list = listFd < 0 ? nullptr : fdopendir(listFd);
    if (list == nullptr) {
        if (listFd >= 0) close(listFd);
        close(dirFd);
        return;
    }
    std::vector<std::string> candidates;
    while (const dirent* entry = readdir(list)) {
        if (std::strlen(entry->d_name) == kTempNameLength &&
            std::strncmp(entry->d_name, kTempPrefix, sizeof kTempPrefix - 1) == 0) {
            candidates.emplace_back(entry->d_name);
        }
    }
    closedir(list);
    for (const std::string& name : candidates) {
        int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        struct stat named {};
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            unlinkat(dirFd, name.c_str(), 0);
        }
        close(fd);
    }
    close(dirFd);
}

// Flushes and closes the descriptors a batch holds; false when a flush failed.
// The flushes run on a few threads at once: the file system then commits their metadata and
// empties the disk's cache for several files together instead of once per file.
bool FlushHeld(std::vector<int>& files) {
    std::atomic<bool> ok{true};
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < files.size();) {
            if (fsync(files[i]) != 0) ok = false;
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < kFlushThreads && t * kFilesPerThread < files.size(); ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads: the ones there (this one at least) do the rest
        }
    }
    work();
    for (std::thread& thread : pool) thread.join();
    for (int fd : files) close(fd);
    files.clear();
    return ok;
}

// Flushes a directory (the renames into it); false when it cannot be opened or flushed.
bool FlushDirectory(const std::string& directory) {
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool flushed = fsync(fd) == 0;
    close(fd);
    return flushed;
}

// The directory cannot take the new file: the complete new contents are written over the
// file itself, and the old contents put back if that fails.
Result CommitInPlace(const Pending& pending, int source) {
    std::string fresh;
    if (!ReadWhole(source, fresh)) return kErrWriteFault;
    int fd = open(pending.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fs::FromErrno(errno, kErrPathNotFound);
    std::string old;
    Result rc = kNoError;
    if (!ReadWhole(fd, old)) {
        rc = kErrReadFault;
    } else if (!WriteWhole(fd, fresh.data(), fresh.size(), 0) ||
               ftruncate(fd, static_cast<off_t>(fresh.size())) != 0 || fsync(fd) != 0) {
        rc = kErrWriteFault;
        if (WriteWhole(fd, old.data(), old.size(), 0)) {
            if (ftruncate(fd, static_cast<off_t>(old.size())) == 0) fsync(fd);
        }
    }
    close(fd);
    return rc;
}

}  // namespace

Result DosReplaceBegin(const char* target, HFile* handle) {
    if (target == nullptr || handle == nullptr) return kErrInvalidParameter;
    Pending pending;
    fs::Resolved where;
    Result rc = fs::Resolve(target, fs::Want::Create, where);
    if (rc != kNoError) return rc;
    if (where.isRoot) return kErrAccessDenied;
    pending.path = where.hostPath;
    // A name the directory's listing does not hold is no link and no file (a new copy of
    // the installer's, mostly): there is nothing to follow or to take over.
    if (where.exists) {
        rc = FollowLinks(pending.path);
        if (rc != kNoError) return rc;
        pending.existed = stat(pending.path.c_str(), &pending.old) == 0;
        // A file whose status cannot be read is no missing file: nothing is made in its place.
        if (!pending.existed && errno != ENOENT) return fs::ReadFailure(errno, kErrPathNotFound);
    }
    if (pending.existed) {
        // A read-only file is read-only for every caller, as for any open for writing.
        if (!S_ISREG(pending.old.st_mode) || (pending.old.st_mode & S_IWUSR) == 0) {
            return kErrAccessDenied;
        }
        // Held exclusively, as a writer that denies writers holds a file: a reader or writer
        // of ours that has it open keeps the replace out.
        pending.lockFd = open(pending.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (pending.lockFd < 0) return fs::FromErrno(errno, kErrPathNotFound);
        while (flock(pending.lockFd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno == EWOULDBLOCK) {
                close(pending.lockFd);
                return kErrSharingViolation;
            }
            break;  // a file system without locks
        }
    }
    auto fail = [&](Result result) {
        if (pending.lockFd >= 0) close(pending.lockFd);
        return result;
    };

    std::string name;
    SweepLeftovers(DirectoryOf(pending.path));
    int fd = CreateTemporary(DirectoryOf(pending.path), name);
    if (fd >= 0) {
        pending.temp = name;
    } else {
        int error = errno;
        bool inPlace = (error == EACCES || error == EPERM) && pending.existed &&
                       access(pending.path.c_str(), W_OK) == 0;
        if (!inPlace) return fail(fs::FromErrno(error, kErrPathNotFound));
        // The new contents wait in memory until Commit writes them over the file.
        fd = memfd_create("zk-replace", MFD_CLOEXEC);
        if (fd < 0) return fail(fs::FromErrno(errno, kErrPathNotFound));
    }
    std::size_t slash = pending.path.rfind('/');
    rc = fs::AdoptDescriptor(fd, pending.temp.empty() ? pending.path : pending.temp,
                             pending.path.substr(slash + 1), &pending.handle);
    if (rc != kNoError) {
        close(fd);
        if (!pending.temp.empty()) unlink(pending.temp.c_str());
        return fail(rc);
    }
    *handle = pending.handle;
    Pendings().push_back(std::move(pending));
    return kNoError;
}

Result DosReplaceCommit(HFile handle) {
    Pending* found = PendingOf(handle);
    if (found == nullptr) return kErrInvalidHandle;
    Pending pending = *found;
    int fd = fs::DescriptorOf(handle);
    Result rc = fd < 0 || fs::WriteFellShort(handle) ? kErrWriteFault : kNoError;
    if (pending.temp.empty()) {
        if (rc == kNoError) rc = CommitInPlace(pending, fd);
        fs::CloseAdopted(handle);
        Forget(handle);
        return rc;
    }
    // The lock on the new file stays until it has its name (a sweep in another process must
    // not take it between the close and the rename), and goes then: the file is the target.
    int keeper = fd < 0 ? -1 : dup(fd);
    if (rc == kNoError) rc = TakeOverStatus(fd, pending);
    if (rc == kNoError) {
        Batch& batch = CurrentBatch();
        if (!batch.open) {
            if (fsync(fd) != 0) rc = kErrWriteFault;
        } else {
            // The write-back starts now; the file is flushed at the end of the batch.
            sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            int held = dup(fd);
            if (held < 0) {
                if (fsync(fd) != 0) rc = kErrWriteFault;
            } else {
                if (batch.files.size() >= kMostHeld && !FlushHeld(batch.files)) batch.failed = true;
                batch.files.push_back(held);
            }
        }
    }
    if (fs::CloseAdopted(handle) != kNoError && rc == kNoError) rc = kErrWriteFault;
    if (rc == kNoError && rename(pending.temp.c_str(), pending.path.c_str()) != 0) {
        rc = fs::FromErrno(errno, kErrPathNotFound);
    }
    if (rc == kNoError) {
        Batch& batch = CurrentBatch();
        std::string directory = DirectoryOf(pending.path);
        if (!batch.open) {
            // The rename is done either way; a directory that cannot be flushed is no error.
            FlushDirectory(directory);
        } else if (std::find(batch.directories.begin(), batch.directories.end(), directory) ==
                   batch.directories.end()) {
            batch.directories.push_back(directory);
        }
    } else {
        unlink(pending.temp.c_str());
    }
    if (keeper >= 0) {
        flock(keeper, LOCK_UN);
        close(keeper);
    }
    Forget(handle);
    return rc;
}

void PlatReplaceBatchBegin() {
    CurrentBatch().open = true;
}

Result PlatReplaceBatchEnd() {
    Batch& batch = CurrentBatch();
    Result rc = batch.failed ? kErrWriteFault : kNoError;
    // Each file (its write-back started at its commit), then each directory (the renames).
    if (!FlushHeld(batch.files)) rc = kErrWriteFault;
    for (const std::string& directory : batch.directories) {
        if (!FlushDirectory(directory)) rc = kErrWriteFault;
    }
    batch = Batch();
    return rc;
}

void DosReplaceAbandon(HFile handle) {
    Pending* pending = PendingOf(handle);
    if (pending == nullptr) return;
    fs::CloseAdopted(handle);
    if (!pending->temp.empty()) unlink(pending->temp.c_str());
    Forget(handle);
}

Result DosReplaceFile(const char* target, const void* data, std::uint32_t size) {
    if (data == nullptr && size > 0) return kErrInvalidParameter;
    HFile handle = 0;
    if (Result rc = DosReplaceBegin(target, &handle)) return rc;
    const auto* bytes = static_cast<const char*>(data);
    std::uint32_t done = 0;
    while (done < size) {
        auto count = static_cast<std::uint16_t>(size - done < kPiece ? size - done : kPiece);
        std::uint16_t written = 0;
        Result rc = DosWrite(handle, bytes + done, count, &written);
        if (rc != kNoError || written != count) {
            DosReplaceAbandon(handle);
            return rc != kNoError ? rc : Result{kErrWriteFault};
        }
        done += count;
    }
    return DosReplaceCommit(handle);
}

// ---- streams ------------------------------------------------------------------------------

std::FILE* PlatFReplaceBegin(const char* target, Result* error) {
    Result ignored = 0;
    if (error == nullptr) error = &ignored;
    HFile handle = 0;
    *error = DosReplaceBegin(target, &handle);
    if (*error != kNoError) return nullptr;
    // The stream writes on a second descriptor of the same new file; Commit flushes it first.
    int fd = dup(fs::DescriptorOf(handle));
    std::FILE* stream = fd < 0 ? nullptr : fdopen(fd, "w+");
    if (stream == nullptr) {
        *error = fs::FromErrno(errno, kErrPathNotFound);
        if (fd >= 0) close(fd);
        DosReplaceAbandon(handle);
        return nullptr;
    }
    PendingOf(handle)->stream = stream;
    return stream;
}

namespace {

Pending* PendingOfStream(std::FILE* stream) {
    for (Pending& pending : Pendings()) {
        if (pending.stream == stream && stream != nullptr) return &pending;
    }
    return nullptr;
}

}  // namespace

Result PlatFReplaceCommit(std::FILE* stream) {
    Pending* pending = PendingOfStream(stream);
    if (pending == nullptr) return kErrInvalidHandle;
    HFile handle = pending->handle;
    bool whole = std::fflush(stream) == 0 && std::ferror(stream) == 0;
    if (std::fclose(stream) != 0) whole = false;
    pending->stream = nullptr;
    if (!whole) {
        DosReplaceAbandon(handle);
        return kErrWriteFault;
    }
    return DosReplaceCommit(handle);
}

void PlatFReplaceAbandon(std::FILE* stream) {
    Pending* pending = PendingOfStream(stream);
    if (pending == nullptr) return;
    std::fclose(stream);
    pending->stream = nullptr;
    DosReplaceAbandon(pending->handle);
}

bool PlatSameFile(const char* first, const char* second) {
    std::string firstHost;
    std::string secondHost;
    if (PlatHostPath(first, firstHost, false) != kNoError ||
        PlatHostPath(second, secondHost, false) != kNoError) {
        return false;
    }
    struct stat a {};
    struct stat b {};
    return stat(firstHost.c_str(), &a) == 0 && stat(secondHost.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace zk
