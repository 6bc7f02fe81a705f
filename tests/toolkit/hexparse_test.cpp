// Hexadecimal texts read as numbers.
#include <gtest/gtest.h>

#include "toolkit/hexparse.h"

namespace zk {
namespace {

// A single character that is not a hex digit makes the whole result 0, so callers cannot tell bad
// or empty text from a real "0". Only the low 16 bits survive: 12345 becomes 0x2345, and 10000
// becomes 0.
TEST(ParseHex, DigitsOfBothCasesAndNothingElse) {
    struct Case {
        const char* text;
        std::uint16_t value;
    } cases[] = {
        {"1f", 31},       {"1F", 31},   {"0", 0},      {"", 0},           {"ffff", 0xFFFF},
        {"10000", 0},     {"12345", 0x2345},  // 16-bit: overflow wraps
        {"1g", 0},        {"x1", 0},    {" 1", 0},     {"1 ", 0},         {"0x10", 0},
        {"aBcD", 0xABCD}, {"-1", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseHex(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace zk
