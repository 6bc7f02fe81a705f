// The in-place sort of fixed-size records, and the date and time order of directory records.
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

int CompareFileTimes(const FileFindBuf* a, const FileFindBuf* b) {
    if (a->writeDate != b->writeDate) return a->writeDate > b->writeDate ? 1 : -1;
    if (a->writeTime != b->writeTime) return a->writeTime > b->writeTime ? 1 : -1;
    return 0;
}

}  // namespace zk
