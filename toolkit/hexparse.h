// Hexadecimal texts read as numbers.
#pragma once

#include <cstdint>

namespace zk {

// The value of a text of hexadecimal digits (either case); 0 for a text with any other
// character.
std::uint16_t ParseHex(const char* text);

}  // namespace zk
