// Path resolution for the file services: the state they share, the listing of a host
// directory, the lookup of one component through 8.3 names and aliases, the walk of a whole
// DOS path, and the status of the entry found.
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/fs_cache.h"
#include "platform/fs_names.h"
#include "platform/fs_state.h"
#include "platform/process.h"
#include "platform/split.h"

namespace zk {

namespace fs {

FilesState& State() {
    static FilesState state;
    return state;
}

void EnsureInit() {
    if (State().initialised) return;
    std::string programDir = PlatProgramDirectory();
    PlatFilesInit(nullptr, programDir.empty() ? nullptr : programDir.c_str());
}

Result FromErrno(int error, Result notFound) {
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

Result ReadFailure(int error, Result notFound) {
    return error == EIO ? Result{kErrReadFault} : FromErrno(error, notFound);
}

std::string JoinHost(const std::string& directory, const std::string& name) {
    return directory == "/" ? "/" + name : directory + "/" + name;
}

std::uint32_t Clamp32(long long value) {
    if (value < 0) return 0;
    return value > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

// ---- directories and names --------------------------------------------------------------

namespace {

long long Nanoseconds(const timespec& time) {
    return static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

constexpr std::uint32_t kNameChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::size_t kMostWatches = 512;  // a walk through many directories stops watching there

// File systems whose every change goes through this host's kernel, which reports it to a
// watch. Network and user-space file systems (changed elsewhere, unreported) and overlays
// (whose lower layers change unseen) are not among them.
bool ReportsEveryChange(int directoryFd) {
    struct statfs info {};
    if (fstatfs(directoryFd, &info) != 0) return false;
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0xEF53UL:      // ext2, ext3, ext4
        case 0x58465342UL:  // xfs
        case 0x9123683EUL:  // btrfs
        case 0x01021994UL:  // tmpfs
        case 0x858458F6UL:  // ramfs
        case 0xF2F52010UL:  // f2fs
        case 0x4D44UL:      // FAT
        case 0x2011BAB0UL:  // exFAT
            return true;
        default:
            return false;
    }
}

// Stops following every directory: the events since their reads are not all known.
void LoseTrack(FilesState& state) {
    for (auto& [key, known] : state.tables) known.followed = false;
}

// Ends the run's watch: no directory is followed or watched any more.
void StopWatching(FilesState& state) {
    for (auto& [key, known] : state.tables) {
        known.followed = false;
        known.watch = -1;
    }
    state.watch.Close();
}

// Applies every event the host has queued since the last call to the directories followed:
// each name created or moved in arrives, each name deleted or moved away goes, the last
// event of a name deciding, and the new names are named. A lost event stops the following.
void CatchUp(FilesState& state) {
    DirectoryWatch& watch = state.watch;
    if (watch.fd < 0) return;
    std::map<DirKey, std::map<std::string, bool>> changes;  // per directory: name -> present
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t got = read(watch.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (got <= 0) {
            // The instance cannot be read: nothing it would have told can be relied on.
            StopWatching(state);
            return;
        }
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                LoseTrack(state);
                changes.clear();
                continue;
            }
            auto watched = watch.directories.find(event->wd);
            if (watched == watch.directories.end()) continue;
            auto known = state.tables.find(watched->second);
            if ((event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) != 0) {
                if (known != state.tables.end()) known->second.followed = false;
                if ((event->mask & IN_IGNORED) != 0) {
                    if (known != state.tables.end() && known->second.watch == event->wd) {
                        known->second.watch = -1;
                    }
                    watch.directories.erase(watched);
                }
                continue;
            }
            if ((event->mask & kNameChanges) == 0 || event->len == 0) continue;
            if (known == state.tables.end() || !known->second.followed) continue;
            bool arrived = (event->mask & (IN_CREATE | IN_MOVED_TO)) != 0;
            changes[watched->second][std::string(event->name)] = arrived;
        }
        // The host hands over every event that fits: room left for the largest one means
        // the queue was empty then, as a read that finds nothing would say.
        if (static_cast<std::size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) break;
    }
    for (auto& [key, names] : changes) {
        auto known = state.tables.find(key);
        if (known == state.tables.end() || !known->second.followed) continue;
        fs::DirTable& table = known->second.table;
        NameIndex& index = known->second.index;
        for (const auto& [name, present] : names) {
            std::size_t entry = table.Find(name);
            if (index.built && entry < table.Size() && table.Present(entry)) {
                index.Remove(table, entry);
            }
            if (present) {
                table.Add(name);
            } else {
                table.Leave(name);
            }
        }
        table.Assign();
        if (!index.built) continue;
        // Entries present before keep their names; those that arrived have theirs now.
        for (const auto& [name, present] : names) {
            std::size_t entry = table.Find(name);
            if (present && entry < table.Size() && table.Present(entry)) index.Enter(table, entry);
        }
    }
}

// Puts a watch on an open directory before it is read, so that every change after the read
// is reported. The watch goes through the descriptor's /proc name, so it is on the very
// directory opened.
void StartWatching(FilesState& state, int directoryFd, const DirKey& key, Directory& known) {
    DirectoryWatch& watch = state.watch;
    if (!state.watchAllowed || known.watch >= 0) return;
    if (!watch.tried) {
        watch.tried = true;
        watch.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    if (watch.fd < 0 || watch.directories.size() >= kMostWatches) return;
    if (!ReportsEveryChange(directoryFd)) return;
    std::string self = "/proc/self/fd/" + std::to_string(directoryFd);
    int wd = inotify_add_watch(watch.fd, self.c_str(), kNameChanges | IN_DELETE_SELF | IN_ONLYDIR);
    if (wd < 0) return;
    auto other = watch.directories.find(wd);
    if (other != watch.directories.end() && !(other->second.device == key.device &&
                                              other->second.inode == key.inode)) {
        // The descriptor was that of a directory gone unseen: that one is not watched any more.
        auto gone = state.tables.find(other->second);
        if (gone != state.tables.end()) {
            gone->second.watch = -1;
            gone->second.followed = false;
        }
    }
    watch.directories[wd] = key;
    known.watch = wd;
}

}  // namespace

std::uint32_t NameIndex::Hash(const std::string& text) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

namespace {

// The index's records of a present entry: its 8.3 name, and its folded form when that is
// another text. False when the entry has no 8.3 name.
bool RecordsOf(const fs::DirTable& table, std::size_t entry, NameIndex::Record out[2], int& count) {
    count = 0;
    std::string dos;
    if (!table.DosName(entry, dos)) return false;
    std::uint32_t key = table.HostKey(entry);
    out[count++] = NameIndex::Record{NameIndex::Hash(dos), key};
    std::string text;
    if (fs::HostToCp437(table.Host(entry), text)) {
        std::string folded = fs::FoldCp437(text);
        if (folded != dos) out[count++] = NameIndex::Record{NameIndex::Hash(folded), key};
    }
    return true;
}

}  // namespace

void NameIndex::Build(const fs::DirTable& table) {
    records.clear();
    complete = true;
    Record mine[2];
    int count = 0;
    for (std::size_t entry = 0; entry < table.Size(); ++entry) {
        if (!table.Present(entry)) continue;
        if (!RecordsOf(table, entry, mine, count)) complete = false;
        records.insert(records.end(), mine, mine + count);
    }
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    records.shrink_to_fit();
    built = true;
}

void NameIndex::Enter(const fs::DirTable& table, std::size_t entry) {
    Record mine[2];
    int count = 0;
    if (!RecordsOf(table, entry, mine, count)) complete = false;
    for (int i = 0; i < count; ++i) {
        auto at = std::lower_bound(records.begin(), records.end(), mine[i]);
        if (at == records.end() || !(*at == mine[i])) records.insert(at, mine[i]);
    }
}

void NameIndex::Remove(const fs::DirTable& table, std::size_t entry) {
    Record mine[2];
    int count = 0;
    RecordsOf(table, entry, mine, count);
    for (int i = 0; i < count; ++i) {
        auto at = std::lower_bound(records.begin(), records.end(), mine[i]);
        if (at != records.end() && *at == mine[i]) records.erase(at);
    }
}

void NameIndex::Look(const fs::DirTable& table, const std::string& folded, std::size_t& named,
                     std::size_t& variants, std::size_t& variant) const {
    named = table.Size();
    variants = 0;
    variant = table.Size();
    std::uint32_t hash = Hash(folded);
    auto at = std::lower_bound(records.begin(), records.end(), Record{hash, 0});
    std::string dos, text;
    for (; at != records.end() && at->hash == hash; ++at) {
        // An entry whose two texts share a hash has two records here, side by side.
        if (at != records.begin() && (at - 1)->hash == hash && (at - 1)->host == at->host) continue;
        std::size_t entry = table.Find(table.HostOfKey(at->host));
        if (entry == table.Size() || !table.Present(entry)) continue;
        if (table.DosName(entry, dos) && dos == folded) named = entry;
        if (fs::HostToCp437(table.Host(entry), text) && fs::FoldCp437(text) == folded) {
            ++variants;
            variant = entry;
        }
    }
}

void DirectoryWatch::Close() {
    if (fd >= 0) close(fd);
    fd = -1;
    directories.clear();
}

// The names of a host directory, with those present now marked. A listing followed through
// its watch is current once the events queued have been applied. Any other listing read
// before is used again when the directory's device, inode and times are as they were then
// and it had settled before that read; otherwise the directory is read and named anew.
namespace {

// ReadDirectory once the events are caught up; seen is the directory's status when the
// caller has just read it.
Result Listing(const std::string& directory, const struct stat* seen, Directory*& listing) {
    FilesState& state = State();
    struct stat status {};
    if (seen != nullptr) status = *seen;
    if (seen != nullptr || stat(directory.c_str(), &status) == 0) {
        auto known = state.tables.find(DirKey{status.st_dev, status.st_ino});
        if (known != state.tables.end() &&
            (known->second.followed ||
             (known->second.reusable && known->second.stamp.Matches(status)))) {
            listing = &known->second;
            return kNoError;
        }
    }
    // The time is taken before the directory is opened: a change after it gets a later time
    // stamp than one that had settled before it.
    timespec start {};
    clock_gettime(CLOCK_REALTIME, &start);
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ReadFailure(errno, kErrPathNotFound);
    if (fstat(fd, &status) != 0) {
        int error = errno;
        close(fd);
        return ReadFailure(error, kErrPathNotFound);
    }
    DirKey key{status.st_dev, status.st_ino};
    auto existing = state.tables.find(key);
    const bool readBefore = existing != state.tables.end();
    Directory& known = readBefore ? existing->second : state.tables[key];
    known.followed = false;
    // A directory is watched from its second read on. Most directories a run looks at are
    // read once (a macro compiled, a file opened), and a watch costs at the end of the run:
    // removing the run's watches can wait for the kernel for several milliseconds.
    if (readBefore) StartWatching(state, fd, key, known);
    known.reusable = false;
    DIR* handle = fdopendir(fd);
    if (handle == nullptr) {
        int error = errno;
        close(fd);
        return ReadFailure(error, kErrPathNotFound);
    }
    ++state.directoryReads;
    known.table.BeginRead();
    errno = 0;
    while (const dirent* entry = readdir(handle)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            using Kind = fs::DirTable::ListedKind;
            Kind kind = entry->d_type == DT_REG   ? Kind::Regular
                        : entry->d_type == DT_DIR ? Kind::Directory
                                                  : Kind::Unknown;
            known.table.Add(entry->d_name, kind);
        }
        errno = 0;
    }
    int error = errno;
    closedir(handle);
    if (error != 0) {
        // A read that failed part-way says nothing of the names it did not reach: the table
        // stays as the last whole read left it, nothing is kept, and the caller gets the
        // error instead of a directory that seems to lack them.
        known.table.CancelRead();
        return ReadFailure(error == ENOENT ? EIO : error, kErrPathNotFound);
    }
    known.table.Assign();
    known.index.built = false;
    long long settled = Nanoseconds(start) - state.settleMs * 1000000LL;
    known.stamp = DirStamp{status.st_mtim, status.st_ctim};
    known.reusable = Nanoseconds(status.st_mtim) <= settled && Nanoseconds(status.st_ctim) <= settled;
    known.followed = known.watch >= 0;
    listing = &known;
    return kNoError;
}

}  // namespace

Result ReadDirectory(const std::string& directory, const fs::DirTable*& table) {
    CatchUp(State());
    Directory* listing = nullptr;
    Result rc = Listing(directory, nullptr, listing);
    if (rc == kNoError) table = &listing->table;
    return rc;
}

namespace {

// Finds one component in a host directory: its 8.3 name (plain or alias), then the host name
// exactly as written, then the one host name that equals it but for case. Returns 0, 2, or
// the error of a directory that cannot be read.
// regular tells whether the listing shows the entry found as a regular file, key the entry's
// host key. strict: see Resolve.
Result LookUp(const std::string& directory, const struct stat* seen, const std::string& component,
              bool strict, std::string& host, std::string& dos, bool& regular, std::uint32_t& key) {
    regular = false;
    key = kNoHostKey;
    Directory* listing = nullptr;
    Result rc = Listing(directory, seen, listing);
    std::string asHost = fs::Cp437ToHost(component);
    if (rc == kErrAccessDenied) {
        // A directory that may be searched but not read: only exact names are found.
        for (const std::string& candidate : {component, asHost}) {
            struct stat status {};
            if (lstat(JoinHost(directory, candidate).c_str(), &status) == 0) {
                host = candidate;
                std::string upper;
                dos = fs::PlainName(candidate, upper) ? upper : fs::FoldCp437(component);
                return kNoError;
            }
            if (errno != ENOENT && errno != ENOTDIR) return ReadFailure(errno);
        }
        return kErrFileNotFound;
    }
    if (rc != kNoError) return rc;
    const fs::DirTable* table = &listing->table;
    std::string folded = fs::FoldCp437(component);
    auto found = [&](std::size_t entry, const std::string& name) {
        host = std::string(table->Host(entry));
        dos = name;
        regular = table->ListedRegular(entry);
        key = table->HostKey(entry);
        return kNoError;
    };
    // The one entry equal but for case answers only when no entry gone since answered to the
    // name itself (its 8.3 name, or its host name as written), for a strict lookup.
    auto variantAllowed = [&] {
        if (!strict) return true;
        for (const std::string& candidate : {component, asHost}) {
            std::size_t entry = table->Find(candidate);
            if (entry < table->Size() && !table->Present(entry)) return false;
        }
        std::string held;
        for (std::size_t entry = 0; entry < table->Size(); ++entry) {
            if (!table->Present(entry) && table->DosName(entry, held) && held == folded) return false;
        }
        return true;
    };
    // The host name as written, when its own 8.3 name is the one written: no other entry
    // can hold that 8.3 name, so this is the answer without going through the directory.
    // Otherwise the host name as written is kept for after the 8.3 names; written and as
    // UTF-8 may be two host names, and the one first in 8.3 order is taken.
    std::string name;
    std::size_t exact = table->Size();
    std::string exactName;
    for (const std::string& candidate : {component, asHost}) {
        std::size_t entry = table->Find(candidate);
        if (entry == table->Size() || !table->Present(entry) || !table->DosName(entry, name)) {
            continue;
        }
        if (name == folded) return found(entry, name);
        if (exact == table->Size() || name < exactName) {
            exact = entry;
            exactName = name;
        }
    }
    // The index pays where the listing is used again as it is (followed through its watch,
    // or kept by the settle rule); a listing read anew at every use would have it built anew.
    NameIndex& index = listing->index;
    bool indexed = listing->followed || listing->reusable;
    if (indexed && !index.built) index.Build(*table);
    if (indexed && index.complete) {
        // The same answers as the walks through the entries below, from the index.
        std::size_t named = 0, variants = 0, variant = 0;
        index.Look(*table, folded, named, variants, variant);
        if (named < table->Size()) return found(named, folded);
        if (exact < table->Size()) return found(exact, exactName);
        if (variants == 1 && table->DosName(variant, name) && variantAllowed()) return found(variant, name);
        return kErrFileNotFound;
    }
    for (std::size_t entry = 0; entry < table->Size(); ++entry) {
        if (table->Present(entry) && table->DosName(entry, name) && name == folded) {
            return found(entry, name);
        }
    }
    if (exact < table->Size()) return found(exact, exactName);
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
    if (matches == 1 && table->DosName(only, name) && variantAllowed()) return found(only, name);
    return kErrFileNotFound;
}

std::vector<std::string> SplitCurrent(const std::string& current) {
    std::vector<std::string> components;
    for (std::string& component : SplitList(current, '\\')) {
        if (!component.empty()) components.push_back(std::move(component));
    }
    return components;
}

}  // namespace

Result Resolve(const char* name, Want want, Resolved& out, bool strict) {
    EnsureInit();
    FilesState& state = State();
    if (name == nullptr) return kErrPathNotFound;
    std::string_view text(name);
    if (text.empty() || text.size() > kMaxPathText) return kErrPathNotFound;
    fs::DosPathText parsed = fs::SplitDosPath(text);
    int drive = parsed.drive < 0 ? state.current : parsed.drive;
    if (drive >= kDriveCount || !state.drives[drive].mapped) return kErrInvalidDrive;

    std::vector<std::string> components;
    if (!parsed.absolute) components = SplitCurrent(state.drives[drive].current);
    fs::ApplyComponents(components, parsed.components);

    out = Resolved{};
    out.drive = drive;
    out.chain.push_back(state.drives[drive].root);
    // The host's reports are taken in once for the whole walk.
    CatchUp(state);
    struct stat status {};
    const struct stat* seen = nullptr;  // the status of out.chain.back(), once read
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
        bool regular = false;
        std::uint32_t key = kNoHostKey;
        Result rc = LookUp(out.chain.back(), seen, component, strict, host, dos, regular, key);
        if (rc == kErrFileNotFound) return kErrPathNotFound;
        if (rc != kNoError) return rc;
        std::string path = JoinHost(out.chain.back(), host);
        if (stat(path.c_str(), &status) != 0) return ReadFailure(errno, kErrPathNotFound);
        if (!S_ISDIR(status.st_mode)) return kErrPathNotFound;
        seen = &status;
        out.chain.push_back(path);
        out.dosNames.push_back(dos);
    }
    if (want == Want::Parent) return kNoError;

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
    Result rc = LookUp(out.chain.back(), seen, out.last, strict, host, dos, out.listedRegular,
                       out.hostKey);
    if (rc == kNoError) {
        out.exists = true;
        out.hostName = host;
        out.hostPath = JoinHost(out.chain.back(), host);
        out.dosNames.push_back(dos);
        return kNoError;
    }
    if (rc != kErrFileNotFound || want == Want::Existing) return rc;
    if (!fs::IsCreatableName(out.last) || out.writtenHost.size() > kMaxHostName) {
        return kErrPathNotFound;
    }
    out.hostName = out.writtenHost;
    out.hostPath = JoinHost(out.chain.back(), out.hostName);
    out.dosNames.push_back(out.last);
    return kNoError;
}

// ---- entries ----------------------------------------------------------------------------
namespace {

// The status of an entry, following links; a dangling link is an empty file with the link's
// own times. name is relative to the directory open as directoryFd, or to AT_FDCWD.
// On failure errno tells why: ENOENT only when the entry is not there.
bool StatEntryAt(int directoryFd, const char* name, struct stat& status, bool& dangling) {
    dangling = false;
    if (fstatat(directoryFd, name, &status, 0) == 0) return true;
    int error = errno;
    if (fstatat(directoryFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(status.st_mode) && (error == ENOENT || error == ENOTDIR || error == ELOOP)) {
        dangling = true;
        status.st_size = 0;
        status.st_blocks = 0;
        return true;
    }
    // The entry is there, and its status could not be read.
    errno = error == ENOENT ? EIO : error;
    return false;
}

}  // namespace

bool StatEntry(const std::string& path, struct stat& status, bool& dangling) {
    return StatEntryAt(AT_FDCWD, path.c_str(), status, dangling);
}

bool StatEntry(int directoryFd, const std::string& directory, const std::string& name,
               struct stat& status, bool& dangling) {
    if (directoryFd < 0) return StatEntry(JoinHost(directory, name), status, dangling);
    return StatEntryAt(directoryFd, name.c_str(), status, dangling);
}

bool IsReadOnly(const struct stat& status, bool dangling) {
    return !dangling && (status.st_mode & S_IWUSR) == 0;
}

std::uint16_t Attributes(const struct stat& status, bool dangling, const std::string& host) {
    std::uint16_t attr = 0;
    if (!dangling) {
        if (S_ISDIR(status.st_mode)) {
            attr |= kAttrDirectory;
        } else if (!S_ISREG(status.st_mode)) {
            attr |= kAttrSystem;
        }
        if (IsReadOnly(status, dangling)) attr |= kAttrReadOnly;
    }
    if (!host.empty() && host[0] == '.') attr |= kAttrHidden;
    return attr;
}

Result FindEntry(const char* name, FoundEntry& entry, bool strict) {
    entry = FoundEntry{};
    Result rc = Resolve(name, Want::Existing, entry.where, strict);
    if (rc != kNoError || entry.where.isRoot) return rc;
    const char* path = entry.where.hostPath.c_str();
    if (lstat(path, &entry.link) != 0) {
        entry.error = errno;
        return kNoError;
    }
    entry.seen = true;
    entry.status = entry.link;
    if (entry.IsLink() && stat(path, &entry.status) != 0) {
        entry.status = entry.link;
        entry.dangling = true;
        entry.status.st_size = 0;
        entry.status.st_blocks = 0;
    }
    return kNoError;
}

std::uint64_t DirectoryReads() { return State().directoryReads; }

void SetSettleTime(long milliseconds) { State().settleMs = milliseconds; }

void SetDirectoryWatch(bool allowed) {
    FilesState& state = State();
    state.watchAllowed = allowed;
    if (allowed) return;
    StopWatching(state);
    state.watch.tried = false;
}

bool DirectoryFollowed(const std::string& hostDirectory) {
    FilesState& state = State();
    CatchUp(state);
    struct stat status {};
    if (stat(hostDirectory.c_str(), &status) != 0) return false;
    auto known = state.tables.find(DirKey{status.st_dev, status.st_ino});
    return known != state.tables.end() && known->second.followed;
}

}  // namespace fs

using namespace fs;

void PlatFilesFollowChanges(bool follow) {
    EnsureInit();
    SetDirectoryWatch(follow);
}

Result PlatHostPath(const char* name, std::string& hostPath, bool forCreate) {
    Resolved where;
    Result rc = Resolve(name, forCreate ? Want::Create : Want::Existing, where);
    if (rc != kNoError) return rc;
    hostPath = where.hostPath;
    return kNoError;
}

}  // namespace zk
