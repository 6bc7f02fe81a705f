// The directory list's model: the records in the list memory, read from the directory search,
// their padded and plain names, the three orders and the text of one list line.
#include "zkd/list.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "toolkit/format.h"
#include "toolkit/sorting.h"

namespace zk {

namespace {

// Every entry, its status read only when its record is shown or ordered by date.
constexpr std::uint16_t kSearchAttributes =
    kAttrHidden | kAttrSystem | kAttrDirectory | kFindStatusLater;

const char* RecordName(const void* record) {
    return static_cast<const FileFindBuf*>(record)->name;
}

// Directories before everything else; 0 when both are of the same kind.
int CompareKind(const void* a, const void* b) {
    bool directoryA = ListIsDirectory(*static_cast<const FileFindBuf*>(a));
    bool directoryB = ListIsDirectory(*static_cast<const FileFindBuf*>(b));
    if (directoryA == directoryB) return 0;
    return directoryA ? -1 : 1;
}

// The records of the list memory as one random-access sequence across its blocks.
class RecordIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = FileFindBuf;
    using difference_type = std::ptrdiff_t;
    using pointer = FileFindBuf*;
    using reference = FileFindBuf&;

    // Holds only an index and finds the record through ListRecord at each access, so the blocks
    // need not lie next to each other in memory.
    explicit RecordIterator(difference_type index) : index_(index) {}
    reference operator*() const { return *ListRecord(static_cast<std::uint32_t>(index_)); }
    pointer operator->() const { return ListRecord(static_cast<std::uint32_t>(index_)); }
    reference operator[](difference_type n) const { return *(*this + n); }
    RecordIterator& operator++() { ++index_; return *this; }
    RecordIterator operator++(int) { RecordIterator old = *this; ++index_; return old; }
    RecordIterator& operator--() { --index_; return *this; }
    RecordIterator operator--(int) { RecordIterator old = *this; --index_; return old; }
    RecordIterator& operator+=(difference_type n) { index_ += n; return *this; }
    RecordIterator& operator-=(difference_type n) { index_ -= n; return *this; }
    RecordIterator operator+(difference_type n) const { return RecordIterator(index_ + n); }
    // n + it completes the random-access iterator; std::sort may not call it.
    [[maybe_unused]] friend RecordIterator operator+(difference_type n, const RecordIterator& it) { return it + n; }
    RecordIterator operator-(difference_type n) const { return RecordIterator(index_ - n); }
    difference_type operator-(const RecordIterator& other) const { return index_ - other.index_; }
    bool operator==(const RecordIterator& other) const { return index_ == other.index_; }
    bool operator!=(const RecordIterator& other) const { return index_ != other.index_; }
    bool operator<(const RecordIterator& other) const { return index_ < other.index_; }
    bool operator>(const RecordIterator& other) const { return index_ > other.index_; }
    bool operator<=(const RecordIterator& other) const { return index_ <= other.index_; }
    bool operator>=(const RecordIterator& other) const { return index_ >= other.index_; }

private:
    difference_type index_;
};

// The host identity of a record goes into the fields the list never shows: the creation and
// access stamps and the allocated size. It then stays with its record through every sort, and
// costs the list no memory.
void KeepIdentity(FileFindBuf& record, const FoundIdentity& identity) {
    auto low = static_cast<std::uint32_t>(identity.file);
    std::memcpy(&record.createDate, &identity.hostName, 4);
    std::memcpy(&record.accessDate, &low, 4);
    record.allocSize = static_cast<std::uint32_t>(identity.file >> 32);
}

}  // namespace

bool ListIsDirectory(const FileFindBuf& record) { return (record.attr & kAttrDirectory) != 0; }

void ListFillStatus(std::uint32_t first, std::uint32_t count) {
    ZkdState& s = Zkd();
    if (first >= s.count) return;
    std::uint32_t end = count < s.count - first ? first + count : s.count;
    std::vector<FoundIdentity> identities;
    // One call per block: the records of a block lie side by side.
    while (first < end) {
        std::uint32_t blockEnd = std::min(end, (first / kBlockRecords + 1) * kBlockRecords);
        FileFindBuf* records = ListRecord(first);
        const std::uint32_t n = blockEnd - first;
        bool waiting = false;
        for (std::uint32_t i = 0; i < n && !waiting; ++i) {
            waiting = (records[i].attr & kAttrStatusLater) != 0;
        }
        if (waiting) {
            identities.resize(n);
            for (std::uint32_t i = 0; i < n; ++i) identities[i] = ListIdentity(first + i);
            // A record whose entry has gone by now comes back settled as gone, as the
            // platform tells; the list shows it as it shows any entry gone since the read.
            PlatFillStatus(s.searchPath, records, identities.data(), n);
            for (std::uint32_t i = 0; i < n; ++i) KeepIdentity(records[i], identities[i]);
        }
        first = blockEnd;
    }
}

// Nothing is checked here: the block for the index must already exist. ListRead also asks for the
// slot at s.count, one past the last entry, and so has to keep a block ready for it.
FileFindBuf* ListRecord(std::uint32_t index) {
    return reinterpret_cast<FileFindBuf*>(Zkd().listBlocks[index / kBlockRecords] +
                                          static_cast<std::size_t>(index % kBlockRecords) * kRecordSize);
}

// Writes 13 bytes, the NUL included: README.TXT becomes "README  .TXT" and MAKEFILE becomes
// "MAKEFILE.   ". The output is blanked first, so name must not lie in the same memory.
void ListPadName(const char* name, char* padded) {
    std::memset(padded, ' ', 12);
    padded[8] = '.';
    padded[12] = '\0';
    std::size_t i = 0;
    // Runs on past eight characters without storing them, because the search for the dot must
    // still reach the extension.
    for (std::size_t n = 0; name[i] != '\0' && name[i] != '.'; ++i) {
        if (n < 8) padded[n++] = name[i];
    }
    if (name[i] == '.') {
        ++i;
        for (std::size_t n = 0; name[i] != '\0' && n < 3; ++i) padded[9 + n++] = name[i];
    }
}

// Undoes ListPadName by leaving out the blanks: "README  .TXT" gives README.TXT. The dot that
// padding gives to a name without an extension is removed at the end. plain needs room for 13
// bytes.
void ListPlainName(const char* padded, char* plain) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < 12 && padded[i] != '\0'; ++i) {
        if (padded[i] != ' ') plain[n++] = padded[i];
    }
    if (n > 0 && plain[n - 1] == '.') --n;
    plain[n] = '\0';
}

// Comparing bytes works because the names are padded: a blank sorts below letters and digits, so
// AB comes before ABC whatever their extensions are.
int ListCompareName(const void* a, const void* b) {
    if (int kind = CompareKind(a, b)) return kind;
    return std::memcmp(RecordName(a), RecordName(b), 13);
}

int ListCompareExtension(const void* a, const void* b) {
    if (int kind = CompareKind(a, b)) return kind;
    // The extension decides first and the base name breaks ties. The dot at 8 is the same in every
    // padded name and is left out.
    if (int extension = std::memcmp(RecordName(a) + 9, RecordName(b) + 9, 3)) return extension;
    return std::memcmp(RecordName(a), RecordName(b), 8);
}

int ListCompareDate(const void* a, const void* b) {
    if (int kind = CompareKind(a, b)) return kind;
    const auto* recordA = static_cast<const FileFindBuf*>(a);
    const auto* recordB = static_cast<const FileFindBuf*>(b);
    // The year is in the high bits, then the month, then the day, so the packed numbers compare in
    // order of time. Older entries come first, and equal times fall back to the name.
    if (recordA->writeDate != recordB->writeDate) {
        return recordA->writeDate < recordB->writeDate ? -1 : 1;
    }
    if (recordA->writeTime != recordB->writeTime) {
        return recordA->writeTime < recordB->writeTime ? -1 : 1;
    }
    return std::memcmp(recordA->name, recordB->name, 13);
}

void ListSort() {
    ZkdState& s = Zkd();
    if (s.count <= 1 || s.listBlocks.empty()) return;
    if (s.order == kOrderDate) ListFillStatus(0, s.count);
    CompareRecords compare = nullptr;
    switch (s.order) {
        case kOrderName: compare = ListCompareName; break;
        case kOrderExtension: compare = ListCompareExtension; break;
        case kOrderDate: compare = ListCompareDate; break;
        default: return;
    }
    if (s.count <= kBlockRecords) {
        SortRecords(static_cast<std::uint16_t>(kRecordSize), ListRecord(0), ListRecord(s.count - 1),
                    compare, s.listBlocks[0] + kListWorkOffset);
        return;
    }
    // A list over several blocks. Every order is total (8.3 names are unique in a directory),
    // so any correct sort gives the same list.
    std::sort(RecordIterator(0), RecordIterator(s.count),
              [compare](const FileFindBuf& a, const FileFindBuf& b) { return compare(&a, &b) < 0; });
}

void ListRead() {
    ZkdState& s = Zkd();
    s.count = 0;
    if (s.listBlocks.empty()) return;
    HDir handle = kHdirSystem;
    std::uint16_t found = 1;
    Result rc = DosFindFirst(s.searchPath, &handle, kSearchAttributes, ListRecord(0),
                             static_cast<std::uint16_t>(kRecordSize), &found, 0);
    if (rc == kNoError) {
        while (rc == kNoError && found == 1) {
            // "." and ".." (and any name that begins with a dot) reuse their slot.
            if (ListRecord(s.count)->name[0] != '.') {
                FoundIdentity identity;
                PlatFoundIdentity(handle, 0, &identity);
                KeepIdentity(*ListRecord(s.count), identity);
                ++s.count;
                // The next free slot opens a new block; without memory for it the list ends
                // here.
                if (s.count % kBlockRecords == 0 && s.count / kBlockRecords == s.listBlocks.size() &&
                    !ZkdGrowList()) {
                    break;
                }
            }
            found = 1;
            rc = DosFindNext(handle, ListRecord(s.count), static_cast<std::uint16_t>(kRecordSize),
                             &found);
        }
        DosFindClose(handle);
    }
    // Blocks that a larger listing needed before go back to the system.
    std::size_t needed = std::max<std::size_t>(1, (s.count + kBlockRecords) / kBlockRecords);
    while (s.listBlocks.size() > needed) {
        DosFreeSeg(s.listBlocks.back());
        s.listBlocks.pop_back();
    }
    for (std::uint32_t i = 0; i < s.count; ++i) {
        FileFindBuf* record = ListRecord(i);
        char name[14];
        std::memcpy(name, record->name, 13);
        name[13] = '\0';
        ListPadName(name, record->name);
        record->nameLength = 13;
    }
    ListSort();
}

FoundIdentity ListIdentity(std::uint32_t index) {
    const FileFindBuf& record = *ListRecord(index);
    FoundIdentity identity;
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::memcpy(&identity.hostName, &record.createDate, 4);
    std::memcpy(&low, &record.accessDate, 4);
    high = record.allocSize;
    identity.file = (std::uint64_t{high} << 32) | low;
    return identity;
}

// Fills kListLineLength cells and adds no NUL. The dot of the padded name is not copied, so a
// blank separates base name and extension.
void ListFormatLine(const FileFindBuf& record, char* line) {
    std::memset(line, ' ', kListLineLength);
    std::memcpy(line, record.name, 8);
    std::memcpy(line + 9, record.name + 9, 3);
    if (ListIsDirectory(record)) {
        std::memcpy(line + 13, " <DIR>", 6);
    } else {
        FormatDecimal(record.size, 10, line + 13, ' ');
    }
    // Seven bits of year since 1980, four of month, five of day: 0x5A67 gives month 3, day 7 and
    // year 1980 + 45 = 2025.
    std::uint16_t date = record.writeDate;
    FormatDecimal((date >> 5) & 0x0F, 2, line + 25, ' ');
    line[27] = '-';
    FormatDecimal(date & 0x1F, 2, line + 28, '0');
    line[30] = '-';
    FormatDecimal(1980u + (date >> 9), 2, line + 31, '0');

    std::uint16_t time = record.writeTime;
    std::uint32_t hour = time >> 11;
    // Hours 0 and 12 both show as 12, told apart by the 'a' or 'p'. A time of 0x68A0 has hour 13
    // and minute 5 and shows as 1:05p.
    std::uint32_t shownHour = hour % 12 == 0 ? 12 : hour % 12;
    FormatDecimal(shownHour, 2, line + 34, ' ');
    line[36] = ':';
    FormatDecimal((time >> 5) & 0x3F, 2, line + 37, '0');
    line[39] = hour < 12 ? 'a' : 'p';

    // The letters close up to the left, so a file that is read-only and system shows "rs" with no
    // gap for the 'h'.
    char* letter = line + 41;
    if (record.attr & kAttrReadOnly) *letter++ = 'r';
    if (record.attr & kAttrHidden) *letter++ = 'h';
    if (record.attr & kAttrSystem) *letter++ = 's';
}

bool ListEntryPath(std::uint32_t index, char* path) {
    ZkdState& s = Zkd();
    char plain[13];
    ListPlainName(ListRecord(index)->name, plain);
    std::size_t length = std::strlen(s.directory);
    bool separator = length == 0 || s.directory[length - 1] != '\\';
    if (length + (separator ? 1 : 0) + std::strlen(plain) > kMaxSearchPath) return false;
    std::strcpy(path, s.directory);
    if (separator) std::strcat(path, "\\");
    std::strcat(path, plain);
    return true;
}

}  // namespace zk
