// The directory list's model: reading the entries into the list memory, the padded and plain
// names, the three sort orders, the text of one list line and an entry's path.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "zkd/zkd.h"

namespace zk {

// The record of entry i in the list memory.
FileFindBuf* ListRecord(std::uint32_t index);
bool ListIsDirectory(const FileFindBuf& record);

// Reads the entries that match the search path, rewrites their names and sorts
// them by the current order.
void ListRead();
// The host file that entry index was listed from, kept in the record's creation and access
// stamps and allocated size, which the list never shows.
FoundIdentity ListIdentity(std::uint32_t index);
// Reads the status of the records first to first + count - 1 that the list read without it
// (their times, size, read-only bit and host file): before a record is shown or used.
void ListFillStatus(std::uint32_t first, std::uint32_t count);
// Sorts the list in memory by the current order (the date order reads every status first).
void ListSort();

// The padded name ("README  .   ", "A       .C  ") from an 8.3 name; padded has 13 bytes.
void ListPadName(const char* name, char* padded);
// The plain name back from a padded one ("README", "A.C"); plain has 13 bytes.
void ListPlainName(const char* padded, char* plain);

// The compare functions of the three orders (directories first in each).
int ListCompareName(const void* a, const void* b);
int ListCompareExtension(const void* a, const void* b);
int ListCompareDate(const void* a, const void* b);

// The 78 characters of one list line (no NUL).
constexpr std::uint16_t kListLineLength = 78;
void ListFormatLine(const FileFindBuf& record, char* line);

// Directory, a "\" unless it ends with one, and the entry's plain name; false when it would
// not fit in kMaxSearchPath characters.
bool ListEntryPath(std::uint32_t index, char* path);

}  // namespace zk
