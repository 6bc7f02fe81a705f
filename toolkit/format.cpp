// Numbers formatted into fixed-width fields.
#include "toolkit/format.h"

namespace zk {

// Both formatters write digits from the field's right end backwards, then fill what is left; a
// value of 0 still gives one digit.
void FormatDecimal(std::uint32_t value, std::uint16_t width, char* buffer, char fill) {
    std::uint16_t i = width;
    do {
        // No room is left: 1234 in width 3 has become "234", and width 0 writes nothing.
        if (i == 0) return;
        buffer[--i] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (i > 0) buffer[--i] = fill;
}

void FormatHex(std::uint64_t value, std::uint16_t width, char* buffer, char fill) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::uint16_t i = width;
    do {
        if (i == 0) return;
        buffer[--i] = kDigits[value & 0x0F];
        value >>= 4;
    } while (value != 0);
    while (i > 0) buffer[--i] = fill;
}

void FormatHex(std::uint64_t value, std::uint16_t width, char* buffer) {
    FormatHex(value, width, buffer, '0');
}

}  // namespace zk
