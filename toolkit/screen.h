// The screen copy: every write lands in an in-memory copy of the screen, and ScrShow puts the
// changed range on the screen with one transfer. Argument lists follow the video services
// they stand in for, trailing handle included (always 0, ignored).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace zk {

using Cell = std::uint16_t;  // character in the low byte, attribute in the high byte (memory order)

// The screen layer's program-wide state.
struct ScreenState {
    std::uint8_t* copy = nullptr;      // the private screen copy
    std::uint16_t length = 0;          // copy length in bytes
    // A code point for every cell of the copy (see Console::WriteCellCodes); 0 for a cell
    // that shows its code page 437 character, which every write but ScrWriteCharCodes
    // leaves, so the copy's cells alone are what the screen shows.
    std::vector<char32_t> codes;
    std::uint16_t low = 0;             // changed range: low = length, high = 0 when empty
    std::uint16_t high = 0;
    VideoMode mode{};                  // columns and rows used by every write
    std::uint8_t machineMode = 0;
    bool open = false;
};
ScreenState& Screen();

// setup's attribute slots, in the order of the table in screen.cpp (colour / monochrome).
enum SetupSlot : std::uint8_t {
    kSlotMainScreen,     // full-screen frame, message windows on the blue screen: 0x1F / 0x07
    kSlotMenuBox,        // main menu box: 0x30 / 0x70
    kSlotMenuEntry,      // main menu entry, not selected: 0x30 / 0x70
    kSlotMenuBar,        // main menu light bar: 0x1B / 0x07
    kSlotTitle,          // program title in the top border: 0x1E / 0x07
    kSlotPage,           // setting pages and dialog windows (window fill): 0x6F / 0x07
    kSlotMapEditor,      // keyboard map editor: 0x76 / 0x70
    kSlotEmphasis,       // values and selected items of inactive lists on pages: 0x6E / 0x0F
    kSlotField,          // input field of DrawWindow; selected items of active lists: 0x7E / 0x70
    kSlotListRow,        // list rows, inactive state: 0x6B / 0x0F
    kSlotListBar,        // list light bar: 0x7B / 0x70
    kSlotReverse,        // reverse field (path entry, keyboard map editor): 0x70 in both
    kSlotChoiceDone,     // two-way choice after it is left: 0x6F / 0x07 (ChoiceOnScreen)
    kSlotChoiceLabels,   // two-way choice labels while it runs: 0x6E / 0x0F (ChoiceOnScreen)
    kSlotChoiceBar,      // two-way choice light bar: 0x7E / 0x70
    kSetupSlotCount
};

// SetupAttrs: the blank character setup erases with, then the attribute slots.
struct SetupAttributes {
    std::uint8_t blank = ' ';
    std::uint8_t slot[kSetupSlotCount];
};
extern SetupAttributes SetupAttrs;
// Puts the colour defaults (or the monochrome values) into SetupAttrs.
void SetupAttrsInit(bool colour);

Result ScrOpen(std::uint8_t** copy, std::uint16_t* length, std::uint16_t handle);
Result ScrShow();
Result ScrMarkChanged(std::uint16_t first, std::uint16_t end, std::uint16_t handle);
Result ScrWriteCharsAttr(const char* text, std::uint16_t count, std::uint16_t row,
                         std::uint16_t col, const std::uint8_t* attr, std::uint16_t handle);
Result ScrWriteCells(const std::uint8_t* cells, std::uint16_t count, std::uint16_t row,
                     std::uint16_t col, std::uint16_t handle);
Result ScrWriteChars(const char* text, std::uint16_t count, std::uint16_t row, std::uint16_t col,
                     std::uint16_t handle);
// ScrWriteChars with a code point for each cell: text holds the stand-ins that a console
// without code points shows.
Result ScrWriteCharCodes(const char* text, const char32_t* codes, std::uint16_t count,
                         std::uint16_t row, std::uint16_t col, std::uint16_t handle);
Result ScrFillCells(const std::uint8_t* cell, std::uint16_t count, std::uint16_t row,
                    std::uint16_t col, std::uint16_t handle);
Result ScrFillAttr(const std::uint8_t* attr, std::uint16_t count, std::uint16_t row,
                   std::uint16_t col, std::uint16_t handle);
Result ScrFillChar(const char* chr, std::uint16_t count, std::uint16_t row, std::uint16_t col,
                   std::uint16_t handle);
// cell points at two bytes: character, attribute.
Result ScrScrollUp(std::uint16_t top, std::uint16_t left, std::uint16_t bottom,
                   std::uint16_t right, std::uint16_t lines, const std::uint8_t* cell,
                   std::uint16_t handle);
Result ScrScrollDown(std::uint16_t top, std::uint16_t left, std::uint16_t bottom,
                     std::uint16_t right, std::uint16_t lines, const std::uint8_t* cell,
                     std::uint16_t handle);
Result ScrIsColour();
// setup's cursor: the shape is read once (CursorInit, at setup's start-up) and kept.
Result CursorInit();
Result CursorHide();
Result CursorShow();

// Forgets the screen layer's state and frees the copy (for tests and program ends).
void ScrReset();

}  // namespace zk
