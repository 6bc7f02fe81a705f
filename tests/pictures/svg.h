// A screen of character-attribute cells as an SVG picture: each cell's background and its
// character in the PC's sixteen colours, the box-drawing and block characters drawn as lines
// and rectangles so that frames join across cells whatever the font.
#pragma once

#include <cstdint>
#include <string>

namespace zk::pictures {

// cells: rows x columns pairs of a code page 437 character and an attribute byte (low nibble
// foreground, high nibble background, 8 to 15 bright).
std::string ScreenSvg(const std::uint8_t* cells, int rows, int columns);

}  // namespace zk::pictures
