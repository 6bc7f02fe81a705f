// The directory list's light-bar view: the framed window, the bar, the directory changes, the
// help window and the key loop; and the delete that runs from it.
#pragma once

#include <cstdint>

#include "zkd/list.h"

namespace zk {

// ListView's result when the program must end at once with code 1 (hex viewer in a
// graphics mode), without the exit path.
constexpr int kListFatal = -1;

// The key loop: returns 0 after Esc, 1 after a failure (error text set), or kListFatal.
int ListView();

// The entry under the bar, or -1 when the bar stands on an empty row.
std::int32_t ListCurrent();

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
