// The file services' own state and the pieces their parts share: the drive map, the open
// handles and searches, the directory listings kept between uses, path resolution and the
// status of an entry. Only the platform's file services include this header; the services
// themselves are declared in platform/files.h.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/fs_alias.h"
#include "platform/fs_times.h"
#include "platform/types.h"

namespace zk::fs {

constexpr int kDriveCount = 26;
constexpr std::size_t kHandleCount = 255;  // handles 0 to 254; 0, 1 and 2 are the standard streams
constexpr std::size_t kSearchCount = 64;   // search handles 1 to 63; 1 is the system handle
constexpr std::size_t kMaxPathText = 4096;
constexpr std::size_t kMaxHostName = 255;
constexpr long kSettleMs = 3000;  // beyond the coarsest time stamps in use (2 s on FAT)

struct Drive {
    bool mapped = false;
    bool programDefault = false;  // A: taken from the program's directory, not from ZK_DRIVES
    bool standard = false;        // as every program has it without ZK_DRIVES (C: home, Z: /)
    std::string root;             // real host path
    std::string current;          // current directory: "WORK\SUB", "" at the root
};

struct OpenFile {
    bool used = false;
    bool standard = false;  // a standard stream: its host descriptor is never closed
    bool dangling = false;  // a dangling link read as an empty file (fd is /dev/null)
    bool canRead = false;
    bool canWrite = false;
    bool writeShort = false;  // a write was short or failed (the replace primitive checks it)
    bool adopted = false;     // the replace primitive's new file: it alone closes it
    int fd = -1;
    std::string hostPath;
    std::string hostName;
};

// A search's records not yet delivered. They are let go as they are delivered, so that a
// caller that keeps them (a directory list) never holds them twice.
// The device and inode of a status folded into FoundIdentity::file: equal for one host file,
// and for two files only by a chance of one in 2^64.
inline std::uint64_t FileIdentity(const struct stat& status) {
    std::uint64_t device = static_cast<std::uint64_t>(status.st_dev) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::uint64_t>(status.st_ino) ^ ((device << 29) | (device >> 35));
}

struct FoundRecord {
    FileFindBuf record;
    FoundIdentity identity;
};
// A found entry as a search holds it until it is handed out. An entry whose status waits is
// its name, its attributes and its host key, 20 bytes where its record and identity take 48;
// an entry whose status was read keeps its record and identity in the search's `full`, at
// index `key`.
struct FoundSlot {
    char name[12];  // the 8.3 name, nameLength bytes of it, then zeros (no NUL after a full 12)
    std::uint8_t nameLength;
    bool full;
    std::uint16_t attr;
    std::uint32_t key;  // the host key, or the index of the record in `full`
};
struct Search {
    bool used = false;
    std::deque<FoundSlot> slots;
    std::vector<FoundRecord> full;
    std::vector<FoundIdentity> delivered;  // of the records the last call handed out
};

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

// What a lookup needs of a listing's present entries without going through all of them, in
// about 8 bytes per name: a sorted table of (hash, entry) pairs, one for each present entry's
// 8.3 name and one for its case-folded cp437 form where that differs. The entry is its host
// name's place in the directory's table, which stays while the table grows. A hash only
// points at candidates: every answer is checked against the entry itself.
// Built at the first lookup that the exact host name does not answer, and kept up to date as
// the directory's changes are followed.
struct NameIndex {
    bool built = false;
    // False when a present entry has no 8.3 name: a later naming might then give it one
    // unseen, so lookups go through the entries.
    bool complete = true;
    struct Record {
        std::uint32_t hash;
        std::uint32_t host;  // fs::DirTable::HostKey of the entry
        bool operator<(const Record& other) const {
            return hash != other.hash ? hash < other.hash : host < other.host;
        }
        bool operator==(const Record& other) const { return hash == other.hash && host == other.host; }
    };
    std::vector<Record> records;

    void Build(const fs::DirTable& table);
    // A present entry comes in, or goes out, under its 8.3 name and folded form of now.
    void Enter(const fs::DirTable& table, std::size_t entry);
    void Remove(const fs::DirTable& table, std::size_t entry);
    // The present entry whose 8.3 name is folded (table.Size() when none), and the present
    // entries whose host name, case-folded in cp437, is folded: how many, and one of them.
    void Look(const fs::DirTable& table, const std::string& folded, std::size_t& named,
              std::size_t& variants, std::size_t& variant) const;
    static std::uint32_t Hash(const std::string& text);
};

// One host directory as the run knows it: its names, and whether the last read of it may
// stand for the directory while its stamp is unchanged, or, for a directory the run
// watches, while every change of its names since that read has been applied to it.
struct Directory {
    fs::DirTable table;
    DirStamp stamp;
    bool reusable = false;
    NameIndex index;
    int watch = -1;         // the watch descriptor, -1 when the directory is not watched
    bool followed = false;  // watched since before the last read, every change applied since
};

// The run's watch on the directories it lists (one inotify instance): the host reports every
// name created, deleted or moved in a watched directory, by any process, as an event, and
// the listing follows the events instead of reading the directory again.
class DirectoryWatch {
public:
    DirectoryWatch() = default;
    DirectoryWatch(DirectoryWatch&& other) noexcept { *this = std::move(other); }
    DirectoryWatch& operator=(DirectoryWatch&& other) noexcept {
        if (this != &other) {
            Close();
            fd = other.fd;
            tried = other.tried;
            directories = std::move(other.directories);
            other.fd = -1;
            other.tried = false;
            other.directories.clear();
        }
        return *this;
    }
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;
    ~DirectoryWatch() { Close(); }
    void Close();

    int fd = -1;         // the instance; -1 before its first use, or when the host has none
    bool tried = false;  // the instance was asked for (once per run)
    std::map<int, DirKey> directories;  // watch descriptor -> the directory it watches
};

// Everything the file services keep for the running program.
struct FilesState {
    bool initialised = false;
    std::array<Drive, kDriveCount> drives;
    int current = 2;
    std::map<DirKey, Directory> tables;
    DirectoryWatch watch;
    std::uint64_t directoryReads = 0;
    long settleMs = kSettleMs;
    bool watchAllowed = true;  // tests turn the watch off to see the settle rule alone
    std::vector<OpenFile> files;
    std::vector<Search> searches;
};

// The one state of the file services; the first use of any service sets it up from the
// environment (ZK_DRIVES, the home directory, the program's directory).
FilesState& State();
void EnsureInit();

// The system's error number for a host errno; notFound is the answer to ENOENT.
Result FromErrno(int error, Result notFound = kErrFileNotFound);
// The same for a failed read of a directory or of an entry's status: the host's I/O error is
// a read fault (30), not a write fault.
Result ReadFailure(int error, Result notFound = kErrFileNotFound);
std::string JoinHost(const std::string& directory, const std::string& name);
std::uint32_t Clamp32(long long value);

// The names of a host directory, read anew or kept from an earlier read (see fs_cache.h).
Result ReadDirectory(const std::string& directory, const fs::DirTable*& table);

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
    // The entry's host name in its directory's table (fs::DirTable::HostKey), kNoHostKey when
    // the entry was found without the table (a directory that may be searched, not read).
    std::uint32_t hostKey = kNoHostKey;
    bool exists = false;
    bool isRoot = false;
    // The directory's listing shows the entry as a regular file (not a link, a directory or a
    // special file); what the entry is now, only a status read now tells.
    bool listedRegular = false;

    std::string DosText() const {
        std::string text = std::string(1, static_cast<char>('A' + drive)) + ":\\";
        for (std::size_t i = 0; i < dosNames.size(); ++i) {
            if (i > 0) text += '\\';
            text += dosNames[i];
        }
        return text;
    }
};

// Resolves a DOS path to the host: Existing finds the entry named, Create also accepts a
// missing one that may be created, Parent resolves only the directories before the last
// component (kept as written in out.last, as a search pattern).
// strict is for the calls that destroy what they find (delete, remove, move): a component
// that named an entry which has gone since is not taken to mean another entry equal to it
// but for case, so that a stale name never reaches a file that was not chosen.
Result Resolve(const char* name, Want want, Resolved& out, bool strict = false);

// The threads a search of a directory with this many entries runs on, the calling one
// included: one more for every 256 entries, at most 8 and the cores the process may use.
std::size_t SearchThreads(std::size_t entries);

// The status of an entry, following links; a dangling link is an empty file with the link's
// own times; false with errno set when the status cannot be read (ENOENT only when the entry is
// not there). The first form takes a path (relative to the working directory when not
// absolute); the second an entry of a directory, relative to the directory's descriptor when
// it has one (directoryFd >= 0), else by its full path.
bool StatEntry(const std::string& path, struct stat& status, bool& dangling);
bool StatEntry(int directoryFd, const std::string& directory, const std::string& name,
               struct stat& status, bool& dangling);

// An existing entry named by a DOS path, with what the host says of it.
struct FoundEntry {
    Resolved where;
    bool seen = false;      // the host's status was read (false for a root, or on error)
    int error = 0;          // the errno when it could not be read
    struct stat link {};    // the entry itself: of a symbolic link, the link
    struct stat status {};  // what it shows: through a link; a dangling link as an empty file
    bool dangling = false;
    bool IsLink() const { return S_ISLNK(link.st_mode); }
};

// Resolves an existing entry and reads its status: the common start of the calls that act on
// an entry by its path. A root resolves with nothing read (entry.where.isRoot).
Result FindEntry(const char* name, FoundEntry& entry, bool strict = false);

// Makes an open host descriptor, readable and writable, a file handle (the replace
// primitive's new file); the handle table owns it from then on and DosClose closes it.
// Returns 0, or 4 when no handle is free (the descriptor then stays the caller's).
Result AdoptDescriptor(int fd, const std::string& hostPath, const std::string& hostName,
                       HFile* handle);
// Closes an adopted handle (DosClose refuses them with 6, so that a replace is always ended
// by its Commit or Abandon); 29 when the host reports a write error at close.
Result CloseAdopted(HFile handle);
// The host descriptor of an open handle, -1 when the handle is not open.
int DescriptorOf(HFile handle);
// Whether a write on the handle has been short or has failed since it was opened.
bool WriteFellShort(HFile handle);

bool IsReadOnly(const struct stat& status, bool dangling);
std::uint16_t Attributes(const struct stat& status, bool dangling, const std::string& host);

// The dates, times, attributes and sizes of a search record or a file's status; the times
// packed by the packer when one is given (many records), else by PlatPackTime.
template <typename Record>
void FillStatus(Record& record, const struct stat& status, bool dangling, const std::string& host,
                TimePacker* packer = nullptr) {
    record.createDate = 0;
    record.createTime = 0;
    if (packer != nullptr) {
        packer->Pack(status.st_atime, &record.accessDate, &record.accessTime);
        packer->Pack(status.st_mtime, &record.writeDate, &record.writeTime);
    } else {
        PlatPackTime(status.st_atime, &record.accessDate, &record.accessTime);
        PlatPackTime(status.st_mtime, &record.writeDate, &record.writeTime);
    }
    record.attr = Attributes(status, dangling, host);
    bool directory = (record.attr & kAttrDirectory) != 0;
    record.size = directory ? 0 : Clamp32(status.st_size);
    record.allocSize = directory ? 0 : Clamp32(static_cast<long long>(status.st_blocks) * 512);
}

}  // namespace zk::fs
