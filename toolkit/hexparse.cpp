// Hexadecimal texts read as numbers.
#include "toolkit/hexparse.h"

namespace zk {

// Folds digits into 16 bits from left to right and gives 0 at the first other character or for
// empty text.
std::uint16_t ParseHex(const char* text) {
    std::uint16_t value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9') digit = *p - '0';
        else if (*p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
        else return 0;
        // The cast keeps the last four digits: "12345" gives 0x2345.
        value = static_cast<std::uint16_t>(value * 16 + digit);
    }
    return value;
}

}  // namespace zk
