// The query pattern dictionary's table editor: its state, its drawing and its row editing.
#pragma once

#include <cstdint>

#include "setup/stringlist.h"
#include "toolkit/keys.h"

namespace zk {

constexpr std::uint16_t kPatternRows = 15;
constexpr KeyCode kKeySpace = 0x3920;

// The working copy being edited and where the editor stands in it.
struct PatternTable {
    StringList copy{};
    std::int16_t current = 0;   // the entry being edited (the one after the blank row when adding)
    std::int16_t top = 0;       // the entry on the first table row
    bool adding = false;        // a blank row is inserted before the current entry
    std::uint16_t editRow = 8;  // the screen row being edited
    PatternTable() = default;
    PatternTable(const PatternTable&) = delete;
    PatternTable& operator=(const PatternTable&) = delete;
    ~PatternTable() { ListFree(copy); }
};

// Limits the current entry, scrolls it into view, draws the 15 rows and marks the edit row.
void ShowPatternTable(PatternTable& table);
// Edits the name and then the pattern of the edit row; stores, renames or removes the entry
// in the copy; returns the key that ended the row.
KeyCode EditPatternRow(PatternTable& table);

}  // namespace zk
