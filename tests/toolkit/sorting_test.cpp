// The record sort and the date and time order of directory records.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "toolkit/keys.h"
#include "toolkit/sorting.h"

namespace zk {
namespace {

// ---- SortRecords ----------------------------------------------------------------------------

int comparisons = 0;

// Both bytes widen to int before the subtraction, so the result lies between -255 and 255 and its
// sign is right even for 0 against 255.
int CompareBytes(const void* a, const void* b) {
    ++comparisons;
    return *static_cast<const std::uint8_t*>(a) - *static_cast<const std::uint8_t*>(b);
}

int CompareKeys(const void* a, const void* b) {
    ++comparisons;
    KeyCode x, y;
    // Copying the two bytes out avoids reading a KeyCode through a record pointer that may not be
    // aligned for it.
    std::memcpy(&x, a, 2);
    std::memcpy(&y, b, 2);
    return x < y ? -1 : x > y ? 1 : 0;
}

// Orders by the name up to its NUL; the other fields take no part, which lets the test check
// afterwards that they moved along with the name.
int CompareNames(const void* a, const void* b) {
    ++comparisons;
    return std::strcmp(static_cast<const FileFindBuf*>(a)->name,
                       static_cast<const FileFindBuf*>(b)->name);
}

// A record of size bytes whose first four bytes hold the key (big-endian, so the byte order
// compares like the number) and whose rest is filler that must travel with it.
template <std::size_t Size>
struct Record {
    std::array<std::uint8_t, Size> bytes;
};

// Records shorter than four bytes are compared over their whole length: Size 1 compares one byte,
// Size 7 the first four. The filler never decides the order.
template <std::size_t Size>
int CompareRecordKeys(const void* a, const void* b) {
    ++comparisons;
    return std::memcmp(a, b, std::min<std::size_t>(Size, 4));
}

// The work area with guard bytes on both sides: SortRecords must stay inside its 298 bytes.
struct WorkArea {
    // Filled with 0xA5 like the area itself; a write just outside the work area that changes one
    // of these 16 bytes makes GuardsIntact return false.
    std::uint8_t before[16];
    std::uint8_t area[kSortWorkSize];
    std::uint8_t after[16];
    WorkArea() {
        std::memset(before, 0xA5, sizeof before);
        std::memset(area, 0xA5, sizeof area);
        std::memset(after, 0xA5, sizeof after);
    }
    bool GuardsIntact() const {
        for (std::uint8_t b : before) if (b != 0xA5) return false;
        for (std::uint8_t b : after) if (b != 0xA5) return false;
        return true;
    }
};

// Sorts the whole vector with a fresh guarded work area. SortRecords takes the address of the last
// record, not one past it, so the vector must hold at least one record: back() on an empty vector
// is undefined.
template <typename T>
void Sort(std::vector<T>& records, CompareRecords compare) {
    WorkArea work;
    SortRecords(sizeof(T), records.data(), &records.back(), compare, work.area);
    EXPECT_TRUE(work.GuardsIntact());
}

TEST(SortRecords, OneRecordIsLeftAlone) {
    std::vector<std::uint8_t> one = {42};
    comparisons = 0;
    Sort(one, CompareBytes);
    EXPECT_EQ(one[0], 42);
    // With first and last the same record there is nothing to compare, so the callback must not
    // run at all.
    EXPECT_EQ(comparisons, 0);
}

TEST(SortRecords, TwoAndThreeRecordsTakeAtMostThreeComparisons) {
    std::vector<std::uint8_t> two = {2, 1};
    comparisons = 0;
    Sort(two, CompareBytes);
    EXPECT_EQ(two, (std::vector<std::uint8_t>{1, 2}));
    // The count is exact: one comparison settles two records, whether or not they then have to be
    // exchanged.
    EXPECT_EQ(comparisons, 1);
    two = {1, 2};
    comparisons = 0;
    Sort(two, CompareBytes);
    EXPECT_EQ(two, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(comparisons, 1);

    // Starts in ascending order because next_permutation returns false once it wraps; from 1, 2, 3
    // the loop therefore visits all six orders. Each round sorts a copy, since sorting base itself
    // would restart the sequence and never end the loop.
    std::vector<std::uint8_t> base = {1, 2, 3};
    do {
        std::vector<std::uint8_t> three = base;
        comparisons = 0;
        Sort(three, CompareBytes);
        EXPECT_EQ(three, (std::vector<std::uint8_t>{1, 2, 3}));
        EXPECT_LE(comparisons, 3);
        // Fewer than two comparisons cannot establish the order of three records, so a lower count
        // would mean that a record was not looked at.
        EXPECT_GE(comparisons, 2);
    } while (std::next_permutation(base.begin(), base.end()));
    std::vector<std::uint8_t> equal = {7, 7, 7};
    Sort(equal, CompareBytes);
    EXPECT_EQ(equal, (std::vector<std::uint8_t>{7, 7, 7}));
}

// For 1000 records n log n is about 10,000 comparisons and n squared a million, so the limit of
// 20,000 tells the two apart with room to spare.
TEST(SortRecords, ThousandEqualRecordsFinishQuicklyAndUnchanged) {
    std::vector<Record<36>> records(1000);
    for (auto& r : records) {
        std::fill(r.bytes.begin(), r.bytes.end(), 0x5A);
    }
    comparisons = 0;
    Sort(records, CompareRecordKeys<36>);
    for (const auto& r : records) {
        EXPECT_TRUE(std::all_of(r.bytes.begin(), r.bytes.end(), [](std::uint8_t b) {
            return b == 0x5A;
        }));
    }
    // Equal keys split the ranges evenly: n log n, not n squared.
    EXPECT_LT(comparisons, 20000);
}

// Sorts count records with keys below keyRange and compares the outcome with std::sort. A small
// keyRange forces many duplicates, a large one makes them rare.
template <std::size_t Size>
void CheckRandomAgainstStdSort(std::mt19937& random, std::size_t count, std::uint32_t keyRange) {
    SCOPED_TRACE(testing::Message() << "size " << Size << " count " << count << " keys "
                                    << keyRange);
    std::vector<Record<Size>> records(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t key = static_cast<std::uint32_t>(random() % keyRange);
        auto& bytes = records[i].bytes;
        for (std::size_t b = 0; b < Size; ++b) {
            // The key's highest byte goes first: key 0x00012345 is stored as 00 01 23 45, so
            // memcmp orders the records as the numbers would be ordered.
            bytes[b] = b < 4 ? static_cast<std::uint8_t>(key >> (8 * (3 - b)))
                             : static_cast<std::uint8_t>(random());
        }
        if (Size > 4) {
            // The filler is a function of the key, so equal keys make equal records and the
            // result is comparable as a whole.
            for (std::size_t b = 4; b < Size; ++b) bytes[b] = static_cast<std::uint8_t>(key * b);
        }
    }
    std::vector<Record<Size>> expected = records;
    // Uses the same key bytes as CompareRecordKeys but leaves the comparisons counter alone; the
    // two must stay in step or the expected order no longer applies.
    std::sort(expected.begin(), expected.end(), [](const Record<Size>& a, const Record<Size>& b) {
        return std::memcmp(a.bytes.data(), b.bytes.data(), std::min<std::size_t>(Size, 4)) < 0;
    });
    Sort(records, CompareRecordKeys<Size>);
    for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(records[i].bytes, expected[i].bytes) << "at " << i;
    }
}

TEST(SortRecords, RandomArraysMatchStdSort) {
    // A fixed seed makes a failure repeatable. The one generator runs through all calls by
    // reference, so adding or reordering a size or count changes the data of every later array.
    std::mt19937 random(20240611);
    for (std::size_t count : {2u, 3u, 4u, 5u, 8u, 9u, 10u, 17u, 100u, 1000u, 5000u}) {
        for (std::uint32_t keys : {2u, 10u, 1000000u}) {
            CheckRandomAgainstStdSort<1>(random, count, keys);
            CheckRandomAgainstStdSort<2>(random, count, keys);
            CheckRandomAgainstStdSort<7>(random, count, keys);
            CheckRandomAgainstStdSort<36>(random, count, keys);
            CheckRandomAgainstStdSort<66>(random, count, keys);
        }
    }
}

TEST(SortRecords, SortedReversedAndOrganPipeInputs) {
    // With n = 1000 the inputs are 0 to 999 rising, 1000 to 1 falling, and 0 up to 500 at index
    // 500 and back down to 1.
    const int n = 1000;
    std::vector<std::vector<KeyCode>> inputs(3);
    for (int i = 0; i < n; ++i) {
        inputs[0].push_back(static_cast<KeyCode>(i));
        inputs[1].push_back(static_cast<KeyCode>(n - i));
        inputs[2].push_back(static_cast<KeyCode>(i < n / 2 ? i : n - i));
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::vector<KeyCode>& keys = inputs[i];
        std::vector<KeyCode> expected = keys;
        std::sort(expected.begin(), expected.end());
        comparisons = 0;
        Sort(keys, CompareKeys);
        EXPECT_EQ(keys, expected);
        // The middle record as pivot keeps sorted and reversed input at n log n; the organ
        // pipe puts its largest record in the middle, which this pivot choice pays for.
        if (i < 2) {
            EXPECT_LT(comparisons, 20000) << i;
        }
    }
}

TEST(SortRecords, DirectoryRecordsByName) {
    const char* names[] = {"ZETA.TXT", "ALPHA", "MID.C", "BETA.H", "..", "A", "ZZ", "."};
    std::vector<FileFindBuf> records;
    for (const char* name : names) {
        FileFindBuf r{};
        std::strcpy(r.name, name);
        r.nameLength = static_cast<std::uint8_t>(std::strlen(name));
        // Ties the size to the name: "A" gets 100 and "ALPHA" 500. A record whose name moved
        // without its other fields shows up as a mismatch after the sort.
        r.size = r.nameLength * 100u;
        records.push_back(r);
    }
    Sort(records, CompareNames);
    std::vector<std::string> sorted;
    for (const FileFindBuf& r : records) {
        sorted.push_back(r.name);
        EXPECT_EQ(r.size, std::strlen(r.name) * 100u);  // the whole record moved
    }
    EXPECT_EQ(sorted, (std::vector<std::string>{".", "..", "A", "ALPHA", "BETA.H", "MID.C",
                                                "ZETA.TXT", "ZZ"}));
}

TEST(SortRecords, SixteenBitKeyCodes) {
    // Holds 0x4800 twice, and codes from 0x8200 up that would come first if they were compared as
    // signed numbers.
    std::vector<KeyCode> keys = {0x5100, 0x011B, 0x48E0, 0x1C0D, 0x4800, 0xE00D, 0x3B00,
                                 0x0E08, 0x8200, 0x4800, 0x3100};
    std::vector<KeyCode> expected = keys;
    std::sort(expected.begin(), expected.end());
    Sort(keys, CompareKeys);
    EXPECT_EQ(keys, expected);
}

TEST(SortRecords, RecordsTooLargeForTheWorkAreaAreLeftAlone) {
    // Size 67 is one byte above the largest size in the random test. The keys 3, 1, 2 are out of
    // order, so a sort that ran would put 1 in front.
    std::vector<Record<67>> records(3);
    records[0].bytes.fill(3);
    records[1].bytes.fill(1);
    records[2].bytes.fill(2);
    Sort(records, CompareRecordKeys<67>);
    EXPECT_EQ(records[0].bytes[0], 3);
    EXPECT_EQ(records[1].bytes[0], 1);
}

// ---- CompareFileTimes -----------------------------------------------------------------------

TEST(CompareFileTimes, DateFirstThenTime) {
    auto record = [](std::uint16_t date, std::uint16_t time) {
        FileFindBuf r{};
        r.writeDate = date;
        r.writeTime = time;
        // Runs against the write date: a later writeDate gets an earlier createDate, so a
        // comparison that used the wrong field would return the opposite sign.
        r.createDate = static_cast<std::uint16_t>(0xFFFF - date);  // not looked at
        return r;
    };
    struct Case {
        FileFindBuf a, b;
        int expected;
    } cases[] = {
        {record(0x5821, 0x0100), record(0x5821, 0x0100), 0},
        {record(0x5822, 0x0000), record(0x5821, 0xFFFF), 1},
        {record(0x5821, 0xFFFF), record(0x5822, 0x0000), -1},
        {record(0x5821, 0x0101), record(0x5821, 0x0100), 1},
        {record(0x5821, 0x0100), record(0x5821, 0x0101), -1},
        {record(0xF000, 0), record(0x7000, 0), 1},  // compared unsigned
    };
    // The results are compared exactly, so CompareFileTimes has to return -1, 0 or 1 and not just
    // a value of the right sign.
    for (const Case& c : cases) EXPECT_EQ(CompareFileTimes(&c.a, &c.b), c.expected);
}

}  // namespace
}  // namespace zk
