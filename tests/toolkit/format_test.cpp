// Numbers formatted into fixed-width fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "toolkit/format.h"

namespace zk {
namespace {

// Shared by the decimal and hexadecimal tables. The length of expected must equal width, since
// exactly that many characters are compared.
struct FormatCase {
    std::uint32_t value;
    std::uint16_t width;
    char fill;
    const char* expected;
};

// A number too long for its field loses its leading digits without any error: 123456 in 3 places
// gives 456, and 1000 gives 000. Zero still shows one digit, with the fill in front of it.
TEST(FormatDecimal, RightAlignsCutsAndFills) {
    const FormatCase cases[] = {
        {42, 5, ' ', "   42"}, {123456, 3, ' ', "456"}, {0, 4, ' ', "   0"}, {0, 1, ' ', "0"},
        {7, 3, '0', "007"},   {4294967295u, 10, ' ', "4294967295"},
        {4294967295u, 12, '*', "**4294967295"}, {1000, 4, ' ', "1000"}, {1000, 3, ' ', "000"},
    };
    for (const FormatCase& c : cases) {
        char buffer[16];
        // The '#' background reveals any write past the field. The widest case is 12, so
        // buffer[c.width] stays inside the 16 bytes.
        std::memset(buffer, '#', sizeof buffer);
        FormatDecimal(c.value, c.width, buffer, c.fill);
        EXPECT_EQ(std::string(buffer, c.width), c.expected) << c.value;
        EXPECT_EQ(buffer[c.width], '#');  // exactly width characters, no NUL
    }
}

TEST(FormatHex, UpperCaseDigitsWithFill) {
    const FormatCase cases[] = {
        {0x1F, 2, '0', "1F"}, {0x1F, 4, '0', "001F"}, {0xABCDEF, 4, ' ', "CDEF"},
        {0, 2, ' ', " 0"},    {0xDEADBEEF, 8, '0', "DEADBEEF"}, {0xA, 3, '.', "..A"},
    };
    for (const FormatCase& c : cases) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        FormatHex(c.value, c.width, buffer, c.fill);
        EXPECT_EQ(std::string(buffer, c.width), c.expected) << c.value;
        EXPECT_EQ(buffer[c.width], '#');
    }
    char zkd[8];
    std::memset(zkd, '#', sizeof zkd);
    // With no fill argument the field is padded with zeros.
    FormatHex(0x1F, 4, zkd);  // Zkd's version: always zeros
    EXPECT_EQ(std::string(zkd, 5), "001F#");
    std::memset(zkd, '#', sizeof zkd);
    FormatHex(0x1F, 0, zkd, ' ');
    EXPECT_EQ(zkd[0], '#');  // width 0 writes nothing
}

}  // namespace
}  // namespace zk
