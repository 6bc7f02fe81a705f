// What the list pages share: the light-bar grid of names with its "New" slot, the name
// dialog, and the split of a key=value text into a working list and its join back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setup/stringlist.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace zk {

// Where the slots of a grid lie: slots fill a row from left to right, then the next row.
struct GridLayout {
    std::uint16_t perRow;
    std::uint16_t columnOffset[8];
};
// Eight slots five columns apart (extensions); four slots ten columns apart (names).
extern const GridLayout kNarrowGrid;
extern const GridLayout kWideGrid;

// A slot before the names ("New", "none", "Default"). A slot without text is covered by the
// one before it and is never selected.
struct GridFixedSlot {
    const char* text;
    SetupSlot textSlot;   // its text is written in this slot
    SetupSlot barSlot;    // the light bar on it
    std::uint16_t barWidth;
};

// One page's grid: its origin, layout, fixed slots, and the width of a name (and of the bar
// on a name). Names are written in the emphasis slot; the bar on a name is the field slot.
struct ListGrid {
    const GridLayout* layout;
    std::uint16_t row;
    std::uint16_t column;
    const GridFixedSlot* fixed;
    std::uint16_t fixedCount;
    std::uint16_t nameWidth;
    std::uint16_t most;      // names shown at most
};

// The screen position of a slot.
void GridSlotPosition(const ListGrid& grid, std::int16_t slot, std::uint16_t* row,
                      std::uint16_t* col);
// The number of names the grid shows of a list of count names.
std::int16_t GridShown(const ListGrid& grid, std::int16_t count);
// Limits a selection to the fixed slots and the names shown (off a covered slot).
void GridLimit(const ListGrid& grid, std::int16_t* selection, std::int16_t count);
// Limits the selection to the fixed slots and the names shown, writes the fixed slots and the
// names (cut to the name width), puts the light bar on the selection and the cursor at its
// start. No ScrShow.
void GridDraw(const ListGrid& grid, const std::vector<std::string>& names,
              std::int16_t* selection);
// An arrow key moves the selection (Left and Right one slot, Up and Down one grid row), over
// covered slots, limited to the fixed slots and the names shown; true when the key was an
// arrow.
bool GridMove(const ListGrid& grid, KeyCode key, std::int16_t* selection, std::int16_t count);
// The index of the name under the selection, or -1 on a fixed slot.
std::int16_t GridName(const ListGrid& grid, std::int16_t selection);

// The grid name of a list text: what lies between the first `after` character (or the start,
// when after is 0) and the first '=' or `stop` character, at most width characters.
std::string GridNameOf(const char* text, char after, char stop, std::uint16_t width);

// Asks for a name in a small window: the typed name, or false when nothing (or only blanks)
// was typed or the dialog was left with Esc. A name with '=' is refused and asked again.
bool AskName(LineList help, std::uint16_t maximum, std::string* name);

// A page's working list, released when the page ends.
struct WorkingList {
    StringList list{};
    WorkingList() = default;
    WorkingList(const WorkingList&) = delete;
    WorkingList& operator=(const WorkingList&) = delete;
    ~WorkingList() { ListFree(list); }
};

// Fills a working list from the value of a key=value text (all of a text without '='): one
// entry ID00=, ID01=, ... per piece between separators, in order, cut to maximum characters.
void SplitToList(StringList& list, const char* text, char separator, std::uint16_t maximum,
                 std::uint16_t capacity);
// Rebuilds the value of the text from the list's entries in order, each followed by the
// separator, while the text stays within 252 characters; returns how many were joined.
std::int16_t JoinFromList(const StringList& list, std::string& text, char separator);

}  // namespace zk
