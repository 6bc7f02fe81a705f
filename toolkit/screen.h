// The screen copy: every write lands in an in-memory copy of the screen, and ScrShow puts the
// changed range on the screen with one transfer. Argument lists follow the video services
// they stand in for, trailing handle included (always 0, ignored).
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace zk {

using Cell = std::uint16_t;  // character in the low byte, attribute in the high byte (memory order)

// The screen layer's program-wide state.
struct ScreenState {
    std::uint8_t* copy = nullptr;      // the private screen copy
    std::uint16_t length = 0;          // copy length in bytes
    std::uint16_t low = 0;             // changed range: low = length, high = 0 when empty
    std::uint16_t high = 0;
    VideoMode mode{};                  // columns and rows used by every write
    std::uint8_t machineMode = 0;
    bool open = false;
};
ScreenState& Screen();

// SetupAttrs: the blank character setup erases with, then 15 attribute slots.
struct SetupAttributes {
    std::uint8_t blank = ' ';
    std::uint8_t slot[15];
};
extern SetupAttributes SetupAttrs;
// The colour defaults and the monochrome values of the 15 slots.
extern const std::uint8_t kSetupAttrsColour[15];
extern const std::uint8_t kSetupAttrsMono[15];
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
