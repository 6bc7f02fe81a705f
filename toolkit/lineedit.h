// The single-line field editor: always overtypes, ends on a key of the caller's exit list.
#pragma once

#include <cstdint>

#include "toolkit/keys.h"

namespace zk {

// setup's program-wide edit buffer, also a scratch text buffer between edits.
constexpr std::uint16_t kEditBufferSize = 512;
extern char EditBuffer[kEditBufferSize];
// install's own edit buffer.
constexpr std::uint16_t kInstallEditBufferSize = 128;
extern char InstallEditBuffer[kInstallEditBufferSize];
// install remembers the last cursor position here (nothing reads it back).
extern std::int16_t InstallEditCursor;

// Returns the text's length as edited (trailing blanks included); the buffer is trimmed.
std::uint16_t EditLine(std::uint16_t row, std::uint16_t col, std::uint16_t width,
                       const KeyCode* exitKeys, std::uint16_t exitCount, std::int16_t* cursor);
std::uint16_t InstallEditLine(std::uint16_t row, std::uint16_t col, std::uint16_t width);
const KeyCode* FindKey(const KeyCode* keys, KeyCode key, std::uint16_t count);

// Empties both edit buffers and forgets install's cursor (part of ToolkitReset).
void LineEditReset();

}  // namespace zk
