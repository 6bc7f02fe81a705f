// The directory list: reading it into the list memory, the padded names, the four sort
// orders, the list line, the framed window, the light bar and the key loop.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "zkd/zkd.h"

namespace zk {

// ListView's result when the program must end at once with code 1 (hex viewer in a
// graphics mode), without the exit path.
constexpr int kListFatal = -1;

// The key loop: returns 0 after Esc, 1 after a failure (error text set), or kListFatal.
int ListView();

// The record of entry i in the list memory.
FileFindBuf* ListRecord(std::uint16_t index);

// Reads the entries that match the search path, rewrites their names and sorts
// them by the current order.
void ListRead();
// Sorts the list in memory by the current order.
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

// The entry under the bar, or -1 when the bar stands on an empty row.
std::int32_t ListCurrent();
// Directory, a "\" unless it ends with one, and the entry's plain name; false when it would
// not fit in kMaxSearchPath characters.
bool ListEntryPath(std::uint16_t index, char* path);

void ListRedraw();
void ListHighlight();
void ListRemoveBar();
// Places the bar on the remembered index after a directory change.
void ListPlaceBar();
void ListParent();
// false when the current entry is not a directory (or its path would be too long).
bool ListSubDirectory();
void ListHelp();
// Draws a framed window record (clear, frame, title, lines, footer).
void ListDrawWindow(const ListWindow& window);

// The delete of the entry under the bar: prompt, confirmation, delete, re-read or message.
void DeleteCurrent();

}  // namespace zk
