// The DOS-style file services over host directories: the drive map, path resolution through
// 8.3 names and aliases, handles with share modes, directory searches, and the error numbers.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/fs_alias.h"
#include "platform/fs_cache.h"
#include "platform/fs_names.h"
#include "platform/process.h"
#include "platform/split.h"

namespace zk {

namespace {

constexpr int kDriveCount = 26;
constexpr std::size_t kHandleCount = 255;  // handles 0 to 254; 0, 1 and 2 are the standard streams
constexpr std::size_t kSearchCount = 64;   // search handles 1 to 63; 1 is the system handle
constexpr std::size_t kMaxPathText = 4096;
constexpr std::size_t kMaxHostName = 255;
constexpr long kSettleMs = 3000;  // beyond the coarsest time stamps in use (2 s on FAT)

struct Drive {
    bool mapped = false;
    bool programDefault = false;  // A: taken from the program's directory, not from ZK_DRIVES
    // The real path has no links or dots in it, which lets PlatFilesInit find the working
    // directory under it by comparing text.
    std::string root;             // real host path
    std::string current;          // current directory: "WORK\SUB", "" at the root
};

struct OpenFile {
    bool used = false;
    bool standard = false;  // a standard stream: its host descriptor is never closed
    bool dangling = false;  // a dangling link read as an empty file (fd is /dev/null)
    bool canRead = false;
    bool canWrite = false;
    int fd = -1;
    // The path serves StatusOf, which has to look at a dangling link by name because the
    // descriptor belongs to /dev/null. The name tells Attributes whether the file counts as
    // hidden.
    std::string hostPath;
    std::string hostName;
};

// A search is a snapshot: CollectEntries gathers the matching records at the start, and next
// counts those already delivered. Files created or deleted later do not change what DosFindNext
// returns.
struct Search {
    bool used = false;
    std::vector<FileFindBuf> records;
    std::size_t next = 0;
};

// Device and inode identify a directory whatever path led to it, so two spellings or a link to the
// same directory share one table of names.
struct DirKey {
    dev_t device;
    ino_t inode;
    bool operator<(const DirKey& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

// The times that tell whether a directory's listing has changed.
struct DirStamp {
    timespec modified{};
    timespec changed{};
    bool Matches(const struct stat& status) const {
        return modified.tv_sec == status.st_mtim.tv_sec && modified.tv_nsec == status.st_mtim.tv_nsec &&
               changed.tv_sec == status.st_ctim.tv_sec && changed.tv_nsec == status.st_ctim.tv_nsec;
    }
};

// One host directory as the run knows it: its names, and whether the last read of it may
// stand for the directory while its stamp is unchanged.
struct Directory {
    fs::DirTable table;
    DirStamp stamp;
    bool reusable = false;
};

// Everything the file services keep for the running program.
struct FilesState {
    bool initialised = false;
    std::array<Drive, kDriveCount> drives;
    // Drives are counted from 0 here, so 2 is C:. The Dos calls count from 1 and convert at their
    // edge.
    int current = 2;
    // A std::map keeps its elements in place as others are added, so the table pointers that
    // ReadDirectory hands out stay usable while further directories are read.
    std::map<DirKey, Directory> tables;
    std::uint64_t directoryReads = 0;
    long settleMs = kSettleMs;
    std::vector<OpenFile> files;
    std::vector<Search> searches;
};

FilesState& State() {
    static FilesState state;
    return state;
}

// The services reach this before they touch the state, directly or through Resolve or FileOf, so a
// program that never calls PlatFilesInit gets the default drives at its first file call. A bad
// ZK_DRIVES entry goes unreported on this path.
void EnsureInit() {
    if (State().initialised) return;
    std::string programDir = PlatProgramDirectory();
    PlatFilesInit(nullptr, programDir.empty() ? nullptr : programDir.c_str());
}

// The same ENOENT means a missing file to one caller and a missing directory to another, so the
// caller chooses its number. EEXIST becomes access denied here; a caller that wants another
// answer, as DosRmDir does for a full directory, tests errno before calling.
Result FromErrno(int error, Result notFound = kErrFileNotFound) {
    switch (error) {
        case ENOENT: return notFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return kErrPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case EEXIST:
        case EBUSY:
        case ETXTBSY:
        case EINVAL: return kErrAccessDenied;
        case EMFILE:
        case ENFILE: return kErrTooManyOpenFiles;
        case ENOTEMPTY: return kErrDirectoryNotEmpty;
        case EWOULDBLOCK: return kErrSharingViolation;
        case EXDEV: return kErrNotSameDevice;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
        case EIO: return kErrWriteFault;
        case ENOMEM: return kErrNotEnoughMemory;
        case EBADF: return kErrInvalidHandle;
        default: return kErrGeneralFailure;
    }
}

std::string JoinHost(const std::string& directory, const std::string& name) {
    return directory == "/" ? "/" + name : directory + "/" + name;
}

// The DOS records hold 32-bit sizes, so a file of 5 GiB shows as 0xFFFFFFFF rather than as the 1
// GiB that cutting off the high bits would give.
std::uint32_t Clamp32(long long value) {
    if (value < 0) return 0;
    return value > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

// The result may be overwritten even when false is returned, as for a path that names a file, so
// callers use it only after true.
bool RealDirectory(const char* path, std::string& real) {
    char* resolved = realpath(path, nullptr);
    if (resolved == nullptr) return false;
    real = resolved;
    std::free(resolved);
    struct stat status {};
    return stat(real.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// ---- directories and names --------------------------------------------------------------

long long Nanoseconds(const timespec& time) {
    return static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

// The names of a host directory, with those present now marked. A listing read before is
// used again when the directory's device, inode and times are as they were then and it had
// settled before that read; otherwise the directory is read and named anew.
Result ReadDirectory(const std::string& directory, const fs::DirTable*& table) {
    // The table handed out lives in the state. A later read of the same directory renews it in
    // place, and PlatFilesReset destroys it, so callers use it at once and do not store it.
    FilesState& state = State();
    struct stat status {};
    // A failed stat is not reported here: opendir below meets the same trouble and supplies the
    // error.
    if (stat(directory.c_str(), &status) == 0) {
        auto known = state.tables.find(DirKey{status.st_dev, status.st_ino});
        if (known != state.tables.end() && known->second.reusable &&
            known->second.stamp.Matches(status)) {
            table = &known->second.table;
            return kNoError;
        }
    }
    // The time is taken before the directory is opened: a change after it gets a later time
    // stamp than one that had settled before it.
    timespec start {};
    clock_gettime(CLOCK_REALTIME, &start);
    DIR* handle = opendir(directory.c_str());
    if (handle == nullptr) return FromErrno(errno, kErrPathNotFound);
    // The stamp comes from the opened directory and before its names are read. A change during the
    // reading then gives the directory later times than the stamp, and the next call reads it
    // again.
    if (fstat(dirfd(handle), &status) != 0) {
        int error = errno;
        closedir(handle);
        return FromErrno(error, kErrPathNotFound);
    }
    ++state.directoryReads;
    // The key is formed from the opened handle, since the path may have come to name another
    // directory after the first stat. An existing record is reused, with its table.
    Directory& known = state.tables[DirKey{status.st_dev, status.st_ino}];
    known.table.BeginRead();
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // therefore cleared before each call, at the end of the loop body too, where Add may have
    // changed it.
    errno = 0;
    while (const dirent* entry = readdir(handle)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            known.table.Add(entry->d_name);
        }
        errno = 0;
    }
    // errno has to be taken before closedir, which may set it. A listing cut short by an error is
    // still used for this call but is not kept for later ones.
    bool complete = errno == 0;
    closedir(handle);
    known.table.Assign();
    long long settled = Nanoseconds(start) - state.settleMs * 1000000LL;
    known.stamp = DirStamp{status.st_mtim, status.st_ctim};
    // Time stamps are coarse, so two changes close together can carry the same stamp. With the
    // default of 3000 ms, a directory changed one second before the read is read again next time,
    // while one changed five seconds before may be reused.
    known.reusable = complete && Nanoseconds(status.st_mtim) <= settled &&
                     Nanoseconds(status.st_ctim) <= settled;
    table = &known.table;
    return kNoError;
}

// Finds one component in a host directory: its 8.3 name (plain or alias), then the host name
// exactly as written, then the one host name that equals it but for case. Returns 0, 2, or
// the error of a directory that cannot be read.
Result LookUp(const std::string& directory, const std::string& component, std::string& host,
              std::string& dos) {
    const fs::DirTable* table = nullptr;
    Result rc = ReadDirectory(directory, table);
    // The component is in cp437, while a host name may hold those same bytes or their UTF-8 form,
    // so both spellings are tried below.
    std::string asHost = fs::Cp437ToHost(component);
    if (rc == kErrAccessDenied) {
        // A directory that may be searched but not read: only exact names are found.
        for (const std::string& candidate : {component, asHost}) {
            struct stat status {};
            if (lstat(JoinHost(directory, candidate).c_str(), &status) == 0) {
                host = candidate;
                std::string upper;
                // An exact name that is no plain 8.3 name has no alias here, because aliases need
                // the whole listing. Its folded text stands in for the 8.3 name.
                dos = fs::PlainName(candidate, upper) ? upper : fs::FoldCp437(component);
                return kNoError;
            }
        }
        return kErrFileNotFound;
    }
    if (rc != kNoError) return rc;
    std::string folded = fs::FoldCp437(component);
    auto found = [&](std::size_t entry, const std::string& name) {
        host = std::string(table->Host(entry));
        dos = name;
        return kNoError;
    };
    // The host name as written, when its own 8.3 name is the one written: no other entry
    // can hold that 8.3 name, so this is the answer without going through the directory.
    // Otherwise the host name as written is kept for after the 8.3 names; written and as
    // UTF-8 may be two host names, and the one first in 8.3 order is taken.
    std::string name;
    // An index equal to Size() means that no entry was found, here and in the result of Find.
    std::size_t exact = table->Size();
    std::string exactName;
    for (const std::string& candidate : {component, asHost}) {
        std::size_t entry = table->Find(candidate);
        // A name the table knows may no longer be present, or may have no 8.3 name. Either way it
        // cannot be the answer.
        if (entry == table->Size() || !table->Present(entry) || !table->DosName(entry, name)) {
            continue;
        }
        if (name == folded) return found(entry, name);
        if (exact == table->Size() || name < exactName) {
            exact = entry;
            exactName = name;
        }
    }
    // An 8.3 name beats an exact host name. If one file is called like the alias of another, the
    // written text finds the file that holds it as its 8.3 name.
    for (std::size_t entry = 0; entry < table->Size(); ++entry) {
        if (table->Present(entry) && table->DosName(entry, name) && name == folded) {
            return found(entry, name);
        }
    }
    if (exact < table->Size()) return found(exact, exactName);
    // The last pass ignores case and accepts one match only. With LongFileName.txt and
    // LONGFILENAME.TXT side by side, longfilename.txt names neither and is reported as not found,
    // rather than one of them being picked at random.
    std::size_t only = 0;
    int matches = 0;
    std::string text;
    for (std::size_t entry = 0; entry < table->Size(); ++entry) {
        if (table->Present(entry) && fs::HostToCp437(table->Host(entry), text) &&
            fs::FoldCp437(text) == folded && table->DosName(entry, name)) {
            only = entry;
            ++matches;
        }
    }
    if (matches == 1 && table->DosName(only, name)) return found(only, name);
    return kErrFileNotFound;
}

// Existing demands that the whole path is there. Create lets the last component be missing, but
// not a directory before it. Parent walks the directories and leaves the last component unlooked
// at, since it may be a pattern.
enum class Want { Existing, Create, Parent };

// A DOS path resolved to the host.
struct Resolved {
    int drive = 0;
    std::vector<std::string> chain;     // host directories: the root, then each one walked into
    std::vector<std::string> dosNames;  // 8.3 names of the components walked (and of the last)
    std::string last;                   // the last component as written (Parent: the pattern)
    std::string hostPath;               // the entry named (Existing, Create)
    std::string hostName;               // its host name ("" for a root)
    std::string writtenHost;            // the last component as a host name, as written
    bool exists = false;
    bool isRoot = false;

    std::string DosText() const {
        std::string text = std::string(1, static_cast<char>('A' + drive)) + ":\\";
        for (std::size_t i = 0; i < dosNames.size(); ++i) {
            if (i > 0) text += '\\';
            text += dosNames[i];
        }
        return text;
    }
};

std::vector<std::string> SplitCurrent(const std::string& current) {
    std::vector<std::string> components;
    // Splitting an empty text may yield an empty component, which would be looked up as a name.
    // Dropping it makes the root an empty list.
    for (std::string& component : SplitList(current, '\\')) {
        if (!component.empty()) components.push_back(std::move(component));
    }
    return components;
}

// The path goes through three stages: the text becomes a drive and a list of components, all but
// the last are walked through the host directories, and the last is treated as want asks. The
// result is written in steps, so after an error it may be half filled and must not be used.
Result Resolve(const char* name, Want want, Resolved& out) {
    EnsureInit();
    FilesState& state = State();
    if (name == nullptr) return kErrPathNotFound;
    std::string_view text(name);
    if (text.empty() || text.size() > kMaxPathText) return kErrPathNotFound;
    fs::DosPathText parsed = fs::SplitDosPath(text);
    // A negative drive means that the text named none, so the current drive applies.
    int drive = parsed.drive < 0 ? state.current : parsed.drive;
    if (drive >= kDriveCount || !state.drives[drive].mapped) return kErrInvalidDrive;

    std::vector<std::string> components;
    // Each drive has its own current directory, so D:FILE starts from where D: stands even when
    // another drive is current.
    if (!parsed.absolute) components = SplitCurrent(state.drives[drive].current);
    fs::ApplyComponents(components, parsed.components);

    out = Resolved{};
    out.drive = drive;
    out.chain.push_back(state.drives[drive].root);
    std::size_t walk;
    if (want == Want::Parent) {
        if (!parsed.endsWithSeparator && !components.empty() && !parsed.components.empty()) {
            out.last = components.back();
            walk = components.size() - 1;
        } else {
            walk = components.size();
        }
    } else {
        walk = components.empty() ? 0 : components.size() - 1;
    }

    for (std::size_t i = 0; i < walk; ++i) {
        const std::string& component = components[i];
        if (fs::HasWildcards(component)) return kErrPathNotFound;
        std::string host, dos;
        Result rc = LookUp(out.chain.back(), component, host, dos);
        // A missing directory on the way is a missing path; a missing last component, further
        // down, stays a missing file. Programs can thus tell the two cases apart.
        if (rc == kErrFileNotFound) return kErrPathNotFound;
        if (rc != kNoError) return rc;
        std::string path = JoinHost(out.chain.back(), host);
        struct stat status {};
        // stat follows links, so a link to a directory can be walked through like a directory.
        if (stat(path.c_str(), &status) != 0) return FromErrno(errno, kErrPathNotFound);
        if (!S_ISDIR(status.st_mode)) return kErrPathNotFound;
        // The chain keeps the path as it was walked. The entry before the last is then the parent
        // in DOS terms, even where a link leads elsewhere on the host.
        out.chain.push_back(path);
        out.dosNames.push_back(dos);
    }
    if (want == Want::Parent) return kNoError;

    // No components means the root of a drive. It has no name of its own, so hostName and dosNames
    // stay empty and callers test isRoot before they use them.
    if (components.empty()) {
        out.isRoot = true;
        out.exists = true;
        out.hostPath = out.chain.back();
        return kNoError;
    }
    out.last = components.back();
    if (fs::HasWildcards(out.last)) return want == Want::Create ? kErrPathNotFound : kErrFileNotFound;
    out.writtenHost = fs::Cp437ToHost(out.last);
    std::string host, dos;
    Result rc = LookUp(out.chain.back(), out.last, host, dos);
    if (rc == kNoError) {
        out.exists = true;
        out.hostName = host;
        out.hostPath = JoinHost(out.chain.back(), host);
        out.dosNames.push_back(dos);
        return kNoError;
    }
    // Only a clean not-found lets Create go on. An unreadable directory or another failure is
    // returned, since the name might be there after all.
    if (rc != kErrFileNotFound || want == Want::Existing) return rc;
    // The length is checked on the host form, which can be longer than the text written: one cp437
    // character may take up to three bytes in UTF-8.
    if (!fs::IsCreatableName(out.last) || out.writtenHost.size() > kMaxHostName) {
        return kErrPathNotFound;
    }
    out.hostName = out.writtenHost;
    out.hostPath = JoinHost(out.chain.back(), out.hostName);
    out.dosNames.push_back(out.last);
    return kNoError;
}

// ---- entries ----------------------------------------------------------------------------

// The status of an entry, following links; a dangling link is an empty file with the link's
// own times. name is relative to the directory open as directoryFd, or to AT_FDCWD.
bool StatEntryAt(int directoryFd, const char* name, struct stat& status, bool& dangling) {
    dangling = false;
    // The target is tried first, so a working link shows the file or directory it leads to. The
    // link itself is looked at only when that fails.
    if (fstatat(directoryFd, name, &status, 0) == 0) return true;
    if (fstatat(directoryFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode)) {
        dangling = true;
        status.st_size = 0;
        status.st_blocks = 0;
        return true;
    }
    return false;
}

bool StatEntry(const std::string& path, struct stat& status, bool& dangling) {
    return StatEntryAt(AT_FDCWD, path.c_str(), status, dangling);
}

// The same for an entry of a directory, relative to the directory's descriptor when it has
// one (directoryFd >= 0), else by its full path.
bool StatEntry(int directoryFd, const std::string& directory, const std::string& name,
               struct stat& status, bool& dangling) {
    if (directoryFd < 0) return StatEntry(JoinHost(directory, name), status, dangling);
    return StatEntryAt(directoryFd, name.c_str(), status, dangling);
}

bool IsReadOnly(const struct stat& status, bool dangling) {
    // The owner's write bit alone decides, whoever runs the program. A dangling link has no file
    // whose permission could be read, so it never counts as read-only.
    return !dangling && (status.st_mode & S_IWUSR) == 0;
}

std::uint16_t Attributes(const struct stat& status, bool dangling, const std::string& host) {
    std::uint16_t attr = 0;
    if (!dangling) {
        // Devices, pipes and sockets are neither directories nor regular files and show as system
        // files, so an ordinary search passes them over.
        if (S_ISDIR(status.st_mode)) {
            attr |= kAttrDirectory;
        } else if (!S_ISREG(status.st_mode)) {
            attr |= kAttrSystem;
        }
        if (IsReadOnly(status, dangling)) attr |= kAttrReadOnly;
    }
    // An empty name, as for a root, a standard stream or the dot records, is never hidden.
    if (!host.empty() && host[0] == '.') attr |= kAttrHidden;
    return attr;
}

template <typename Record>
void FillStatus(Record& record, const struct stat& status, bool dangling, const std::string& host) {
    // The host status used here has no creation time, and zero date and time stand for none.
    record.createDate = 0;
    record.createTime = 0;
    PlatPackTime(status.st_atime, &record.accessDate, &record.accessTime);
    PlatPackTime(status.st_mtime, &record.writeDate, &record.writeTime);
    record.attr = Attributes(status, dangling, host);
    bool directory = (record.attr & kAttrDirectory) != 0;
    record.size = directory ? 0 : Clamp32(status.st_size);
    // st_blocks counts units of 512 bytes whatever the block size of the file system, so 8 blocks
    // give 4096.
    record.allocSize = directory ? 0 : Clamp32(static_cast<long long>(status.st_blocks) * 512);
}

FileFindBuf MakeRecord(const struct stat& status, bool dangling, const std::string& host,
                       const std::string& dos) {
    FileFindBuf record{};
    FillStatus(record, status, dangling, host);
    // Twelve characters hold eight, a dot and three. A longer name, which LookUp can return for a
    // directory it cannot read, is cut so that the terminating zero still fits.
    std::size_t length = dos.size() < 12 ? dos.size() : 12;
    std::memcpy(record.name, dos.data(), length);
    record.name[length] = '\0';
    record.nameLength = static_cast<std::uint8_t>(length);
    return record;
}

// An entry is passed over if it has a hidden, system or directory bit that the mask lacks. A
// hidden directory therefore needs both bits in the mask, and plain files match any mask.
// Read-only takes no part.
bool Selected(std::uint16_t entryAttr, std::uint16_t mask) {
    return (entryAttr & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~mask) == 0;
}

// ---- handles ----------------------------------------------------------------------------

void PrepareTables(FilesState& state) {
    // The table gets its full size at once and does not grow, so a pointer from FileOf stays valid
    // until the next reset.
    state.files.assign(kHandleCount, OpenFile{});
    for (int fd = 0; fd < 3; ++fd) {
        OpenFile& file = state.files[static_cast<std::size_t>(fd)];
        file.used = true;
        file.standard = true;
        file.fd = fd;
        // Stream 0 can only be read, and 1 and 2 only written. DosRead and DosWrite go by these
        // flags and not by what the host descriptor would allow.
        file.canRead = fd == 0;
        file.canWrite = fd != 0;
    }
    state.searches.assign(kSearchCount, Search{});
}

// Null stands for a number out of range as well as for a handle that is not open. Callers turn
// both into the invalid handle error.
OpenFile* FileOf(HFile handle) {
    EnsureInit();
    FilesState& state = State();
    if (handle >= state.files.size() || !state.files[handle].used) return nullptr;
    return &state.files[handle];
}

// The slot is found but not marked as used. DosOpen fills it in at its very end, so none of its
// error exits has a slot to give back.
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
    // LOCK_NB makes a conflict fail at once instead of waiting for the other program. The lock
    // belongs to the open descriptor and goes when that is closed, so there is no unlock step.
    while (flock(fd, operation | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return kErrSharingViolation;
        return kNoError;  // a file system without locks: share modes cannot be kept there
    }
    return kNoError;
}

// Opens an existing regular file without blocking on anything else and without taking a
// terminal; anything but a regular file is refused with 5.
Result OpenRegular(const std::string& path, int flags, int& fd) {
    // Without O_NONBLOCK, opening a pipe with no partner would hang, and without O_NOCTTY a
    // terminal could become the controlling one. Both can happen before fstat gets to refuse the
    // file.
    fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return FromErrno(errno);
    struct stat status {};
    // The type is tested on the descriptor, so what is checked is what was opened, even if the
    // name changed hands after CheckOpenable looked.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        fd = -1;
        return kErrAccessDenied;
    }
    // The flag was wanted for the opening alone. It is taken off so that the descriptor has
    // ordinary blocking behaviour.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return kNoError;
}

// Reading /dev/null gives end of file at once, so a dangling link reads as an empty file through
// the same code as any other.
Result OpenEmpty(int& fd) {
    fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    return fd < 0 ? FromErrno(errno) : Result{kNoError};
}

// How an existing entry may be opened: 0 for a regular file, 5 for directories and special
// files, 5 for writing a read-only file or through a dangling link.
Result CheckOpenable(const Resolved& where, bool writes, bool& dangling) {
    if (where.isRoot) return kErrAccessDenied;
    // This check comes before the opening so that special files are refused untouched and the
    // read-only attribute holds even for a user whom the host would let write.
    struct stat status {};
    if (!StatEntry(where.hostPath, status, dangling)) return FromErrno(errno);
    if (dangling) return writes ? kErrAccessDenied : kNoError;
    if (!S_ISREG(status.st_mode)) return kErrAccessDenied;
    if (writes && IsReadOnly(status, false)) return kErrAccessDenied;
    return kNoError;
}

// The date packs year since 1980, month and day into 7, 4 and 5 bits, the time hour, minute and
// half seconds into 5, 6 and 5. Date 0x5A21 is 45, 1, 1, so 1 January 2025; time 0x63C5 is 12, 30,
// 5, so 12:30:10.
std::time_t UnpackTime(std::uint16_t date, std::uint16_t time, bool& valid) {
    std::tm parts{};
    parts.tm_year = 80 + (date >> 9);
    parts.tm_mon = ((date >> 5) & 0x0F) - 1;
    parts.tm_mday = date & 0x1F;
    parts.tm_hour = time >> 11;
    parts.tm_min = (time >> 5) & 0x3F;
    parts.tm_sec = (time & 0x1F) * 2;
    // A negative value lets mktime find out whether summer time applied on that day, matching the
    // local time that PlatPackTime stores.
    parts.tm_isdst = -1;
    // The fields are tested before mktime, which would otherwise turn month 13 into January of the
    // next year. Half seconds of 30 or 31 are refused as well.
    valid = parts.tm_mon >= 0 && parts.tm_mon < 12 && parts.tm_mday >= 1 && parts.tm_hour < 24 &&
            parts.tm_min < 60 && parts.tm_sec < 60;
    return std::mktime(&parts);
}

Result StatusOf(const OpenFile& file, struct stat& status) {
    if (file.dangling) {
        // The descriptor leads to /dev/null, whose times mean nothing here, so the link is asked
        // by its path.
        if (lstat(file.hostPath.c_str(), &status) != 0) return FromErrno(errno);
        status.st_size = 0;
        status.st_blocks = 0;
        return kNoError;
    }
    if (fstat(file.fd, &status) != 0) return FromErrno(errno);
    return kNoError;
}

// ---- searches ---------------------------------------------------------------------------

Result CollectEntries(const char* pathPattern, std::uint16_t attr, std::vector<FileFindBuf>& records) {
    Resolved where;
    Result rc = Resolve(pathPattern, Want::Parent, where);
    if (rc != kNoError) return rc;
    // Without wildcards there is at most one answer. The path is resolved again as an existing
    // entry, which applies the lookup rules of LookUp, so a long or differently cased name is
    // found too.
    if (!fs::HasWildcards(where.last)) {
        if (where.last.empty()) return kErrFileNotFound;
        rc = Resolve(pathPattern, Want::Existing, where);
        if (rc != kNoError) return rc;
        struct stat status {};
        bool dangling = false;
        if (!StatEntry(where.hostPath, status, dangling)) return FromErrno(errno);
        FileFindBuf record = MakeRecord(status, dangling, where.hostName, where.dosNames.back());
        // An entry that exists but is kept out by the mask is reported in the same way as one that
        // is missing.
        if (!Selected(record.attr, attr)) return kErrFileNotFound;
        records.push_back(record);
        return kNoError;
    }
    const std::string& directory = where.chain.back();
    const fs::DirTable* table = nullptr;
    rc = ReadDirectory(directory, table);
    if (rc != kNoError) return rc;
    std::size_t present = 0;
    for (std::size_t entry = 0; entry < table->Size(); ++entry) present += table->Present(entry);
    records.reserve(present + 2);
    // A drive's root has a chain of one and shows no dot entries, even where the host directory
    // has a parent, so the DOS tree ends at the root. Elsewhere they count as directories and need
    // that bit in the mask.
    if (where.chain.size() > 1 && (attr & kAttrDirectory) != 0) {
        const char* dots[2] = {".", ".."};
        // The parent is the previous directory of the walk. The host's own .. would lead to
        // another place when the directory was reached through a link.
        const std::string* paths[2] = {&where.chain.back(), &where.chain[where.chain.size() - 2]};
        for (int i = 0; i < 2; ++i) {
            struct stat status {};
            if (!fs::MatchPattern(where.last, dots[i]) || stat(paths[i]->c_str(), &status) != 0) {
                continue;
            }
            FileFindBuf record = MakeRecord(status, false, std::string(), dots[i]);
            // The attributes are set afresh, so a directory without write permission does not show
            // its dot entries as read-only.
            record.attr = kAttrDirectory;
            records.push_back(record);
        }
    }
    // Remembering how many records there are lets the sort below start after them, so the dot
    // entries stay in front.
    std::size_t dotRecords = records.size();
    // Entries are looked at relative to the directory, which spares the host a path walk for
    // each; a directory that cannot be opened so is reached by full paths.
    int directoryFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fs::DosPattern pattern(where.last);
    std::string dos;
    std::string host;
    for (std::size_t entry = 0; entry < table->Size(); ++entry) {
        // Names are compared before the status is read, so entries that cannot match cost no call
        // to the host. An entry without an 8.3 name cannot be shown and is left out.
        if (!table->Present(entry) || !table->DosName(entry, dos) || !pattern.Matches(dos)) {
            continue;
        }
        host.assign(table->Host(entry));
        struct stat status {};
        bool dangling = false;
        // An entry that vanished since the directory was read is not listed.
        if (!StatEntry(directoryFd, directory, host, status, dangling)) continue;
        FileFindBuf record = MakeRecord(status, dangling, host, dos);
        if (Selected(record.attr, attr)) records.push_back(record);
    }
    if (directoryFd >= 0) close(directoryFd);
    // readdir gives names in an order of the host's choosing. Sorting by the bytes of the 8.3 name
    // makes a listing come out the same each time.
    std::sort(records.begin() + static_cast<std::ptrdiff_t>(dotRecords), records.end(),
              [](const FileFindBuf& a, const FileFindBuf& b) { return std::strcmp(a.name, b.name) < 0; });
    // Space was reserved for the whole directory, and the records live until the search ends. When
    // few entries matched, the unused part is given back.
    if (records.size() < records.capacity() / 2) records.shrink_to_fit();
    return records.empty() ? kErrNoMoreFiles : kNoError;
}

void Deliver(Search& search, FileFindBuf* buffer, std::uint16_t bufferLength,
             std::uint16_t* count) {
    // The count is the number asked for on the way in and the number delivered on the way out. A
    // request for 10 with room for 3 records delivers 3, and the next call goes on with the
    // fourth.
    std::size_t room = bufferLength / sizeof(FileFindBuf);
    std::size_t wanted = *count < room ? *count : room;
    std::uint16_t delivered = 0;
    while (delivered < wanted && search.next < search.records.size()) {
        buffer[delivered++] = search.records[search.next++];
    }
    *count = delivered;
}

}  // namespace

// ---- set-up -----------------------------------------------------------------------------

std::uint64_t fs::DirectoryReads() { return State().directoryReads; }

// The setting is part of the state, so a reset or a new PlatFilesInit brings back the default. It
// has to be made after the set-up.
void fs::SetSettleTime(long milliseconds) { State().settleMs = milliseconds; }

// Open handles, searches, drives and known directories all go. The standard streams stay open on
// the host. As the state then counts as not set up, the next file call sets up the defaults again.
void PlatFilesReset() {
    FilesState& state = State();
    for (OpenFile& file : state.files) {
        if (file.used && !file.standard && file.fd >= 0) close(file.fd);
    }
    state = FilesState{};
}

// A bad drive entry does not stop the set-up: the good ones are still mapped and the services can
// be used. The error is returned afterwards, and why describes the last bad entry, as each one
// overwrites the text.
Result PlatFilesInit(const char* drives, const char* programDir, std::string* why) {
    PlatFilesReset();
    FilesState& state = State();
    state.initialised = true;
    PrepareTables(state);

    // A write beyond the file-size limit is a short write, as on a full disk, not a kill.
    struct sigaction current {};
    // Only the default action is replaced; a handler or setting made by the program itself stays.
    // With the signal ignored, write fails with EFBIG, which DosWrite turns into a short count.
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        std::signal(SIGXFSZ, SIG_IGN);
    }

    auto map = [&](int letter, const std::string& root, bool programDefault) {
        Drive& drive = state.drives[static_cast<std::size_t>(letter)];
        // The drive is cleared first, so a later mapping replaces an earlier one completely. This
        // lets ZK_DRIVES take over C:, Z: or A:, and an A: given there takes part in choosing the
        // current drive.
        drive = Drive{};
        drive.mapped = true;
        drive.root = root;
        drive.programDefault = programDefault;
    };
    std::string real;
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back on the user's entry in the password database. If that
    // gives no directory either, C: stays unmapped unless ZK_DRIVES names it.
    if (home == nullptr || home[0] == '\0') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home != nullptr && RealDirectory(home, real)) map('C' - 'A', real, false);
    map('Z' - 'A', "/", false);
    if (programDir != nullptr && RealDirectory(programDir, real)) map(0, real, true);

    Result result = kNoError;
    // The environment is asked only when the caller passed null. An empty text counts as given and
    // maps nothing more.
    if (drives == nullptr) drives = std::getenv("ZK_DRIVES");
    for (const std::string& entry : SplitList(drives != nullptr ? drives : "", ':')) {
        if (entry.empty()) continue;
        int letter = std::toupper(static_cast<unsigned char>(entry[0])) - 'A';
        // The shortest entry is a letter, an equals sign and one character, so D= alone is
        // refused. The length is tested first, which keeps the look at entry[1] within the text.
        if (entry.size() < 3 || entry[1] != '=' || letter < 0 || letter >= kDriveCount) {
            if (why != nullptr) *why = "ZK_DRIVES: bad entry \"" + entry + "\" (LETTER=DIRECTORY)";
            result = kErrInvalidDrive;
            continue;
        }
        std::string directory = entry.substr(2);
        if (!RealDirectory(directory.c_str(), real)) {
            if (why != nullptr) *why = "ZK_DRIVES: " + entry + ": no such directory";
            result = kErrInvalidDrive;
            continue;
        }
        map(letter, real, false);
    }

    // The current drive: the mapped directory that is the longest prefix of the working
    // directory (the program's own A: takes no part), the rest its current directory.
    char* cwd = getcwd(nullptr, 0);
    std::string work = cwd != nullptr ? cwd : "";
    std::free(cwd);
    int best = -1;
    std::size_t bestLength = 0;
    for (int letter = 0; letter < kDriveCount; ++letter) {
        const Drive& drive = state.drives[static_cast<std::size_t>(letter)];
        // Without this the program would start on A: whenever it is run from its own directory,
        // since that mapping would be the longest match.
        if (!drive.mapped || drive.programDefault || work.empty()) continue;
        // The host root counts as length 0, so any other drive that contains the working directory
        // wins over it.
        std::size_t length = drive.root == "/" ? 0 : drive.root.size();
        // The character after the prefix must be a slash or the end: a drive at /data contains
        // /data/x but not /database.
        bool inside = drive.root == "/" ||
                      (work.compare(0, length, drive.root) == 0 &&
                       (work.size() == length || work[length] == '/'));
        // The comparison is strict, so of two drives with the same directory the lower letter is
        // taken.
        if (inside && (best < 0 || length > bestLength)) {
            best = letter;
            bestLength = length;
        }
    }
    if (best < 0) {
        // This is reached when the working directory is unknown or lies in no mapped drive. C: is
        // preferred, then the first letter that is mapped; its current directory stays the root.
        best = 2;
        for (int letter = 0; letter < kDriveCount && !state.drives[2].mapped; ++letter) {
            if (state.drives[static_cast<std::size_t>(letter)].mapped) {
                best = letter;
                break;
            }
        }
        state.current = best;
        return result;
    }
    state.current = best;
    Drive& drive = state.drives[static_cast<std::size_t>(best)];
    std::string directory = drive.root;
    // The rest of the working directory is walked name by name, because each host name has to be
    // turned into the 8.3 name that its own directory gives it.
    std::size_t at = bestLength;
    while (at < work.size()) {
        if (work[at] == '/') {
            ++at;
            continue;
        }
        std::size_t end = work.find('/', at);
        if (end == std::string::npos) end = work.size();
        std::string host = work.substr(at, end - at);
        at = end;
        const fs::DirTable* table = nullptr;
        std::string dos;
        if (ReadDirectory(directory, table) == kNoError) {
            std::size_t entry = table->Find(host);
            if (entry == table->Size() || !table->Present(entry) || !table->DosName(entry, dos)) {
                dos.clear();
            }
        } else {
            // In a directory that cannot be read there is no table to ask for an alias, so only a
            // name that is already plain 8.3 can be taken over.
            fs::PlainName(host, dos);
        }
        if (dos.empty()) break;  // a directory we cannot name: stay where we got to
        if (!drive.current.empty()) drive.current += '\\';
        drive.current += dos;
        directory = JoinHost(directory, host);
    }
    return result;
}

// ---- handles ----------------------------------------------------------------------------

Result DosOpen(const char* name, HFile* handle, std::uint16_t* action, std::uint32_t size,
               std::uint16_t attr, std::uint16_t openFlag, std::uint16_t openMode,
               std::uint32_t /*reserved*/) {
    if (handle == nullptr || action == nullptr) return kErrInvalidParameter;
    // The mode holds access in its lowest three bits and sharing in bits 4 to 6. The open flag
    // holds one digit for an existing file (0 fail, 1 open, 2 replace) and one for a missing file
    // (0 fail, 1 create), so 0x12 replaces or creates.
    unsigned access = openMode & 0x07;
    unsigned share = (openMode >> 4) & 0x07;
    unsigned whenExists = openFlag & 0x0F;
    unsigned whenMissing = (openFlag >> 4) & 0x0F;
    // Flags that could never open anything, with both digits 0, are refused along with unknown
    // values, before the path is looked at.
    if (access > 2 || share > 4 || (openMode & 0x8000) != 0 || whenExists > 2 || whenMissing > 1 ||
        (openFlag & 0xFF00) != 0 || (whenExists == 0 && whenMissing == 0)) {
        return kErrInvalidParameter;
    }
    bool writes = access != kAccessReadOnly;
    Resolved where;
    Result rc = Resolve(name, whenMissing == 1 ? Want::Create : Want::Existing, where);
    if (rc != kNoError) return rc;
    HFile slot = 0;
    // The slot is looked for before the host file is touched. A full handle table thus cannot
    // leave behind a new or emptied file that nobody has open.
    rc = NewHandle(slot);
    if (rc != kNoError) return rc;

    int flags = access == kAccessReadOnly ? O_RDONLY : access == kAccessWriteOnly ? O_WRONLY : O_RDWR;
    int fd = -1;
    bool dangling = false;
    std::uint16_t done;
    if (where.exists) {
        if (whenExists == 0) return where.isRoot ? Result{kErrAccessDenied} : Result{kErrFileExists};
        // Replacing counts as writing even for a reader, so a read-only file or a dangling link is
        // refused before anything is changed.
        rc = CheckOpenable(where, writes || whenExists == 2, dangling);
        if (rc != kNoError) return rc;
        // Replacing needs a writable descriptor even when the caller only reads.
        int existingFlags = whenExists == 2 && !writes ? O_RDWR : flags;
        rc = dangling ? OpenEmpty(fd) : OpenRegular(where.hostPath, existingFlags, fd);
        if (rc != kNoError) return rc;
        // The lock comes before the truncation. If another program holds the file, the sharing
        // violation is returned with the contents untouched.
        rc = Lock(fd, LockFor(writes, share));
        if (rc == kNoError && whenExists == 2 && ftruncate(fd, static_cast<off_t>(size)) != 0) {
            rc = FromErrno(errno);
        }
        done = whenExists == 2 ? kActionReplaced : kActionExisted;
    } else {
        mode_t mode = (attr & kAttrReadOnly) != 0 ? 0444 : 0666;
        // O_EXCL makes the call fail if something took the name after Resolve looked, rather than
        // open a file that was never checked. A mode of 0444 does not hinder this first opening,
        // so a new read-only file can still be filled through its handle.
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
    // Only now is the slot taken, when nothing can fail any more. The outputs are likewise written
    // on success alone.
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
    // The host may deliver less than was asked, so a regular file is read on until the count is
    // full or the file ends. The end shows as a short or zero count with no error.
    while (total < count) {
        ssize_t n = read(file->fd, bytes + total, count - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            // An error after some bytes have arrived is held back so that those bytes are not
            // lost. If it lasts, the next call meets it with nothing read and returns it.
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
    // A short write is carried on with the remaining bytes. The next attempt then tells why it was
    // short: on a full disk it fails with ENOSPC, and the caller gets the bytes written so far
    // with no error.
    while (total < count) {
        ssize_t n = write(file->fd, bytes + total, count - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A full disk or the file-size limit: the short count tells it.
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || total > 0) break;
            return errno == EIO ? Result{kErrWriteFault} : FromErrno(errno);
        }
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
    }
    *written = static_cast<std::uint16_t>(total);
    return kNoError;
}

Result DosChgFilePtr(HFile handle, std::int32_t distance, std::uint16_t method,
                     std::uint32_t* newPosition) {
    OpenFile* file = FileOf(handle);
    if (file == nullptr) return kErrInvalidHandle;
    if (method > kSeekEnd) return kErrInvalidParameter;
    long long target;
    if (method == kSeekBegin) {
        // From the start the distance is unsigned, so files of 2 to 4 GiB can be reached.
        target = static_cast<std::uint32_t>(distance);
    } else {
        long long base;
        if (method == kSeekCurrent) {
            off_t at = lseek(file->fd, 0, SEEK_CUR);
            // Pipes and terminals have no position. They answer 0 with success here and below, so
            // a program may seek on a redirected stream without failing.
            if (at < 0) {
                if (errno != ESPIPE) return FromErrno(errno);
                if (newPosition != nullptr) *newPosition = 0;
                return kNoError;
            }
            base = at;
        } else {
            struct stat status {};
            // The size comes from StatusOf, so a dangling link ends at 0.
            Result rc = StatusOf(*file, status);
            if (rc != kNoError) return rc;
            base = status.st_size;
        }
        target = base + distance;
    }
    // The target is worked out in 64 bits before the file moves. Going back 120 from the end of a
    // 100-byte file gives -20 and is refused with the position unchanged. A target beyond the end
    // is allowed.
    if (target < 0) return kErrNegativeSeek;
    off_t at = lseek(file->fd, static_cast<off_t>(target), SEEK_SET);
    if (at < 0) {
        if (errno != ESPIPE) return FromErrno(errno);
        at = 0;
    }
    if (newPosition != nullptr) *newPosition = Clamp32(at);
    return kNoError;
}

Result DosClose(HFile handle) {
    OpenFile* file = FileOf(handle);
    if (file == nullptr) return kErrInvalidHandle;
    // Closing a standard stream succeeds but does nothing, so later output through it still works.
    if (file->standard) return kNoError;
    // The slot is freed before the descriptor is closed, so the handle is gone whatever close
    // returns. EIO is passed on because it can mean that written data never reached the disk.
    // Closing also lets go of the share lock.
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
    // The record is built aside and copied at the end, so an error leaves the caller's buffer as
    // it was.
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
    // For a dangling link the descriptor leads to /dev/null, whose times must not be touched in
    // place of the link's.
    if (file->dangling || file->standard) return kErrAccessDenied;
    // A date and time of 0 leave that time as it is.
    timespec times[2];
    const std::uint16_t pairs[2][2] = {{status->accessDate, status->accessTime},
                                       {status->writeDate, status->writeTime}};
    for (int i = 0; i < 2; ++i) {
        if (pairs[i][0] == 0 && pairs[i][1] == 0) {
            // UTIME_OMIT tells futimens to skip this time; a plain 0 would set it to 1970.
            times[i].tv_sec = 0;
            times[i].tv_nsec = UTIME_OMIT;
            continue;
        }
        bool valid = false;
        times[i].tv_sec = UnpackTime(pairs[i][0], pairs[i][1], valid);
        times[i].tv_nsec = 0;
        // Both pairs are checked before futimens is called, so a bad write time does not leave the
        // access time already changed.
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
    // The host times are copied whole. Going through DosQFileInfo and DosSetFileInfo would round
    // them to two seconds and confine them to the years from 1980.
    timespec times[2] = {status.st_atim, status.st_mtim};
    if (futimens(target->fd, times) != 0) return FromErrno(errno);
    return kNoError;
}

// ---- searches ---------------------------------------------------------------------------

Result DosFindFirst(const char* pathPattern, HDir* dir, std::uint16_t attr, FileFindBuf* buffer,
                    std::uint16_t bufferLength, std::uint16_t* count, std::uint32_t /*reserved*/) {
    EnsureInit();
    if (dir == nullptr || buffer == nullptr || count == nullptr || *count == 0) {
        return kErrInvalidParameter;
    }
    // A buffer without room for one record is refused up front, so a search that starts well
    // delivers at least one.
    if (bufferLength < sizeof(FileFindBuf)) return kErrBufferTooSmall;
    FilesState& state = State();
    std::size_t slot;
    if (*dir == kHdirCreate) {
        // The hunt begins at 2 because 1 is the system handle. Slot 0 is never given out, so 0 can
        // mean that none is free.
        slot = 0;
        for (std::size_t i = 2; i < state.searches.size() && slot == 0; ++i) {
            if (!state.searches[i].used) slot = i;
        }
        if (slot == 0) return kErrTooManyOpenFiles;
    } else if (*dir == kHdirSystem || (*dir < state.searches.size() && state.searches[*dir].used)) {
        slot = *dir;
        state.searches[slot] = Search{};  // a new search on a handle ends the old one
    } else {
        return kErrInvalidHandle;
    }
    std::vector<FileFindBuf> records;
    // The records are gathered before the slot is marked as used. A failed search thus takes no
    // new handle, and a reused one is left closed.
    Result rc = CollectEntries(pathPattern, attr, records);
    if (rc != kNoError) {
        *count = 0;
        return rc;
    }
    Search& search = state.searches[slot];
    search.used = true;
    search.records = std::move(records);
    search.next = 0;
    Deliver(search, buffer, bufferLength, count);
    *dir = static_cast<HDir>(slot);
    return kNoError;
}

Result DosFindNext(HDir dir, FileFindBuf* buffer, std::uint16_t bufferLength,
                   std::uint16_t* count) {
    EnsureInit();
    FilesState& state = State();
    if (dir >= state.searches.size() || !state.searches[dir].used) return kErrInvalidHandle;
    if (buffer == nullptr || count == nullptr || *count == 0) return kErrInvalidParameter;
    if (bufferLength < sizeof(FileFindBuf)) return kErrBufferTooSmall;
    Search& search = state.searches[dir];
    // The end is reported only when nothing is left to deliver; the last records come with success
    // even if fewer than asked. The handle stays open until DosFindClose.
    if (search.next >= search.records.size()) {
        *count = 0;
        return kErrNoMoreFiles;
    }
    Deliver(search, buffer, bufferLength, count);
    return kNoError;
}

Result DosFindClose(HDir dir) {
    EnsureInit();
    FilesState& state = State();
    if (dir >= state.searches.size() || !state.searches[dir].used) return kErrInvalidHandle;
    // Assigning an empty search also frees the records held for it.
    state.searches[dir] = Search{};
    return kNoError;
}

// ---- directories and entries ------------------------------------------------------------

Result DosMkDir(const char* name, std::uint32_t /*reserved*/) {
    Resolved where;
    Result rc = Resolve(name, Want::Create, where);
    if (rc != kNoError) return rc;
    // Anything already there refuses, whether a directory, a file or a drive's root.
    if (where.exists) return kErrAccessDenied;
    if (mkdir(where.hostPath.c_str(), 0777) != 0) return FromErrno(errno, kErrPathNotFound);
    return kNoError;
}

Result DosRmDir(const char* name, std::uint32_t /*reserved*/) {
    Resolved where;
    Result rc = Resolve(name, Want::Existing, where);
    // For a directory call a missing last component is a missing path.
    if (rc == kErrFileNotFound) return kErrPathNotFound;
    if (rc != kNoError) return rc;
    if (where.isRoot) return kErrAccessDenied;
    struct stat link {};
    // lstat looks at the entry itself and StatEntry at what it leads to. Both are needed, as a
    // link to a directory passes for a directory but has to be removed with unlink.
    if (lstat(where.hostPath.c_str(), &link) != 0) return FromErrno(errno, kErrPathNotFound);
    struct stat status {};
    bool dangling = false;
    if (!StatEntry(where.hostPath, status, dangling) || !S_ISDIR(status.st_mode)) {
        return kErrAccessDenied;
    }
    if (IsReadOnly(status, false)) return kErrAccessDenied;
    if (S_ISLNK(link.st_mode)) {
        // A link that shows as a directory: only the link goes.
        return unlink(where.hostPath.c_str()) != 0 ? FromErrno(errno) : Result{kNoError};
    }
    // The check covers the current directory of the drive that was named, even if another drive is
    // current. Both sides are 8.3 text without drive and root, folded so that case makes no
    // difference.
    const std::string& current = State().drives[static_cast<std::size_t>(where.drive)].current;
    if (fs::FoldCp437(current) == fs::FoldCp437(where.DosText().substr(3))) {
        return kErrCurrentDirectory;
    }
    if (rmdir(where.hostPath.c_str()) != 0) {
        // A host may report a directory with contents as EEXIST, which FromErrno would turn into
        // access denied.
        if (errno == EEXIST) return kErrDirectoryNotEmpty;
        return FromErrno(errno, kErrPathNotFound);
    }
    return kNoError;
}

Result DosDelete(const char* name, std::uint32_t /*reserved*/) {
    Resolved where;
    Result rc = Resolve(name, Want::Existing, where);
    if (rc != kNoError) return rc;
    if (where.isRoot) return kErrAccessDenied;
    struct stat link {};
    if (lstat(where.hostPath.c_str(), &link) != 0) return FromErrno(errno);
    struct stat status {};
    bool dangling = false;
    // If the status cannot be read the deletion is still tried, and unlink gives the error. For a
    // link, the read-only test looks at the file it leads to, while the directory test lets the
    // link itself be removed.
    if (StatEntry(where.hostPath, status, dangling)) {
        if (IsReadOnly(status, dangling)) return kErrAccessDenied;
        if (!S_ISLNK(link.st_mode) && S_ISDIR(status.st_mode)) return kErrAccessDenied;
    }
    // unlink removes exactly the entry found, and of a link only the link.
    if (unlink(where.hostPath.c_str()) != 0) return FromErrno(errno);
    return kNoError;
}

Result DosMove(const char* oldName, const char* newName, std::uint32_t /*reserved*/) {
    Resolved from, to;
    Result rc = Resolve(oldName, Want::Existing, from);
    if (rc != kNoError) return rc;
    rc = Resolve(newName, Want::Create, to);
    if (rc != kNoError) return rc;
    // The letters are compared, not the host devices: two drives on one disk still count as
    // different.
    if (from.drive != to.drive) return kErrNotSameDevice;
    if (from.isRoot || to.isRoot) return kErrAccessDenied;
    struct stat status {};
    bool dangling = false;
    if (StatEntry(from.hostPath, status, dangling) && IsReadOnly(status, dangling)) {
        return kErrAccessDenied;
    }
    std::string target = to.hostPath;
    if (to.exists) {
        // Only the entry itself under another spelling (a change of case) may be the target.
        struct stat a {}, b {};
        // Device and inode alone would also match a second hard link to the same file, so the name
        // must be in the same directory too. Any other existing target is refused, as a move does
        // not overwrite.
        if (lstat(from.hostPath.c_str(), &a) != 0 || lstat(to.hostPath.c_str(), &b) != 0 ||
            a.st_dev != b.st_dev || a.st_ino != b.st_ino || from.chain.back() != to.chain.back()) {
            return kErrAccessDenied;
        }
        // If the new name cannot be created as written, or is already the host name, nothing needs
        // to change and the move succeeds. Moving readme to README goes on, with the spelling just
        // written as the target.
        if (!fs::IsCreatableName(to.last) || to.writtenHost == from.hostName) return kNoError;
        target = JoinHost(to.chain.back(), to.writtenHost);
    }
#ifdef RENAME_NOREPLACE
    // RENAME_NOREPLACE makes the test for an existing target and the renaming one step, so a file
    // that another program creates in between is not overwritten.
    if (renameat2(AT_FDCWD, from.hostPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return kNoError;
    }
    // EINVAL and ENOSYS mean that the file system or the kernel lacks this call, and the plain way
    // below is tried. Other errors are final; an existing target comes out as access denied.
    if (errno != EINVAL && errno != ENOSYS) return FromErrno(errno, kErrPathNotFound);
#endif
    struct stat existing {};
    if (lstat(target.c_str(), &existing) == 0) return kErrAccessDenied;
    if (rename(from.hostPath.c_str(), target.c_str()) != 0) return FromErrno(errno, kErrPathNotFound);
    return kNoError;
}

Result DosQFileMode(const char* name, std::uint16_t* attr, std::uint32_t /*reserved*/) {
    if (attr == nullptr) return kErrInvalidParameter;
    Resolved where;
    Result rc = Resolve(name, Want::Existing, where);
    if (rc != kNoError) return rc;
    // A root has no host name and shows the directory bit alone, without the read-only bit that
    // its permissions might give.
    if (where.isRoot) {
        *attr = kAttrDirectory;
        return kNoError;
    }
    struct stat status {};
    bool dangling = false;
    if (!StatEntry(where.hostPath, status, dangling)) return FromErrno(errno);
    *attr = Attributes(status, dangling, where.hostName);
    return kNoError;
}

// ---- current drive and directory --------------------------------------------------------

Result DosQCurDisk(std::uint16_t* drive, std::uint32_t* driveMap) {
    EnsureInit();
    if (drive == nullptr || driveMap == nullptr) return kErrInvalidParameter;
    const FilesState& state = State();
    *drive = static_cast<std::uint16_t>(state.current + 1);
    *driveMap = 0;
    for (int letter = 0; letter < kDriveCount; ++letter) {
        // Bit 0 is A:, so C: and Z: together give 0x02000004. The drive number itself counts from
        // 1, which makes C: number 3.
        if (state.drives[static_cast<std::size_t>(letter)].mapped) *driveMap |= 1u << letter;
    }
    return kNoError;
}

Result DosSelectDisk(std::uint16_t drive) {
    EnsureInit();
    FilesState& state = State();
    // The range is tested before the number is used as an index, and 0 is refused here although
    // DosQCurDir takes it as the current drive.
    if (drive < 1 || drive > kDriveCount || !state.drives[drive - 1u].mapped) return kErrInvalidDrive;
    state.current = drive - 1;
    return kNoError;
}

Result DosQCurDir(std::uint16_t drive, char* buffer, std::uint16_t* length) {
    EnsureInit();
    const FilesState& state = State();
    if (length == nullptr) return kErrInvalidParameter;
    int letter = drive == 0 ? state.current : drive - 1;
    if (letter < 0 || letter >= kDriveCount || !state.drives[static_cast<std::size_t>(letter)].mapped) {
        return kErrInvalidDrive;
    }
    const std::string& current = state.drives[static_cast<std::size_t>(letter)].current;
    // The space needed includes the terminating zero, but the length returned on success does not:
    // WORK\SUB asks for 9 bytes and reports 8. A null buffer serves to ask for the size. The text
    // has no drive letter and no leading backslash.
    if (buffer == nullptr || *length < current.size() + 1) {
        *length = static_cast<std::uint16_t>(current.size() + 1);
        return kErrBufferTooSmall;
    }
    std::memcpy(buffer, current.c_str(), current.size() + 1);
    *length = static_cast<std::uint16_t>(current.size());
    return kNoError;
}

Result DosChDir(const char* name, std::uint32_t /*reserved*/) {
    Resolved where;
    Result rc = Resolve(name, Want::Existing, where);
    if (rc == kErrFileNotFound) return kErrPathNotFound;
    if (rc != kNoError) return rc;
    struct stat status {};
    // The target is looked at through links, so a link to a directory can become current.
    if (stat(where.hostPath.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return kErrPathNotFound;
    }
    // Only the directory of the drive named changes. Neither the current drive nor the working
    // directory of the host process moves. The text kept is the 8.3 form found, not the one
    // written.
    State().drives[static_cast<std::size_t>(where.drive)].current = where.DosText().substr(3);
    return kNoError;
}

Result DosSearchPath(std::uint16_t control, const char* pathRef, const char* name, char* result,
                     std::uint16_t resultLength) {
    if (pathRef == nullptr || name == nullptr || result == nullptr) return kErrInvalidParameter;
    std::string list;
    // Bit 1 says that pathRef names an environment variable holding the list; without it pathRef
    // is the list itself.
    if ((control & 2) != 0) {
        const char* value = nullptr;
        Result rc = DosScanEnv(pathRef, &value);
        if (rc != kNoError) return rc;
        list = value != nullptr ? value : "";
    } else {
        list = pathRef;
    }
    std::vector<std::string> directories;
    // Bit 0 puts the current directory first, as an empty entry that adds nothing before the name.
    if ((control & 1) != 0) directories.emplace_back();
    for (std::string& directory : SplitList(list, ';')) {
        if (!directory.empty()) directories.push_back(std::move(directory));
    }
    for (const std::string& directory : directories) {
        std::string candidate = directory;
        // No separator is put after a colon: D: with FILE gives D:FILE, which starts from the
        // current directory of D:, where D:\FILE would start from its root.
        if (!candidate.empty() && candidate.back() != '\\' && candidate.back() != '/' &&
            candidate.back() != ':') {
            candidate += '\\';
        }
        candidate += name;
        Resolved where;
        // An entry that cannot be resolved, such as an unmapped drive or a missing directory, does
        // not end the search; the next one is tried.
        if (Resolve(candidate.c_str(), Want::Existing, where) != kNoError || where.isRoot) continue;
        struct stat status {};
        bool dangling = false;
        if (!StatEntry(where.hostPath, status, dangling) || S_ISDIR(status.st_mode)) continue;
        std::string found = where.DosText();
        // The first match decides. If its full path does not fit, the search stops with the error
        // instead of returning a later file that a larger buffer would not have given.
        if (found.size() + 1 > resultLength) return kErrBufferTooSmall;
        std::memcpy(result, found.c_str(), found.size() + 1);
        return kNoError;
    }
    return kErrFileNotFound;
}

// ---- host helpers -----------------------------------------------------------------------

std::FILE* PlatFOpen(const char* name, const char* mode, Result* error) {
    Result ignored = 0;
    // Pointing a null error at a local lets the rest of the function write through it without a
    // test.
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
        *error = CheckOpenable(where, writes, dangling);
        if (*error != kNoError) return nullptr;
        *error = dangling ? OpenEmpty(fd) : OpenRegular(where.hostPath, flags, fd);
    } else {
        // As in DosOpen, O_EXCL refuses a name that appeared after Resolve looked, instead of
        // opening a file that was never checked.
        fd = open(where.hostPath.c_str(), flags | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        *error = fd < 0 ? FromErrno(errno, kErrPathNotFound) : Result{kNoError};
    }
    if (*error != kNoError) return nullptr;
    // Writers hold the file exclusively, so that two of our programs never write it at once;
    // truncation waits until the lock is held.
    *error = Lock(fd, writes ? LOCK_EX : 0);
    // Mode w empties the file here by hand, since the opening above does not use O_TRUNC, which
    // would act before the lock is held.
    if (*error == kNoError && mode[0] == 'w' && ftruncate(fd, 0) != 0) *error = FromErrno(errno);
    if (*error != kNoError) {
        close(fd);
        return nullptr;
    }
    // fdopen does not truncate, and the file has already been emptied where needed, so w+ can be
    // opened as r+. The letters b and x are dropped, having done their work or having no effect
    // here.
    const char* streamMode = plus ? (mode[0] == 'a' ? "a+" : "r+") : mode[0] == 'r' ? "r" : mode[0] == 'a' ? "a" : "w";
    // On success the stream owns the descriptor, so fclose closes it and releases the lock with
    // it. On failure it is still ours to close.
    std::FILE* stream = fdopen(fd, streamMode);
    if (stream == nullptr) {
        *error = FromErrno(errno);
        close(fd);
        return nullptr;
    }
    *error = kNoError;
    return stream;
}

Result PlatHostPath(const char* name, std::string& hostPath, bool forCreate) {
    Resolved where;
    Result rc = Resolve(name, forCreate ? Want::Create : Want::Existing, where);
    if (rc != kNoError) return rc;
    // The caller's text is changed on success alone. With forCreate the path may name an entry
    // that does not exist yet.
    hostPath = where.hostPath;
    return kNoError;
}

// Times outside the range of the packed form are moved to its nearest end: anything before 1980
// becomes 1980-01-01 00:00:00, anything after 2107 its last moment. Local time is used, as in
// UnpackTime.
void PlatPackTime(long long seconds, std::uint16_t* date, std::uint16_t* time) {
    constexpr std::uint16_t kFirstDate = (1 << 5) | 1;  // 1980-01-01
    constexpr std::uint16_t kLastDate = (127 << 9) | (12 << 5) | 31;  // 2107-12-31
    constexpr std::uint16_t kLastTime = (23 << 11) | (59 << 5) | 29;  // 23:59:58
    std::uint16_t packedDate = kFirstDate;
    std::uint16_t packedTime = 0;
    std::tm parts{};
    auto when = static_cast<std::time_t>(seconds);
    if (localtime_r(&when, &parts) == nullptr) {
        // localtime_r fails when the year does not fit its result. The sign then tells which end
        // of the range applies, and the first date is already set for negative values.
        if (seconds > 0) {
            packedDate = kLastDate;
            packedTime = kLastTime;
        }
    } else if (parts.tm_year + 1900 > 2107) {
        packedDate = kLastDate;
        packedTime = kLastTime;
    } else if (parts.tm_year + 1900 >= 1980) {
        packedDate = static_cast<std::uint16_t>(((parts.tm_year - 80) << 9) |
                                                ((parts.tm_mon + 1) << 5) | parts.tm_mday);
        // Seconds are stored halved, so an odd one is lost: 12:30:11 is kept as 5 and reads back
        // as 12:30:10. A leap second of 60 would be stored as 30, which UnpackTime refuses.
        int secondsPart = parts.tm_sec > 59 ? 59 : parts.tm_sec;  // a leap second
        packedTime = static_cast<std::uint16_t>((parts.tm_hour << 11) | (parts.tm_min << 5) |
                                                (secondsPart / 2));
    }
    // Either output may be null when the caller wants only the other.
    if (date != nullptr) *date = packedDate;
    if (time != nullptr) *time = packedTime;
}

}  // namespace zk
