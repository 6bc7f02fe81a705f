// The file services' directory searches: the records of the entries that match a pattern
// and the attributes asked for, handed out a few at a time through search handles.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/fs_names.h"
#include "platform/fs_state.h"

namespace zk {

namespace fs {
namespace {

// The record of an entry; the times packed by the packer when one is given.
FileFindBuf MakeRecord(const struct stat& status, bool dangling, const std::string& host,
                       const std::string& dos, TimePacker* packer = nullptr) {
    FileFindBuf record{};
    FillStatus(record, status, dangling, host, packer);
    std::size_t length = dos.size() < 12 ? dos.size() : 12;
    std::memcpy(record.name, dos.data(), length);
    record.name[length] = '\0';
    record.nameLength = static_cast<std::uint8_t>(length);
    return record;
}

// The record of an entry whose status is not read yet: its name and the attributes that the
// name and the kind tell, marked kAttrStatusLater.
FileFindBuf MakeLaterRecord(std::string_view host, const std::string& dos, bool directory) {
    FileFindBuf record{};
    record.attr = kAttrStatusLater;
    if (directory) record.attr |= kAttrDirectory;
    if (!host.empty() && host[0] == '.') record.attr |= kAttrHidden;
    std::size_t length = dos.size() < 12 ? dos.size() : 12;
    std::memcpy(record.name, dos.data(), length);
    record.name[length] = '\0';
    record.nameLength = static_cast<std::uint8_t>(length);
    return record;
}

// The slot of an entry whose status waits: all of its record is in it.
FoundSlot LaterSlot(const FileFindBuf& record, std::uint32_t hostKey) {
    FoundSlot slot{};
    std::memcpy(slot.name, record.name, record.nameLength);
    slot.nameLength = record.nameLength;
    slot.full = false;
    slot.attr = record.attr;
    slot.key = hostKey;
    return slot;
}

// The slot of an entry read in full, whose record is full[index].
FoundSlot FullSlot(const FileFindBuf& record, std::size_t index) {
    FoundSlot slot = LaterSlot(record, 0);
    slot.full = true;
    slot.key = static_cast<std::uint32_t>(index);
    return slot;
}

// A slot that holds no entry, and the test for one.
void MarkUnlisted(FoundSlot& slot) { slot.nameLength = 0; }
bool Listed(const FoundSlot& slot) { return slot.nameLength != 0; }

FoundIdentity IdentityOf(const struct stat& status, std::uint32_t hostKey) {
    return FoundIdentity{FileIdentity(status), hostKey};
}

bool Selected(std::uint16_t entryAttr, std::uint16_t mask) {
    return (entryAttr & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~mask) == 0;
}

// The records of a directory's entries, one slot per entry of its table (from slots[first]
// on): a slot whose entry is not listed (absent, without a name, not matching, vanished or
// not selected) is left with an empty name.
struct EntryWork {
    const DirTable& table;
    const DosPattern& pattern;
    std::uint16_t attr;
    int directoryFd;
    const std::string& directory;
    std::deque<FoundSlot>& slots;
    std::vector<FoundRecord>& full;  // the records read in full, appended under fullLock
    std::mutex& fullLock;
    std::size_t first;
    bool later;  // the status of an entry whose type the read told is left for PlatFillStatus
    std::atomic<std::size_t> next{0};
    std::atomic<int> error{0};  // the first status that could not be read (errno), 0 when none
};

// Entries are handed out in runs of this many, so that threads take turns seldom.
constexpr std::size_t kEntriesPerTurn = 64;
// A thread of its own for every so many entries, up to kSearchThreads (the calling one
// included): the status of each entry is a call into the host that the others need not wait
// for, and a thread costs about as much as a few dozen of them.
constexpr std::size_t kEntriesPerThread = 256;
constexpr std::size_t kSearchThreads = 8;

void RecordSome(EntryWork& work) {
    TimePacker packer;
    std::string dos;
    std::string host;
    // The records of a turn read in full, and their entries; they join `full` at the turn's end.
    std::vector<FoundRecord> made;
    std::vector<std::size_t> madeEntries;
    const std::size_t size = work.table.Size();
    for (;;) {
        std::size_t begin = work.next.fetch_add(kEntriesPerTurn);
        if (begin >= size) return;
        std::size_t end = std::min(size, begin + kEntriesPerTurn);
        made.clear();
        madeEntries.clear();
        for (std::size_t entry = begin; entry < end; ++entry) {
            FoundSlot& slot = work.slots[work.first + entry];
            MarkUnlisted(slot);
            if (!work.table.Present(entry) || !work.table.DosName(entry, dos) ||
                !work.pattern.Matches(dos)) {
                continue;
            }
            if (work.later) {
                // A regular file or a directory by the read's own type: name and kind are
                // all that a name order needs; the rest waits until the record is shown.
                fs::DirTable::ListedKind kind = work.table.Listed(entry);
                if (kind != fs::DirTable::ListedKind::Unknown) {
                    FileFindBuf record = MakeLaterRecord(
                        work.table.Host(entry), dos, kind == fs::DirTable::ListedKind::Directory);
                    if (Selected(record.attr, work.attr)) {
                        slot = LaterSlot(record, work.table.HostKey(entry));
                    }
                    continue;
                }
            }
            host.assign(work.table.Host(entry));
            struct stat status {};
            bool dangling = false;
            // An entry that vanished since the directory was read is not listed; one whose
            // status cannot be read fails the search, which would otherwise seem to lack it.
            if (!StatEntry(work.directoryFd, work.directory, host, status, dangling)) {
                int error = errno;
                int none = 0;
                if (error != ENOENT && error != ENOTDIR) work.error.compare_exchange_strong(none, error);
                continue;
            }
            FileFindBuf record = MakeRecord(status, dangling, host, dos, &packer);
            if (Selected(record.attr, work.attr)) {
                made.push_back(FoundRecord{record, IdentityOf(status, work.table.HostKey(entry))});
                madeEntries.push_back(entry);
            }
        }
        if (made.empty()) continue;
        std::lock_guard<std::mutex> hold(work.fullLock);
        for (std::size_t i = 0; i < made.size(); ++i) {
            work.slots[work.first + madeEntries[i]] = FullSlot(made[i].record, work.full.size());
            work.full.push_back(made[i]);
        }
    }
}

// Runs body on the calling thread and on as many more as SearchThreads gives for that many
// entries; body takes runs of entries from a shared counter until none are left.
template <typename Body>
void OnSearchThreads(std::size_t entries, Body& body) {
    if (entries < kEntriesPerThread) {
        body();  // one thread, without asking the host how many cores there are
        return;
    }
    std::size_t wanted = SearchThreads(entries);
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back([&body] { body(); });
        } catch (const std::system_error&) {
            break;  // no more threads: the ones there (this one at least) do the rest
        }
    }
    body();
    for (std::thread& helper : helpers) helper.join();
}

void RecordEntries(EntryWork& work) {
    auto body = [&work] { RecordSome(work); };
    std::size_t weight = work.table.Size();
    if (work.later) {
        // An entry whose status waits costs a few name operations (about 0.2 us, a tenth or
        // less of one whose status is read now), and a thread costs more than its share of
        // them: its stack's pages, and at its end the other cores' flush of the mappings
        // it leaves. Threads are had for what is read now; those that wait take one only
        // by the tens of thousands (with 8 threads 30,000 of them took 25 ms and 30 ms of
        // processor time, with 2 threads 22 ms and 22 ms, and 13,500 of them 0.3 MB).
        std::size_t now = 0;
        for (std::size_t entry = 0; entry < weight; ++entry) {
            if (work.table.Listed(entry) == fs::DirTable::ListedKind::Unknown) ++now;
        }
        weight = now + (weight - now) / 64;
    }
    OnSearchThreads(weight, body);
}

}  // namespace

std::size_t SearchThreads(std::size_t entries) {
    // The cores this process may run on (a task set or a container may allow fewer than the
    // machine has).
    std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        cores = static_cast<std::size_t>(std::max(1, CPU_COUNT(&allowed)));
    }
    return std::min({1 + entries / kEntriesPerThread, cores, std::size_t{kSearchThreads}});
}

namespace {

// Adds a record read in full to the search's slots and records.
void AddFull(const FoundRecord& record, std::deque<FoundSlot>& slots,
             std::vector<FoundRecord>& full) {
    slots.push_back(FullSlot(record.record, full.size()));
    full.push_back(record);
}

Result CollectEntries(const char* pathPattern, std::uint16_t attr, std::deque<FoundSlot>& slots,
                      std::vector<FoundRecord>& full) {
    Resolved where;
    Result rc = Resolve(pathPattern, Want::Parent, where);
    if (rc != kNoError) return rc;
    if (!fs::HasWildcards(where.last)) {
        if (where.last.empty()) return kErrFileNotFound;
        rc = Resolve(pathPattern, Want::Existing, where);
        if (rc != kNoError) return rc;
        struct stat status {};
        bool dangling = false;
        if (!StatEntry(where.hostPath, status, dangling)) return ReadFailure(errno);
        FileFindBuf record = MakeRecord(status, dangling, where.hostName, where.dosNames.back());
        if (!Selected(record.attr, attr)) return kErrFileNotFound;
        AddFull(FoundRecord{record, IdentityOf(status, where.hostKey)}, slots, full);
        return kNoError;
    }
    const std::string& directory = where.chain.back();
    const fs::DirTable* table = nullptr;
    rc = ReadDirectory(directory, table);
    if (rc != kNoError) return rc;
    if (where.chain.size() > 1 && (attr & kAttrDirectory) != 0) {
        const char* dots[2] = {".", ".."};
        const std::string* paths[2] = {&where.chain.back(), &where.chain[where.chain.size() - 2]};
        for (int i = 0; i < 2; ++i) {
            struct stat status {};
            if (!fs::MatchPattern(where.last, dots[i])) continue;
            if (stat(paths[i]->c_str(), &status) != 0) {
                if (errno != ENOENT) return ReadFailure(errno);
                continue;
            }
            FileFindBuf record = MakeRecord(status, false, std::string(), dots[i]);
            record.attr = kAttrDirectory;
            AddFull(FoundRecord{record, IdentityOf(status, kNoHostKey)}, slots, full);
        }
    }
    std::size_t dotRecords = slots.size();
    // Entries are looked at relative to the directory, which spares the host a path walk for
    // each; a directory that cannot be opened so is reached by full paths.
    int directoryFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fs::DosPattern pattern(where.last);
    slots.resize(dotRecords + table->Size());
    std::mutex fullLock;
    EntryWork work{*table, pattern, attr, directoryFd, directory, slots, full, fullLock, dotRecords,
                   (attr & kFindStatusLater) != 0};
    RecordEntries(work);
    if (directoryFd >= 0) close(directoryFd);
    if (int error = work.error.load()) {
        slots.clear();
        full.clear();
        return ReadFailure(error);
    }
    // The slots of the entries not listed go; the others keep their order.
    std::size_t kept = dotRecords;
    for (std::size_t slot = dotRecords; slot < slots.size(); ++slot) {
        if (!Listed(slots[slot])) continue;
        if (kept != slot) slots[kept] = slots[slot];
        ++kept;
    }
    slots.resize(kept);
    slots.shrink_to_fit();
    full.shrink_to_fit();
    // In the order of the names' bytes (the order of strcmp on the records' names). A slot's
    // name is padded with zeros, which no name holds, so the twelve bytes as two numbers
    // give that order.
    auto words = [](const FoundSlot& slot) {
        std::uint64_t high;
        std::uint32_t low;
        std::memcpy(&high, slot.name, 8);
        std::memcpy(&low, slot.name + 8, 4);
        return std::make_pair(__builtin_bswap64(high), __builtin_bswap32(low));
    };
    std::sort(slots.begin() + static_cast<std::ptrdiff_t>(dotRecords), slots.end(),
              [&words](const FoundSlot& a, const FoundSlot& b) { return words(a) < words(b); });
    return slots.empty() ? kErrNoMoreFiles : kNoError;
}

// The record and identity of a slot.
FoundRecord RecordOf(const FoundSlot& slot, const std::vector<FoundRecord>& full) {
    if (slot.full) return full[slot.key];
    FoundRecord found{};
    std::memcpy(found.record.name, slot.name, slot.nameLength);
    found.record.name[slot.nameLength] = '\0';
    found.record.nameLength = slot.nameLength;
    found.record.attr = slot.attr;
    found.identity = FoundIdentity{0, slot.key};
    return found;
}

void Deliver(Search& search, FileFindBuf* buffer, std::uint16_t bufferLength,
             std::uint16_t* count) {
    std::size_t room = bufferLength / sizeof(FileFindBuf);
    std::size_t wanted = *count < room ? *count : room;
    std::uint16_t delivered = 0;
    search.delivered.clear();
    while (delivered < wanted && !search.slots.empty()) {
        FoundRecord found = RecordOf(search.slots.front(), search.full);
        buffer[delivered++] = found.record;
        search.delivered.push_back(found.identity);
        search.slots.pop_front();
    }
    *count = delivered;
}

}  // namespace
}  // namespace fs

using namespace fs;

Result DosFindFirst(const char* pathPattern, HDir* dir, std::uint16_t attr, FileFindBuf* buffer,
                    std::uint16_t bufferLength, std::uint16_t* count, std::uint32_t /*reserved*/) {
    EnsureInit();
    if (dir == nullptr || buffer == nullptr || count == nullptr || *count == 0) {
        return kErrInvalidParameter;
    }
    if (bufferLength < sizeof(FileFindBuf)) return kErrBufferTooSmall;
    FilesState& state = State();
    std::size_t slot;
    if (*dir == kHdirCreate) {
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
    std::deque<FoundSlot> slots;
    std::vector<FoundRecord> full;
    Result rc = CollectEntries(pathPattern, attr, slots, full);
    if (rc != kNoError) {
        *count = 0;
        return rc;
    }
    Search& search = state.searches[slot];
    search.used = true;
    search.slots = std::move(slots);
    search.full = std::move(full);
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
    if (search.slots.empty()) {
        *count = 0;
        search.delivered.clear();
        return kErrNoMoreFiles;
    }
    Deliver(search, buffer, bufferLength, count);
    return kNoError;
}

Result PlatFoundIdentity(HDir dir, std::uint16_t index, FoundIdentity* identity) {
    EnsureInit();
    FilesState& state = State();
    if (dir >= state.searches.size() || !state.searches[dir].used) return kErrInvalidHandle;
    const Search& search = state.searches[dir];
    if (identity == nullptr || index >= search.delivered.size()) return kErrInvalidParameter;
    *identity = search.delivered[index];
    return kNoError;
}

namespace {

// A record whose status was asked for too late: the entry has gone (or cannot be read) since
// the directory was read. It keeps its name and kind, shows no size or time, and names no
// host file, so that no call listed by it acts on a file.
void SettleVanished(FileFindBuf& record, FoundIdentity& identity) {
    std::uint16_t kept = record.attr & (kAttrDirectory | kAttrHidden);
    char name[13];
    std::memcpy(name, record.name, sizeof name);
    std::uint8_t length = record.nameLength;
    record = FileFindBuf{};
    record.attr = kept;
    std::memcpy(record.name, name, sizeof name);
    record.nameLength = length;
    identity = FoundIdentity{};
}

}  // namespace

Result PlatFillStatus(const char* pathPattern, FileFindBuf* records, FoundIdentity* identities,
                      std::size_t count) {
    EnsureInit();
    if (count == 0) return kNoError;
    if (pathPattern == nullptr || records == nullptr || identities == nullptr) {
        return kErrInvalidParameter;
    }
    FilesState& state = State();
    Resolved where;
    Result rc = Resolve(pathPattern, Want::Parent, where);
    const fs::DirTable* table = nullptr;
    struct stat directoryStatus {};
    if (rc == kNoError) {
        if (stat(where.chain.back().c_str(), &directoryStatus) != 0) {
            rc = ReadFailure(errno, kErrPathNotFound);
        } else {
            auto known = state.tables.find(DirKey{directoryStatus.st_dev, directoryStatus.st_ino});
            if (known != state.tables.end()) table = &known->second.table;
        }
    }
    if (table == nullptr) {
        // The directory is gone, or is not the one that was listed: every record waiting for
        // its status is an entry gone.
        for (std::size_t i = 0; i < count; ++i) {
            if ((records[i].attr & kAttrStatusLater) != 0) SettleVanished(records[i], identities[i]);
        }
        return rc != kNoError ? rc : Result{kErrPathNotFound};
    }
    const std::string& directory = where.chain.back();
    int directoryFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::atomic<std::size_t> next{0};
    auto body = [&] {
        TimePacker packer;
        std::string host;
        for (;;) {
            std::size_t begin = next.fetch_add(kEntriesPerTurn);
            if (begin >= count) return;
            std::size_t end = std::min(count, begin + kEntriesPerTurn);
            for (std::size_t i = begin; i < end; ++i) {
                FileFindBuf& record = records[i];
                if ((record.attr & kAttrStatusLater) == 0) continue;
                host.assign(table->HostOfKey(identities[i].hostName));
                struct stat status {};
                bool dangling = false;
                if (host.empty() || !StatEntry(directoryFd, directory, host, status, dangling)) {
                    SettleVanished(record, identities[i]);
                    continue;
                }
                // The kind stays as listed: the list was ordered by it.
                std::uint16_t directoryBit = record.attr & kAttrDirectory;
                FillStatus(record, status, dangling, host, &packer);
                record.attr = static_cast<std::uint16_t>((record.attr & ~kAttrDirectory) | directoryBit);
                identities[i].file = FileIdentity(status);
            }
        }
    };
    OnSearchThreads(count, body);
    if (directoryFd >= 0) close(directoryFd);
    return kNoError;
}

Result DosFindClose(HDir dir) {
    EnsureInit();
    FilesState& state = State();
    if (dir >= state.searches.size() || !state.searches[dir].used) return kErrInvalidHandle;
    state.searches[dir] = Search{};
    return kNoError;
}

}  // namespace zk
