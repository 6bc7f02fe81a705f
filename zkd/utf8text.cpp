// UTF-8 decoding for the text viewer, with the character widths the terminal gives.
#include "zkd/utf8text.h"

#include <algorithm>
#include <iterator>

#include "platform/console.h"
#include "platform/cp437.h"

namespace zk {

namespace {

// Both ends belong to the range. InRanges searches by halving, so a table of these must stay in
// ascending order without overlaps.
struct Range {
    char32_t first;
    char32_t last;
};

// Combining marks and other characters of no width, in the scripts a text is likely to hold.
constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0711, 0x0711},
    {0x0730, 0x074A}, {0x0900, 0x0902}, {0x093A, 0x093A}, {0x093C, 0x093C}, {0x0941, 0x0948},
    {0x094D, 0x094D}, {0x0951, 0x0957}, {0x0962, 0x0963}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A},
    {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x20D0, 0x20FF},
    {0x302A, 0x302D}, {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
    {0xE0100, 0xE01EF},
};

// East Asian Wide and Fullwidth characters.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x3029},
    {0x302E, 0x303E},   {0x3041, 0x3098},   {0x309B, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18AFF}, {0x1B000, 0x1B2FF},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A},
    {0x1F200, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Finds the first range that doesn't end before code, then checks that it has begun. In
// kZeroWidth, 0x0484 and 0x0400 both land on 0x0483 to 0x0489; the first is inside, the second
// lies before it.
template <std::size_t N>
bool InRanges(const Range (&ranges)[N], char32_t code) {
    const Range* end = ranges + N;
    const Range* at = std::lower_bound(ranges, end, code,
                                       [](const Range& r, char32_t c) { return r.last < c; });
    return at != end && at->first <= code;
}

// The character at bytes[0, count): its code point and length, or 0 when the bytes there are
// no valid UTF-8 (length 1), or a cut character at the end (-1).
int Decode(const std::uint8_t* bytes, std::size_t count, char32_t* code) {
    // The first byte is read unchecked, so count must be at least 1.
    const std::uint8_t lead = bytes[0];
    int length = 0;
    char32_t value = 0;
    char32_t lowest = 0;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // A lead of 0xC0 or 0xC1 could only spell a value below 0x80 in two bytes, so the two-byte
        // leads start at 0xC2. Here lowest is the smallest value that needs this length.
        length = 2, value = lead & 0x1Fu, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0Fu, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07u, lowest = 0x10000;
    } else {
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        // Tested before the byte is touched, which keeps the read inside count and tells a cut
        // character from a wrong one.
        if (static_cast<std::size_t>(k) >= count) return -1;
        if ((bytes[k] & 0xC0) != 0x80) return 0;
        // Each following byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        value = value << 6 | (bytes[k] & 0x3Fu);
    }
    // Turns away values spelled longer than needed, such as E0 80 80 for 0, values past the last
    // code point, such as F4 90 80 80 for 0x110000, and surrogates. code is written on success
    // alone.
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *code = value;
    return length;
}

}  // namespace

// One invalid sequence settles the answer as false. Plain ASCII and an empty file give false as
// well, since multi is never set.
bool LooksUtf8(const std::uint8_t* bytes, std::size_t count, bool cut) {
    bool multi = false;
    for (std::size_t i = 0; i < count;) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t code = 0;
        int length = Decode(bytes + i, count - i, &code);
        // A cut character is forgiven but not counted: a complete one of several bytes must have
        // come before it.
        if (length < 0) return cut && multi;
        if (length == 0) return false;
        multi = true;
        i += static_cast<std::size_t>(length);
    }
    return multi;
}

int CharCells(char32_t code) {
    // Both tables start at 0x300 or later, so the commonest characters skip the searches.
    if (code < 0x300) return 1;
    if (InRanges(kZeroWidth, code)) return 0;
    return InRanges(kWide, code) ? 2 : 1;
}

// Fills chr and code in step, one entry each per cell, so both need room for kMaxLineLength
// entries. The result counts cells, which can be more or fewer than the bytes read.
std::uint16_t DecodeLine(const std::uint8_t* line, std::uint16_t length, std::uint8_t tabWidth,
                         std::uint8_t* chr, char32_t* code, std::uint16_t stop) {
    if (tabWidth == 0) tabWidth = 1;
    std::uint16_t cells = 0;
    // A character that runs over this end is cut, and its bytes then show one by one like invalid
    // ones.
    std::uint16_t end = std::min(length, stop);
    for (std::uint16_t i = 0; i < end && cells < kMaxLineLength;) {
        const std::uint8_t byte = line[i];
        if (byte == '\t') {
            const auto next = static_cast<std::uint16_t>(cells + tabWidth - cells % tabWidth);
            while (cells < next && cells < kMaxLineLength) {
                chr[cells] = ' ';
                code[cells++] = 0;
            }
            ++i;
            continue;
        }
        char32_t value = 0;
        int bytes = Decode(line + i, static_cast<std::size_t>(end - i), &value);
        if (bytes <= 0) {
            // Not UTF-8 here: the byte as its cp437 cell.
            chr[cells] = byte;
            code[cells++] = 0;
            // Going on by a single byte lets decoding pick up again at the next valid character.
            ++i;
            continue;
        }
        i = static_cast<std::uint16_t>(i + bytes);
        const int width = CharCells(value);
        if (width == 0) continue;  // a combining mark: its base stands for both
        // This concerns controls spelled as two bytes, such as C2 85. A lone byte 0x85 is not
        // valid UTF-8 and was already shown as its cp437 cell.
        if (value >= 0x80 && value < 0xA0) value = 0xFFFD;  // C1 controls never reach a terminal
        const int cp437 = Cp437FromUnicode(value);
        // A code of 0 tells the drawing side that chr alone holds the character.
        if (cp437 >= 0) {
            chr[cells] = static_cast<std::uint8_t>(cp437);
            code[cells++] = 0;
            continue;
        }
        // With 254 cells filled, a wide character would need cells 254 and 255, one past the
        // limit, so the line ends there rather than with half a character.
        if (width == 2 && cells + 2 > kMaxLineLength) break;
        chr[cells] = '?';
        code[cells++] = value;
        if (width == 2) {
            chr[cells] = ' ';
            // DrawDecodedLine looks for this mark to blank a wide character that an edge of the
            // screen cuts in two.
            code[cells++] = kCellWideRest;
        }
    }
    return cells;
}

std::string Cp437ToUtf8(const std::string& text) {
    std::string out;
    for (char c : text) {
        // char may be signed, so without the cast a byte such as 0x82 could compare as negative
        // and pass for ASCII.
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            const Utf8Char& glyph = Cp437Utf8(byte);
            out.append(glyph.bytes, glyph.length);
        }
    }
    return out;
}

}  // namespace zk
