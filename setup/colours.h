// The editor's window colours: the COLORS= line of Z.ENV and the page that edits it.
#pragma once

#include <array>
#include <cstdint>

#include "setup/page.h"
#include "toolkit/keys.h"

namespace zk {

// Seventeen windows: the function windows, then windows 1 to 16.
constexpr std::uint16_t kWindowColourCount = 17;
// The values the editor uses when Z.ENV has no COLORS= line.
constexpr std::array<std::uint8_t, kWindowColourCount> kBuiltInWindowColours = {
    0x6F, 0x1F, 0x3F, 0x5F, 0x7F, 0x1E, 0x3E, 0x5E, 0x7E,
    0x1A, 0x4A, 0x5A, 0x0A, 0x1B, 0x4B, 0x30, 0x71,
};

// Fills the table from the COLORS= line; an absent line or an empty field leaves the table's
// value as it is.
void ColoursFromLine(std::uint8_t* table);
// Makes the COLORS= line from the table: 17 fields of two upper-case hex digits and a comma.
void ColoursToLine(const std::uint8_t* table);
// Reads one key; an arrow steps the attribute's foreground (Up, Down) or background (Left,
// Right) and returns 0, skipping combinations whose two colours are equal. Any other key is
// returned.
KeyCode ColourStep(std::uint8_t* attribute);

// The " window colors " page of Display.
extern const Page PageWindowColours;

}  // namespace zk
