// The screen copy and its write family, scrolling, the colour test and setup's cursor.
#include "toolkit/screen.h"

#include <algorithm>
#include <cstring>

#include "platform/console.h"
#include "platform/process.h"

namespace zk {

namespace {

// Holds the state the functions below work on. Until ScrOpen fills it the length is 0, so ClipRun
// turns every write away and UsableRows leaves Scroll nothing to move.
ScreenState screen;
// setup's cursor shape, read once at start-up.
CursorType savedCursor;

// Byte offset of (row, col) in the copy, computed wide so that no position wraps around.
std::uint32_t CellOffset(std::uint16_t row, std::uint16_t col) {
    // With 80 columns, row 2, column 5 gives (160 + 5) * 2 = 330. The column is not checked
    // against the row width.
    return (static_cast<std::uint32_t>(row) * screen.mode.columns + col) * 2;
}

// There is one range, not a list: changes at bytes 0 to 10 and 300 to 310 leave low 0 and high
// 310, and ScrShow then sends the cells between them too.
void AddChanged(std::uint32_t first, std::uint32_t end) {
    screen.low = static_cast<std::uint16_t>(std::min<std::uint32_t>(screen.low, first));
    screen.high = static_cast<std::uint16_t>(std::max<std::uint32_t>(screen.high, end));
}

// These extremes let the next AddChanged replace both ends through its min and max. It reads the
// length, so screen.length must be set before the call.
void EmptyChanged() {
    screen.low = screen.length;
    screen.high = 0;
}

// The write family's common steps: the offset of the first cell and the count cut to the
// room left in the copy (cells, or bytes when unit is 1). Returns false when nothing is written.
bool ClipRun(std::uint16_t row, std::uint16_t col, std::uint16_t& count, std::uint32_t unit,
             std::uint32_t& offset) {
    // On an 80 by 25 screen (4000 bytes) a run of 5 cells at row 24, column 78 starts at 3996; 4
    // bytes are left, so count becomes 2. Only the end of the copy cuts a run: one that passes the
    // right edge goes on in the next row.
    offset = CellOffset(row, col);
    if (offset >= screen.length) return false;
    std::uint32_t room = (screen.length - offset) / unit;
    if (count > room) count = static_cast<std::uint16_t>(room);
    return count != 0;
}

// Writes count cells from the offset; each cell gets character and attribute from the
// callback (which leaves untouched what it does not set).
// Clears the code points of the cells that hold copy bytes [first, end).
void ClearCodes(std::uint32_t first, std::uint32_t end) {
    // Rounds outward, so a cell touched by just one of its bytes loses its code point as well:
    // bytes [3, 6) clear cells 1 and 2.
    end = std::min<std::uint32_t>((end + 1) / 2, static_cast<std::uint32_t>(screen.codes.size()));
    for (std::uint32_t i = first / 2; i < end; ++i) screen.codes[i] = 0;
}

// A new character makes the cell's old code point stale, so the codes are cleared unless keepCodes
// says that the callback leaves characters alone. A run that is clipped away entirely still
// returns 0.
template <typename PerCell>
Result WriteRun(std::uint16_t count, std::uint16_t row, std::uint16_t col, PerCell perCell,
                bool keepCodes = false) {
    std::uint32_t offset;
    if (!ClipRun(row, col, count, 2, offset)) return 0;
    std::uint8_t* cell = screen.copy + offset;
    for (std::uint16_t i = 0; i < count; ++i, cell += 2) perCell(i, cell);
    if (!keepCodes) ClearCodes(offset, offset + 2u * count);
    AddChanged(offset, offset + 2u * count);
    return 0;
}

// The rows the copy really holds (the mode's rows, cut to the copy length).
std::uint16_t UsableRows() {
    if (screen.mode.columns == 0) return 0;
    std::uint32_t rows = screen.length / (2u * screen.mode.columns);
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(rows, screen.mode.rows));
}

// Moves the rectangle's rows by the given number of lines and fills the rows set free with cell.
// Scrolling rows 2 to 5 up by 1 moves rows 3, 4 and 5 to 2, 3 and 4, then fills row 5. A reversed
// rectangle returns 1; one that starts outside the copy is ignored with 0.
Result Scroll(bool up, std::uint16_t top, std::uint16_t left, std::uint16_t bottom,
              std::uint16_t right, std::uint16_t lines, const std::uint8_t* cell) {
    if (lines == 0) return 0;
    if (top > bottom || left > right) return 1;
    std::uint16_t rows = UsableRows();
    std::uint16_t columns = screen.mode.columns;
    if (rows == 0 || top > rows - 1 || left > columns - 1) return 0;
    bottom = std::min<std::uint16_t>(bottom, static_cast<std::uint16_t>(rows - 1));
    right = std::min<std::uint16_t>(right, static_cast<std::uint16_t>(columns - 1));
    std::uint16_t height = static_cast<std::uint16_t>(bottom - top + 1);
    std::uint16_t width = static_cast<std::uint16_t>(right - left + 1);
    // With n cut to the height, a larger scroll moves no row and fills the whole rectangle, and
    // the fill loops stay inside it.
    std::uint16_t n = std::min(lines, height);
    // The end given is the offset of the last cell itself, which is enough because ScrShow also
    // sends the cell at high.
    AddChanged(CellOffset(top, left), CellOffset(bottom, right));

    std::size_t rowBytes = 2u * width;
    auto at = [&](std::uint16_t row) { return screen.copy + CellOffset(row, left); };
    // Code points are indexed by cell, hence half the byte offset. They move along with the cells,
    // or a character would show under another cell's code.
    auto codes = [&](std::uint16_t row) { return screen.codes.data() + CellOffset(row, left) / 2; };
    auto fill = [&](std::uint16_t row) {
        std::fill(codes(row), codes(row) + width, 0);
        std::uint8_t* p = at(row);
        for (std::uint16_t i = 0; i < width; ++i, p += 2) {
            p[0] = cell[0];
            p[1] = cell[1];
        }
    };
    if (up) {
        // Goes from the top down, so that each source row is read before it is overwritten;
        // scrolling down needs the opposite order.
        for (std::uint16_t r = top; r + n <= bottom; ++r) {
            std::memmove(at(r), at(static_cast<std::uint16_t>(r + n)), rowBytes);
            std::copy_n(codes(static_cast<std::uint16_t>(r + n)), width, codes(r));
        }
        for (std::uint16_t r = static_cast<std::uint16_t>(bottom - n + 1); r <= bottom; ++r) {
            fill(r);
        }
    } else {
        // n is at least 1 here, so r stops at or above 1 and the unsigned counter cannot wrap
        // below row 0.
        for (std::uint16_t r = bottom; r >= top + n; --r) {
            std::memmove(at(r), at(static_cast<std::uint16_t>(r - n)), rowBytes);
            std::copy_n(codes(static_cast<std::uint16_t>(r - n)), width, codes(r));
        }
        for (std::uint16_t r = top; r < top + n; ++r) fill(r);
    }
    return 0;
}

// Resets the whole state, mode and codes included, and not just the pointer.
void FreeCopy() {
    if (screen.copy != nullptr) DosFreeSeg(screen.copy);
    screen = ScreenState{};
}

}  // namespace

namespace {

// One row per SetupSlot, in its order.
struct SlotValues {
    std::uint8_t colour;
    std::uint8_t mono;
};
constexpr SlotValues kSetupSlotValues[] = {
    {0x1F, 0x07}, {0x30, 0x70}, {0x30, 0x70}, {0x1B, 0x07}, {0x1E, 0x07},
    {0x6F, 0x07}, {0x76, 0x70}, {0x6E, 0x0F}, {0x7E, 0x70}, {0x6B, 0x0F},
    {0x7B, 0x70}, {0x70, 0x70}, {0x6F, 0x07}, {0x6E, 0x0F}, {0x7E, 0x70},
};
// Checks the number of rows only; their order must be kept in step with SetupSlot by hand.
static_assert(sizeof kSetupSlotValues / sizeof kSetupSlotValues[0] == kSetupSlotCount,
              "one row per slot");

// Being constexpr, it lets SetupAttrs below get its colour values at compile time.
constexpr SetupAttributes SetupAttrsFor(bool colour) {
    SetupAttributes attrs{};
    attrs.blank = ' ';
    for (int slot = 0; slot < kSetupSlotCount; ++slot) {
        attrs.slot[slot] = colour ? kSetupSlotValues[slot].colour : kSetupSlotValues[slot].mono;
    }
    return attrs;
}

}  // namespace

// The program image starts in colour; setup's start-up switches to monochrome where needed.
SetupAttributes SetupAttrs = SetupAttrsFor(true);

void SetupAttrsInit(bool colour) { SetupAttrs = SetupAttrsFor(colour); }

// The copy pointer in the returned state holds only until the next successful ScrOpen or ScrReset,
// since both free the block.
ScreenState& Screen() { return screen; }

Result ScrOpen(std::uint8_t** copy, std::uint16_t* length, std::uint16_t) {
    std::uint8_t* buffer = nullptr;
    std::uint16_t bufferLength = 0;
    if (Result r = VioGetBuf(&buffer, &bufferLength, 0)) return r;
    std::uint8_t machineMode = kModeProtected;
    DosGetMachineMode(&machineMode);

    // The copy is always private: nothing reaches the screen before ScrShow. A second open
    // replaces the first copy.
    void* block = nullptr;
    // The new block is obtained before the old copy is freed, so a failure here leaves the earlier
    // copy usable.
    if (Result r = DosAllocSeg(bufferLength, &block, 0)) return r;
    FreeCopy();
    screen.machineMode = machineMode;
    screen.copy = static_cast<std::uint8_t*>(block);
    std::memset(screen.copy, 0, bufferLength);
    std::uint16_t readLength = bufferLength;
    VioReadCellStr(screen.copy, &readLength, 0, 0, 0);
    screen.length = std::min(readLength, bufferLength);
    screen.codes.assign(screen.length / 2u, 0);
    screen.open = true;

    *copy = screen.copy;
    *length = screen.length;
    // Must follow the setting of screen.length, which marks the empty range.
    EmptyChanged();

    // The mode is read last: if that fails, its error is returned although the copy is open and
    // the caller's pointer and length are already set.
    screen.mode = VideoMode{};
    screen.mode.length = 12;
    return VioGetMode(&screen.mode, 0);
}

Result ScrShow() {
    // Widens the range to whole cells: low 3 and high 7 give first 2 and last 8, so bytes 2 to 9
    // are sent. An empty range has first above last, or end equal to first when the length is 0,
    // and sends nothing.
    std::uint32_t first = screen.low & ~1u;
    std::uint32_t last = (static_cast<std::uint32_t>(screen.high) + 1) & ~1u;
    if (last >= first && screen.mode.columns != 0) {
        std::uint32_t end = std::min<std::uint32_t>(last + 2, screen.length);
        if (end > first) {
            std::uint32_t rowBytes = 2u * screen.mode.columns;
            const auto length = static_cast<std::uint16_t>(end - first);
            // With 160 bytes a row, first = 330 is row 2, column 5.
            const auto row = static_cast<std::uint16_t>(first / rowBytes);
            const auto col = static_cast<std::uint16_t>((first % rowBytes) / 2);
            const char32_t* codes = screen.codes.data() + first / 2;
            // One code point in the range is enough to send all of it with codes; the 0 entries
            // stand for plain cells.
            if (std::any_of(codes, codes + length / 2, [](char32_t code) { return code != 0; })) {
                VioWrtCellCodes(screen.copy + first, codes, length, row, col, 0);
            } else {
                VioWrtCellStr(screen.copy + first, length, row, col, 0);
            }
        }
    }
    EmptyChanged();
    return 0;
}

// Takes byte offsets, not cells, and leaves the code points as they are.
Result ScrMarkChanged(std::uint16_t first, std::uint16_t end, std::uint16_t) {
    AddChanged(first, end);
    return 0;
}

Result ScrWriteCharsAttr(const char* text, std::uint16_t count, std::uint16_t row,
                         std::uint16_t col, const std::uint8_t* attr, std::uint16_t) {
    std::uint8_t a = *attr;
    return WriteRun(count, row, col, [&](std::uint16_t i, std::uint8_t* cell) {
        cell[0] = static_cast<std::uint8_t>(text[i]);
        cell[1] = a;
    });
}

// Here count is in bytes, so 3 bytes at a cell's start replace that cell and only the character of
// the next one.
Result ScrWriteCells(const std::uint8_t* cells, std::uint16_t count, std::uint16_t row,
                     std::uint16_t col, std::uint16_t) {
    std::uint32_t offset;
    if (!ClipRun(row, col, count, 1, offset)) return 0;
    std::memmove(screen.copy + offset, cells, count);
    ClearCodes(offset, offset + count);
    AddChanged(offset, offset + count);
    return 0;
}

// Sets the character bytes only, so the text takes on the attributes already in the copy.
Result ScrWriteChars(const char* text, std::uint16_t count, std::uint16_t row, std::uint16_t col,
                     std::uint16_t) {
    return WriteRun(count, row, col, [&](std::uint16_t i, std::uint8_t* cell) {
        cell[0] = static_cast<std::uint8_t>(text[i]);
    });
}

Result ScrWriteCharCodes(const char* text, const char32_t* codes, std::uint16_t count,
                         std::uint16_t row, std::uint16_t col, std::uint16_t) {
    std::uint32_t offset;
    // Clipped here as well as in WriteRun, because the code copy below needs the cut count and the
    // offset.
    if (!ClipRun(row, col, count, 2, offset)) return 0;
    WriteRun(count, row, col, [&](std::uint16_t i, std::uint8_t* cell) {
        cell[0] = static_cast<std::uint8_t>(text[i]);
    });
    // Has to come after WriteRun, which clears the codes of these cells.
    std::copy_n(codes, count, screen.codes.data() + offset / 2);
    return 0;
}

Result ScrFillCells(const std::uint8_t* cell, std::uint16_t count, std::uint16_t row,
                    std::uint16_t col, std::uint16_t) {
    // Both bytes are read before the run starts, so the fill stays uniform even when cell points
    // into the copy.
    std::uint8_t chr = cell[0];
    std::uint8_t attr = cell[1];
    return WriteRun(count, row, col, [&](std::uint16_t, std::uint8_t* target) {
        target[0] = chr;
        target[1] = attr;
    });
}

Result ScrFillAttr(const std::uint8_t* attr, std::uint16_t count, std::uint16_t row,
                   std::uint16_t col, std::uint16_t) {
    std::uint8_t a = *attr;
    // Only the colour changes, so the code points are kept.
    return WriteRun(count, row, col, [&](std::uint16_t, std::uint8_t* cell) { cell[1] = a; },
                    true);
}

Result ScrFillChar(const char* chr, std::uint16_t count, std::uint16_t row, std::uint16_t col,
                   std::uint16_t) {
    std::uint8_t c = static_cast<std::uint8_t>(*chr);
    return WriteRun(count, row, col, [&](std::uint16_t, std::uint8_t* cell) { cell[0] = c; });
}

Result ScrScrollUp(std::uint16_t top, std::uint16_t left, std::uint16_t bottom,
                   std::uint16_t right, std::uint16_t lines, const std::uint8_t* cell,
                   std::uint16_t) {
    return Scroll(true, top, left, bottom, right, lines, cell);
}

Result ScrScrollDown(std::uint16_t top, std::uint16_t left, std::uint16_t bottom,
                     std::uint16_t right, std::uint16_t lines, const std::uint8_t* cell,
                     std::uint16_t) {
    return Scroll(false, top, left, bottom, right, lines, cell);
}

// Queries the mode itself and so does not depend on ScrOpen. Type 0x01 with colourBits 4 gives 1;
// type 0x05 gives 0 because bit 2 is set.
Result ScrIsColour() {
    VideoMode mode;
    mode.length = 12;
    if (Result r = VioGetMode(&mode, 0)) return r;
    bool colour = (mode.type & 0x01) != 0 && (mode.type & 0x04) == 0 &&
                  (mode.colourBits & 0x02) == 0;
    return colour ? 1 : 0;
}

// Has to run before CursorHide and CursorShow, which send this saved shape back with only attr
// changed.
Result CursorInit() { return VioGetCurType(&savedCursor, 0); }

Result CursorHide() {
    savedCursor.attr = 0xFFFF;
    return VioSetCurType(&savedCursor, 0);
}

Result CursorShow() {
    savedCursor.attr = 0;
    return VioSetCurType(&savedCursor, 0);
}

void ScrReset() {
    FreeCopy();
    savedCursor = CursorType{};
}

}  // namespace zk
