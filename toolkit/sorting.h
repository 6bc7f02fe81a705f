// The in-place sort of fixed-size records, and the date and time order of directory records
// that the sort orders use.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace zk {

using CompareRecords = int (*)(const void* a, const void* b);
// The caller's work area: a pivot copy, a swap buffer and the pending ranges.
constexpr std::uint16_t kSortWorkSize = 298;

// Sorts the records first..last (inclusive) of recordSize bytes (1 to 66) in place.
void SortRecords(std::uint16_t recordSize, void* first, void* last, CompareRecords compare,
                 std::uint8_t* work);
// 1 when a was written later than b, -1 when earlier, 0 at the same date and time.
int CompareFileTimes(const FileFindBuf* a, const FileFindBuf* b);

}  // namespace zk
