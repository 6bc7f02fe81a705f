// Numbers formatted into fixed-width fields.
#pragma once

#include <cstdint>

namespace zk {

// Exactly width characters, no NUL: the digits right-aligned, the fill before them. A value
// with more digits than width keeps only its last width digits.
void FormatDecimal(std::uint32_t value, std::uint16_t width, char* buffer, char fill);
void FormatHex(std::uint64_t value, std::uint16_t width, char* buffer, char fill);
// Zkd's version: always fills with the digit zero.
void FormatHex(std::uint64_t value, std::uint16_t width, char* buffer);

}  // namespace zk
