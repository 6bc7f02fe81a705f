// The light-bar grid of the list pages, the name dialog, and the split and join of a
// key=value text through a working list.
#include "setup/listgrid.h"

#include <cstring>

#include "platform/console.h"
#include "toolkit/toolkit.h"

namespace zk {

// Draws a grid of selectable slots, moves a light bar over it, and converts separated texts to
// numbered list entries and back. Slots count from 0, fixed slots first and names after them; the
// caller keeps the selection and passes it through GridMove and GridDraw, which both correct it
// with GridLimit. GridName then turns it into an index into the caller's names. SplitToList and
// JoinFromList are a pair: the first puts a five-character key before each piece, the second
// strips it again.
const GridLayout kNarrowGrid = {8, {2, 7, 12, 17, 22, 27, 32, 37}};
// Offsets past perRow are padding that slot % perRow cannot reach. Slot 5 here lies in the second
// grid row at offset 12.
const GridLayout kWideGrid = {4, {2, 12, 22, 32, 0, 0, 0, 0}};

namespace {

// More pieces than any definition or set can hold; the keys stay two digits.
constexpr std::int16_t kMostPieces = 100;
constexpr std::size_t kJoinLimit = 252;
// Must match the prefix SplitToList builds, since JoinFromList cuts this many characters off each
// entry.
constexpr std::size_t kKeyLength = 5;  // "ID00="

// Counts from 0, so one fixed slot and five names give 5. The grid needs at least one slot, fixed
// or named.
std::uint16_t LastSlot(const ListGrid& grid, std::int16_t count) {
    return static_cast<std::uint16_t>(grid.fixedCount - 1 + GridShown(grid, count));
}

// False for slots outside the fixed range, names and negative numbers alike, which is what ends
// the search loop in GridMove.
bool Covered(const ListGrid& grid, std::int16_t slot) {
    return slot >= 0 && slot < grid.fixedCount && grid.fixed[slot].text == nullptr;
}

}  // namespace

void GridSlotPosition(const ListGrid& grid, std::int16_t slot, std::uint16_t* row,
                      std::uint16_t* col) {
    const GridLayout& layout = *grid.layout;
    *row = static_cast<std::uint16_t>(grid.row + slot / layout.perRow);
    *col = static_cast<std::uint16_t>(grid.column + layout.columnOffset[slot % layout.perRow]);
}

// A negative count is taken as an empty list.
std::int16_t GridShown(const ListGrid& grid, std::int16_t count) {
    std::int16_t shown = count < grid.most ? count : static_cast<std::int16_t>(grid.most);
    return shown < 0 ? 0 : shown;
}

// From a covered slot the selection steps back to the slot that covers it; slot 0 is the stop in
// every case.
void GridLimit(const ListGrid& grid, std::int16_t* selection, std::int16_t count) {
    const int last = LastSlot(grid, count);
    int slot = *selection;
    if (slot > last) slot = last;
    if (slot < 0) slot = 0;
    while (slot > 0 && Covered(grid, static_cast<std::int16_t>(slot))) --slot;
    *selection = static_cast<std::int16_t>(slot);
}

void GridDraw(const ListGrid& grid, const std::vector<std::string>& names,
              std::int16_t* selected) {
    // The corrected selection goes back to the caller, because the list may have become shorter
    // since the last draw, for example after a deletion.
    GridLimit(grid, selected, static_cast<std::int16_t>(names.size()));
    const std::int16_t selection = *selected;
    std::uint16_t row = 0, col = 0;
    for (std::int16_t slot = 0; slot < grid.fixedCount; ++slot) {
        const GridFixedSlot& fixed = grid.fixed[slot];
        // A covered slot has no text to measure, and its place belongs to the slot before it.
        if (!fixed.text) continue;
        GridSlotPosition(grid, slot, &row, &col);
        ScrWriteCharsAttr(fixed.text, static_cast<std::uint16_t>(std::strlen(fixed.text)), row,
                          col, &SetupAttrs.slot[fixed.textSlot], 0);
    }
    std::int16_t shown = GridShown(grid, static_cast<std::int16_t>(names.size()));
    for (std::int16_t i = 0; i < shown; ++i) {
        const std::string& name = names[static_cast<std::size_t>(i)];
        std::size_t length = name.size() < grid.nameWidth ? name.size() : grid.nameWidth;
        GridSlotPosition(grid, static_cast<std::int16_t>(grid.fixedCount + i), &row, &col);
        ScrWriteCharsAttr(name.data(), static_cast<std::uint16_t>(length), row, col,
                          &SetupAttrs.slot[kSlotEmphasis], 0);
    }
    // The bar comes after the texts, whose writes carry their own attributes and would paint over
    // it.
    GridSlotPosition(grid, selection, &row, &col);
    if (selection < grid.fixedCount) {
        const GridFixedSlot& fixed = grid.fixed[selection];
        ScrFillAttr(&SetupAttrs.slot[fixed.barSlot], fixed.barWidth, row, col, 0);
    } else {
        ScrFillAttr(&SetupAttrs.slot[kSlotField], grid.nameWidth, row, col, 0);
    }
    VioSetCurPos(row, col, 0);
}

bool GridMove(const ListGrid& grid, KeyCode key, std::int16_t* selection, std::int16_t count) {
    // Signed, since Left and Up go backwards; perRow is promoted to int before the minus, so Up on
    // the wide grid gives -4.
    int step;
    if (key == kKeyLeft) step = -1;
    else if (key == kKeyRight) step = 1;
    else if (key == kKeyUp) step = -grid.layout->perRow;
    else if (key == kKeyDown) step = grid.layout->perRow;
    else return false;
    int slot = *selection + step;
    // Up from slot 2 of the wide grid gives -2 and ends on slot 0 instead of being refused.
    if (slot < 0) slot = 0;
    // A covered slot passes the selection on in the direction of the move.
    while (Covered(grid, static_cast<std::int16_t>(slot))) slot += step > 0 ? 1 : -1;
    *selection = static_cast<std::int16_t>(slot);
    // Comes last because the steps above check no upper end: Down from the last row lands on the
    // last name shown.
    GridLimit(grid, selection, count);
    return true;
}

// With one fixed slot, selection 3 is name 2. The selection must already be limited, as no count
// is checked here.
std::int16_t GridName(const ListGrid& grid, std::int16_t selection) {
    return selection < grid.fixedCount ? static_cast<std::int16_t>(-1)
                                       : static_cast<std::int16_t>(selection - grid.fixedCount);
}

// "MAIN.SET=MAIN.SET" with stop '.' gives "MAIN". When the after character is missing, the start
// moves to the end of the text and the name is empty.
std::string GridNameOf(const char* text, char after, char stop, std::uint16_t width) {
    const char* start = text;
    if (after) {
        const char* found = std::strchr(text, after);
        start = found ? found + 1 : text + std::strlen(text);
    }
    std::size_t length = 0;
    while (start[length] && start[length] != '=' && start[length] != stop && length < width) {
        ++length;
    }
    return std::string(start, length);
}

bool AskName(LineList help, std::uint16_t maximum, std::string* name) {
    static const KeyCode exitKeys[] = {kKeyEnter, kKeyEsc};
    DrawWindow(15, 32, 18, 72, SetupAttrs.slot[kSlotMainScreen], help, nullptr, 0, " Enter Esc ");
    for (;;) {
        CursorShow();
        // EditLine works on this shared buffer, so it is emptied each round and a refused name has
        // to be typed anew.
        EditBuffer[0] = '\0';
        ScrFillAttr(&SetupAttrs.slot[kSlotReverse], maximum, 17, 34, 0);
        EditLine(17, 34, maximum, exitKeys, 2, nullptr);
        // The editor leaves a text of blanks as one blank: that is no name either.
        if (LastKey == kKeyEsc || EditBuffer[0] == '\0' ||
            std::strspn(EditBuffer, " ") == std::strlen(EditBuffer)) {
            return false;
        }
        if (std::strchr(EditBuffer, '=')) {
            static const char kIllegal[] = "'=' is an illegal character.";
            ScrWriteChars(kIllegal, sizeof kIllegal - 1, 17, 43, 0);
            continue;
        }
        *name = EditBuffer;
        return true;
    }
}

// "KEY=A, ,C," becomes ID00=A, ID01= with one blank, and ID02=C; the separator at the end starts
// no fourth piece. Entries are added to whatever the list already holds.
void SplitToList(StringList& list, const char* text, char separator, std::uint16_t maximum,
                 std::uint16_t capacity) {
    const char* equals = std::strchr(text, '=');
    const char* p = equals ? equals + 1 : text;
    for (std::int16_t n = 0; *p && n < kMostPieces; ++n) {
        const char* end = std::strchr(p, separator);
        if (!end) end = p + std::strlen(p);
        // Leading blanks go, but a piece of blanks keeps its last one (an unassigned key).
        while (*p == ' ' && p + 1 < end) ++p;
        std::size_t length = static_cast<std::size_t>(end - p);
        if (length > maximum) length = maximum;
        // Piece 12 gets "ID12="; two digits keep the keys in piece order when compared as text.
        char entry[8] = {'I', 'D', static_cast<char>('0' + n / 10),
                         static_cast<char>('0' + n % 10), '='};
        std::string piece = std::string(entry, kKeyLength) + std::string(p, length);
        ListInsert(list, piece.c_str(), capacity);
        // The last piece ends at the terminating NUL, and stepping past it would read beyond the
        // text.
        if (*end == '\0') break;
        p = end + 1;
    }
}

// Keeps the text up to and including its first '=' and replaces the rest; without '=' the whole
// text is replaced.
std::int16_t JoinFromList(const StringList& list, std::string& text, char separator) {
    std::size_t equals = text.find('=');
    text.resize(equals == std::string::npos ? 0 : equals + 1);
    std::int16_t joined = 0;
    for (const StringListEntry* entry = list.first; entry; entry = entry->next) {
        std::size_t length = std::strlen(entry->text);
        const char* piece = length >= kKeyLength ? entry->text + kKeyLength : "";
        // Stops at the first piece that does not fit rather than skipping it, so the joined pieces
        // keep their positions.
        if (text.size() + std::strlen(piece) > kJoinLimit) break;
        text += piece;
        // An empty piece after a separator adds nothing and the later pieces move up one place. A
        // field that must keep its place therefore holds a blank.
        if (text.empty() || text.back() != separator) text += separator;
        ++joined;
    }
    return joined;
}

}  // namespace zk
