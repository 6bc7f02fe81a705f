// The cp437 table and its derived forms: UTF-8, the ASCII fallback, the reverse lookup.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zk {
namespace {

// A small independent UTF-8 decoder, so the encoder is checked against the definition.
char32_t DecodeUtf8(const char* bytes, std::size_t length) {
    // The cast matters where char is signed: a lead byte such as 0xC2 would otherwise be negative
    // and pass the test for being below 0x80.
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (length == 1 && b(0) < 0x80) return b(0);
    // The two-byte form carries 5 + 6 bits: C2 A2 gives (0x02 << 6) | 0x22 = 0xA2.
    if (length == 2 && (b(0) & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80)
        return (char32_t(b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    // The three-byte form carries 4 + 6 + 6 bits: E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
    if (length == 3 && (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80)
        return (char32_t(b(0) & 0x0F) << 12) | (char32_t(b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    // Malformed input and four-byte forms end here. The value lies beyond the last code point,
    // 0x10FFFF, so it cannot pass for a decoded character.
    return 0xFFFFFFFF;
}

TEST(Cp437, EveryByteShowsADistinctCharacter) {
    std::set<char32_t> seen;
    for (int chr = 1; chr < 256; ++chr) {
        // insert reports false for a character that is already in the set, so the message names
        // the later byte of a duplicate pair.
        EXPECT_TRUE(seen.insert(kCp437Unicode[chr]).second) << "byte " << chr;
        // Nothing on screen may be a control character for the terminal.
        EXPECT_GE(kCp437Unicode[chr], 0x20u) << "byte " << chr;
        EXPECT_NE(kCp437Unicode[chr], 0x7Fu) << "byte " << chr;
        // 0x80 to 0x9F are the C1 controls. 0xA0, the no-break space expected for byte 0xFF, is
        // just outside.
        EXPECT_FALSE(kCp437Unicode[chr] >= 0x80 && kCp437Unicode[chr] < 0xA0) << "byte " << chr;
    }
    EXPECT_EQ(kCp437Unicode[0], U' ');
}

TEST(Cp437, Utf8OfAll256BytesDecodesToTheTable) {
    for (int chr = 0; chr < 256; ++chr) {
        const Utf8Char& utf8 = Cp437Utf8(static_cast<std::uint8_t>(chr));
        // These two stop the test at once, so DecodeUtf8 is not run with a length outside 1 to 3.
        ASSERT_GE(utf8.length, 1);
        ASSERT_LE(utf8.length, 3);
        EXPECT_EQ(DecodeUtf8(utf8.bytes, utf8.length), kCp437Unicode[chr]) << "byte " << chr;
    }
}

TEST(Cp437, KnownGlyphs) {
    struct Case {
        std::uint8_t chr;
        const char* utf8;
    };
    const Case cases[] = {
        {0x00, " "},          {0x01, "\u263A"}, {0x18, "\u2191"}, {0x1B, "\u2190"},
        {0x41, "A"},          {0x7F, "\u2302"}, {0x82, "\u00E9"}, {0xB3, "\u2502"},
        {0xC9, "\u2554"},     {0xCD, "\u2550"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"},
        {0xFE, "\u25A0"},     {0xFF, "\u00A0"},
    };
    for (const Case& c : cases) {
        const Utf8Char& utf8 = Cp437Utf8(c.chr);
        EXPECT_EQ(std::string(utf8.bytes, utf8.length), c.utf8) << "byte " << int(c.chr);
    }
}

TEST(Cp437, Utf8EncodeCoversAllLengthsAndRejectsSurrogates) {
    struct Case {
        char32_t code;
        const char* utf8;
    };
    // One code for each length from one to four bytes, then a surrogate and the first value past
    // 0x10FFFF. Both of those must become EF BF BD, the encoding of U+FFFD.
    const Case cases[] = {
        {0x24, "$"},
        {0xA2, "\xC2\xA2"},
        {0x20AC, "\xE2\x82\xAC"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0xD800, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        char out[4];
        std::size_t n = Utf8Encode(c.code, out);
        EXPECT_EQ(std::string(out, n), c.utf8) << std::hex << c.code;
    }
}

TEST(Cp437, ReverseLookupInvertsTheTable) {
    // Byte 0 is left out because it shows a space, as byte 0x20 does, and a reverse lookup can
    // name just one of them.
    for (int chr = 1; chr < 256; ++chr) {
        EXPECT_EQ(Cp437FromUnicode(kCp437Unicode[chr]), chr) << "byte " << chr;
    }
    EXPECT_EQ(Cp437FromUnicode(U'a'), 'a');
    // The table shows byte 0x1B as the arrow U+2190, so the control code has to be accepted
    // besides the table's own characters.
    EXPECT_EQ(Cp437FromUnicode(0x1B), 0x1B);     // ASCII controls stay themselves
    EXPECT_EQ(Cp437FromUnicode(0x20AC), -1);     // euro sign: not in code page 437
    EXPECT_EQ(Cp437FromUnicode(0x00C0), -1);     // A with grave: not in code page 437
    EXPECT_EQ(Cp437FromUnicode(0x10FFFF), -1);
}

TEST(Cp437, AsciiFallback) {
    struct Case {
        std::uint8_t chr;
        char ascii;
    };
    const Case cases[] = {
        {'A', 'A'},  {'~', '~'},  {0x00, ' '}, {0xFF, ' '}, {0xB3, '|'}, {0xBA, '|'},
        {0xC4, '-'}, {0xCD, '-'}, {0xDA, '+'}, {0xC9, '+'}, {0xC5, '+'}, {0xBF, '+'},
        {0xB4, '+'}, {0xCE, '+'}, {0xB0, '#'}, {0xB2, '#'}, {0xDB, '#'}, {0xDF, '#'},
        {0xFE, '#'}, {0x18, '^'}, {0x19, 'v'}, {0x1A, '>'}, {0x1B, '<'}, {0x82, '?'},
        {0x01, '?'}, {0x7F, '?'}, {0xE1, '?'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp437Ascii(c.chr), c.ascii) << "byte " << int(c.chr);
    }
    // The sweep covers the bytes that the cases above leave out: each fallback must be printable
    // ASCII.
    for (int chr = 0; chr < 256; ++chr) {
        char ascii = Cp437Ascii(static_cast<std::uint8_t>(chr));
        EXPECT_TRUE(ascii >= 0x20 && ascii <= 0x7E) << "byte " << chr;
    }
}

}  // namespace
}  // namespace zk
