// Derived forms of the cp437 table: UTF-8 bytes per character, the ASCII fallback and the
// reverse lookup, all computed from kCp437Unicode at compile time.
#include "platform/cp437.h"

#include <array>

namespace zk {

namespace {

// Writes one to four bytes and returns how many. No terminating zero is added, so callers must
// keep the length.
constexpr std::size_t EncodeInto(char32_t code, char* out) {
    // Surrogates and values past the end of Unicode have no UTF-8 form. They become U+FFFD, which
    // takes the three-byte path below.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    // Two bytes hold 11 bits. U+00E9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
    if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    // Three bytes hold 16 bits, six in each trailing byte. U+2502 gives E2 94 82.
    if (code < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (code >> 12));
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (code >> 18));
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
}

constexpr std::array<Utf8Char, 256> MakeUtf8Table() {
    std::array<Utf8Char, 256> table{};
    for (std::size_t i = 0; i < 256; ++i) {
        table[i].length = static_cast<std::uint8_t>(EncodeInto(kCp437Unicode[i], table[i].bytes));
    }
    return table;
}

constexpr std::array<Utf8Char, 256> kUtf8 = MakeUtf8Table();

constexpr char AsciiFor(std::size_t chr) {
    if (chr >= 0x20 && chr <= 0x7E) return static_cast<char>(chr);
    switch (chr) {
        case 0x00:
        case 0xFF:
            return ' ';
        case 0x18:
        case 0x1E:
            return '^';
        case 0x19:
        case 0x1F:
            return 'v';
        case 0x1A:
        case 0x10:
            return '>';
        case 0x1B:
        case 0x11:
            return '<';
        case 0xB3:  // │
        case 0xBA:  // ║
            return '|';
        case 0xC4:  // ─
        case 0xCD:  // ═
            return '-';
        case 0xB0:  // shades and blocks
        case 0xB1:
        case 0xB2:
        case 0xDB:
        case 0xDC:
        case 0xDD:
        case 0xDE:
        case 0xDF:
        case 0xFE:
            return '#';
        default:
            break;
    }
    // The remaining box-drawing characters are corners and junctions.
    if (chr >= 0xB4 && chr <= 0xDA) return '+';
    return '?';
}

constexpr std::array<char, 256> MakeAsciiTable() {
    std::array<char, 256> table{};
    for (std::size_t i = 0; i < 256; ++i) table[i] = AsciiFor(i);
    return table;
}

constexpr std::array<char, 256> kAscii = MakeAsciiTable();

// The non-ASCII half of the table (and the glyphs at 0x01-0x1F, 0x7F) sorted by code point,
// for the reverse lookup.
struct Reverse {
    char32_t code;
    std::uint8_t chr;
};
// The three terms are 0x01 to 0x1F, 0x7F, and 0x80 to 0xFF. The sum must agree with the filter in
// MakeReverseTable: a larger filter would overrun the array, a smaller one would leave zero
// entries that break the order.
constexpr std::size_t kReverseCount = 31 + 1 + 128;

constexpr std::array<Reverse, kReverseCount> MakeReverseTable() {
    std::array<Reverse, kReverseCount> table{};
    std::size_t n = 0;
    // Starting at 1 leaves out character 0, which Cp437FromUnicode answers directly.
    for (std::size_t i = 1; i < 256; ++i) {
        if (i >= 0x20 && i <= 0x7E) continue;
        table[n++] = Reverse{kCp437Unicode[i], static_cast<std::uint8_t>(i)};
    }
    for (std::size_t i = 1; i < n; ++i) {  // insertion sort: constexpr and only 160 entries
        Reverse item = table[i];
        std::size_t j = i;
        // The strict comparison stops at equal codes, so of two characters with one code point the
        // lower number stays first, and the search below returns that one.
        while (j > 0 && table[j - 1].code > item.code) {
            table[j] = table[j - 1];
            --j;
        }
        table[j] = item;
    }
    return table;
}

constexpr std::array<Reverse, kReverseCount> kReverse = MakeReverseTable();

}  // namespace

std::size_t Utf8Encode(char32_t code, char out[4]) { return EncodeInto(code, out); }

const Utf8Char& Cp437Utf8(std::uint8_t chr) { return kUtf8[chr]; }

char Cp437Ascii(std::uint8_t chr) { return kAscii[chr]; }

// Codes below 0x80 stand for themselves, control codes included, and skip the table. For others
// the loop narrows to the first entry whose code is not below the one sought, and one comparison
// then decides between a match and -1.
int Cp437FromUnicode(char32_t code) {
    if (code < 0x80) return static_cast<int>(code);
    std::size_t lo = 0;
    std::size_t hi = kReverse.size();
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (kReverse[mid].code < code) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (lo < kReverse.size() && kReverse[lo].code == code) return kReverse[lo].chr;
    return -1;
}

}  // namespace zk
