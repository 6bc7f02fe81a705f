// The record sort, number formatting, hex parsing, and small searches.
#include "toolkit/sorting.h"

#include <cstddef>
#include <cstring>

#include "platform/files.h"

namespace zk {

namespace {

constexpr std::size_t kMaxRecordSize = 66;
// Pivot copy and swap buffer lie in the caller's work area; the range stack (two pointers a
// range) needs more room than its 16-bit form and is kept here. The smaller part is always
// taken first, so the stack depth stays below log2 of the record count.
constexpr int kStackSize = 64;

struct Sorter {
    std::size_t size;
    CompareRecords compare;
    std::uint8_t* pivot;
    std::uint8_t* swapBuffer;

    std::uint8_t* At(std::uint8_t* base, std::ptrdiff_t index) const {
        return base + index * static_cast<std::ptrdiff_t>(size);
    }
    void Swap(std::uint8_t* a, std::uint8_t* b) const {
        if (a == b) return;
        std::memcpy(swapBuffer, a, size);
        std::memcpy(a, b, size);
        std::memcpy(b, swapBuffer, size);
    }
    bool Less(const std::uint8_t* a, const std::uint8_t* b) const { return compare(a, b) < 0; }

    // Two or three records: at most three comparisons.
    void SortSmall(std::uint8_t* first, std::ptrdiff_t count) const {
        std::uint8_t* last = At(first, count - 1);
        if (Less(last, first)) Swap(last, first);
        if (count == 3) {
            std::uint8_t* middle = At(first, 1);
            if (Less(last, middle)) {
                Swap(last, middle);
            } else if (compare(first, middle) > 0) {
                Swap(first, middle);
            }
        }
    }

    // Partitions first..first+count-1 around its last record (the middle one for nine or
    // more); returns the pivot's final index.
    std::ptrdiff_t Partition(std::uint8_t* first, std::ptrdiff_t count) const {
        std::uint8_t* last = At(first, count - 1);
        if (count >= 9) Swap(At(first, (count - 1) / 2), last);
        std::memcpy(pivot, last, size);
        std::ptrdiff_t left = 0;
        std::ptrdiff_t right = count - 2;
        for (;;) {
            while (compare(At(first, left), pivot) < 0) ++left;  // stops at the pivot at latest
            while (right > left && compare(At(first, right), pivot) > 0) --right;
            if (left >= right) break;
            Swap(At(first, left), At(first, right));
            ++left;
            --right;
        }
        Swap(At(first, left), last);
        return left;
    }
};

struct Range {
    std::uint8_t* first;
    std::ptrdiff_t count;
};

}  // namespace

void SortRecords(std::uint16_t recordSize, void* first, void* last, CompareRecords compare,
                 std::uint8_t* work) {
    if (recordSize == 0 || recordSize > kMaxRecordSize || first == nullptr || last < first) {
        return;
    }
    std::memset(work, 0, kSortWorkSize);
    Sorter sorter{recordSize, compare, work, work + kMaxRecordSize};
    auto* base = static_cast<std::uint8_t*>(first);
    std::ptrdiff_t count = (static_cast<std::uint8_t*>(last) - base) / recordSize + 1;

    Range stack[kStackSize];
    int depth = 0;
    Range current{base, count};
    for (;;) {
        if (current.count >= 4) {
            std::ptrdiff_t pivot = sorter.Partition(current.first, current.count);
            Range leftPart{current.first, pivot};
            Range rightPart{sorter.At(current.first, pivot + 1), current.count - pivot - 1};
            bool rightLarger = rightPart.count > leftPart.count;
            stack[depth++] = rightLarger ? rightPart : leftPart;
            current = rightLarger ? leftPart : rightPart;
            continue;
        }
        if (current.count >= 2) sorter.SortSmall(current.first, current.count);
        if (depth == 0) break;
        current = stack[--depth];
    }
}

void FormatDecimal(std::uint32_t value, std::uint16_t width, char* buffer, char fill) {
    std::uint16_t i = width;
    do {
        if (i == 0) return;
        buffer[--i] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (i > 0) buffer[--i] = fill;
}

void FormatHex(std::uint32_t value, std::uint16_t width, char* buffer, char fill) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::uint16_t i = width;
    do {
        if (i == 0) return;
        buffer[--i] = kDigits[value & 0x0F];
        value >>= 4;
    } while (value != 0);
    while (i > 0) buffer[--i] = fill;
}

void FormatHex(std::uint32_t value, std::uint16_t width, char* buffer) {
    FormatHex(value, width, buffer, '0');
}

std::uint16_t ParseHex(const char* text) {
    std::uint16_t value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9') digit = *p - '0';
        else if (*p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
        else return 0;
        value = static_cast<std::uint16_t>(value * 16 + digit);
    }
    return value;
}

Result FindFirstFile(const char* name, FileFindBuf* record) {
    HDir dir = kHdirSystem;
    std::uint16_t count = 1;
    return DosFindFirst(name, &dir, kAttrReadOnly | kAttrHidden | kAttrSystem, record,
                        sizeof(FileFindBuf), &count, 0);
}

int CompareFileTimes(const FileFindBuf* a, const FileFindBuf* b) {
    if (a->writeDate != b->writeDate) return a->writeDate > b->writeDate ? 1 : -1;
    if (a->writeTime != b->writeTime) return a->writeTime > b->writeTime ? 1 : -1;
    return 0;
}

int KeyIndex(const KeyCode* keys, KeyCode key, std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i) {
        if (keys[i] == key) return i;
    }
    return -1;
}

std::uint16_t KeyCount(const KeyCode* keys) {
    std::uint16_t count = 0;
    while (keys[count] != 0) ++count;
    return count;
}

std::uint16_t CharIndex(const char* text, char chr) {
    std::uint16_t i = 0;
    while (text[i] != '\0' && text[i] != chr) ++i;
    return i;
}

}  // namespace zk
