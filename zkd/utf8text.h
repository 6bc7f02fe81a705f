// The text viewer's decoded view: a file of UTF-8 text shown one character a cell (two for
// a wide East Asian character) instead of one byte a cell. A character that code page 437
// holds takes that cp437 cell; others carry their code point with '?' as the stand-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "zkd/viewers.h"

namespace zk {

// Bytes of a line that can fill its 255 cells in the decoded view.
constexpr std::uint16_t kMaxLineBytes = 4 * kMaxLineLength;
// Bytes at the file's start that decide whether it is shown decoded.
constexpr std::uint32_t kUtf8Probe = 64u << 10;

// Whether bytes are valid UTF-8 holding at least one character of more than one byte. cut:
// the bytes end where the file goes on, so a character cut at their end counts as valid.
bool LooksUtf8(const std::uint8_t* bytes, std::size_t count, bool cut);

// The cells a character takes: 0 for a combining mark, 2 for a wide character, else 1.
int CharCells(char32_t code);

// The cells of a line in the decoded view, tabs expanded, at most 255 cells: chr holds the
// cp437 character or the stand-in, code the code point (0, or kCellWideRest for the right
// half of a wide character). Invalid sequences show each byte as its cp437 cell; combining
// marks are dropped (their base is drawn). Returns the cells, stopping before byte `stop`.
std::uint16_t DecodeLine(const std::uint8_t* line, std::uint16_t length, std::uint8_t tabWidth,
                         std::uint8_t* chr, char32_t* code, std::uint16_t stop = 0xFFFF);

// A pattern typed as cp437 characters, as the file's UTF-8 bytes hold it.
std::string Cp437ToUtf8(const std::string& text);

}  // namespace zk
