// The key decoder: terminal byte strings in, PC key records out. Fixed tables pin the keys
// that matter; the terminfo entries of the real terminal types are read at test time, so
// that both our expectations and the installed database are checked.
#include "platform/keydecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/memory_console.h"
#include "tests/support/tmux.h"
#include "toolkit/toolkit.h"

namespace zk {
namespace {

// Short names that keep the tables below narrow. They are bits, so a row joins them with |, as A |
// S for Alt+Shift, and 0 means no shift key.
constexpr std::uint16_t S = kShiftLeft;
constexpr std::uint16_t C = kShiftCtrl;
constexpr std::uint16_t A = kShiftAlt;

// Scan code in the high byte, character in the low one: the a key has scan 0x1E and 'a' is 0x61,
// which gives 0x1E61. The shift state is left out, so tests that care about it must compare
// key.shift as well.
std::uint16_t Code(const KeyRecord& key) {
    return static_cast<std::uint16_t>(key.scan << 8 | key.chr);
}

// Feeds bytes at one time, then lets the timeout pass.
std::vector<KeyRecord> Decode(const std::string& bytes, TermKind kind = TermKind::Xterm) {
    // A fresh decoder for each call, so no half-read sequence or queued key leaks from one case
    // into the next. The bytes arrive at 1000 and the timeout is asked at 5000, far past the
    // deadline, so whatever still waits has been settled before the keys are popped: a lone Esc
    // has become a key, an unfinished sequence is gone.
    KeyDecoder decoder(kind);
    decoder.Feed(bytes.data(), bytes.size(), 1000);
    decoder.Timeout(5000);
    std::vector<KeyRecord> keys;
    KeyRecord key;
    while (decoder.Pop(key)) keys.push_back(key);
    return keys;
}

// Makes key bytes readable in failure messages: Esc becomes \E, printable ASCII stays, the rest
// becomes hex. The loop variable is unsigned char so that 0xC3 prints as \xC3; a negative char
// would be widened to an int and print as \xFFFFFFC3, cut off by the buffer.
std::string Show(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char piece[8];
        if (c == 0x1B) out += "\\E";
        else if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
        else {
            std::snprintf(piece, sizeof piece, "\\x%02X", c);
            out += piece;
        }
    }
    return out;
}

// One "code/shift" pair in hex per key, so a failure shows every key that came out and not only
// the one that was compared.
std::string Describe(const std::vector<KeyRecord>& keys) {
    std::string out;
    for (const KeyRecord& key : keys) {
        char piece[32];
        std::snprintf(piece, sizeof piece, "%04X/%04X ", Code(key), key.shift);
        out += piece;
    }
    return out.empty() ? "(nothing)" : out;
}

// One key expected from a byte string: the record's scan x 256 + character, and its shift
// state.
struct Case {
    const char* bytes;
    std::uint16_t code;
    std::uint16_t shift;
};

void ExpectOne(const std::string& bytes, std::uint16_t code, std::uint16_t shift,
               TermKind kind = TermKind::Xterm) {
    std::vector<KeyRecord> keys = Decode(bytes, kind);
    // The size check must come first, as the lines below read keys[0]. ASSERT leaves only this
    // helper, so a table loop that calls it goes on with its next row.
    ASSERT_EQ(keys.size(), 1u) << Show(bytes) << " gave " << Describe(keys);
    EXPECT_EQ(Code(keys[0]), code) << Show(bytes) << " gave " << Describe(keys);
    EXPECT_EQ(keys[0].shift, shift) << Show(bytes) << " gave " << Describe(keys);
    EXPECT_EQ(keys[0].status, kKeyComplete);
}

// Decode has let the timeout pass, so an empty result means that the bytes were dropped, not that
// the decoder is still waiting for more.
void ExpectNothing(const std::string& bytes, TermKind kind = TermKind::Xterm) {
    std::vector<KeyRecord> keys = Decode(bytes, kind);
    EXPECT_TRUE(keys.empty()) << Show(bytes) << " gave " << Describe(keys);
}

// Several keys expected from a byte string, by their codes.
struct Keys {
    const char* bytes;
    std::vector<std::uint16_t> codes;
};

// Compares the codes in order but not the shift states; use ExpectOne where the shift state
// matters. The bytes are C strings, so a case can't hold a NUL.
void ExpectCodes(const std::vector<Keys>& cases) {
    for (const Keys& c : cases) {
        std::vector<KeyRecord> keys = Decode(c.bytes);
        std::vector<std::uint16_t> codes;
        for (const KeyRecord& key : keys) codes.push_back(Code(key));
        EXPECT_EQ(codes, c.codes) << Show(c.bytes) << " gave " << Describe(keys);
    }
}

// ---- Characters and control keys -----------------------------------------------------------

// Every printable ASCII character, key by key of the US layout: the key's scan code, the
// character as typed, and the shifted character with Shift in the shift state.
TEST(KeyDecoderChars, PrintableAsciiHasTheScanCodeOfItsUsKey) {
    struct UsKey {
        std::uint8_t scan;
        char plain;
        char shifted;
    };
    const UsKey keys[] = {
        {0x29, '`', '~'},  {0x02, '1', '!'},  {0x03, '2', '@'},  {0x04, '3', '#'},
        {0x05, '4', '$'},  {0x06, '5', '%'},  {0x07, '6', '^'},  {0x08, '7', '&'},
        {0x09, '8', '*'},  {0x0A, '9', '('},  {0x0B, '0', ')'},  {0x0C, '-', '_'},
        {0x0D, '=', '+'},  {0x10, 'q', 'Q'},  {0x11, 'w', 'W'},  {0x12, 'e', 'E'},
        {0x13, 'r', 'R'},  {0x14, 't', 'T'},  {0x15, 'y', 'Y'},  {0x16, 'u', 'U'},
        {0x17, 'i', 'I'},  {0x18, 'o', 'O'},  {0x19, 'p', 'P'},  {0x1A, '[', '{'},
        {0x1B, ']', '}'},  {0x1E, 'a', 'A'},  {0x1F, 's', 'S'},  {0x20, 'd', 'D'},
        {0x21, 'f', 'F'},  {0x22, 'g', 'G'},  {0x23, 'h', 'H'},  {0x24, 'j', 'J'},
        {0x25, 'k', 'K'},  {0x26, 'l', 'L'},  {0x27, ';', ':'},  {0x28, '\'', '"'},
        {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'},  {0x2D, 'x', 'X'},  {0x2E, 'c', 'C'},
        {0x2F, 'v', 'V'},  {0x30, 'b', 'B'},  {0x31, 'n', 'N'},  {0x32, 'm', 'M'},
        {0x33, ',', '<'},  {0x34, '.', '>'},  {0x35, '/', '?'},
    };
    // Collects each character the loop has tried, so that the end of the test can prove the table
    // complete: 47 keys with two characters each are 94, and the space makes 95.
    std::string seen;
    for (const UsKey& key : keys) {
        ExpectOne(std::string(1, key.plain),
                  static_cast<std::uint16_t>(key.scan << 8 | key.plain), 0);
        ExpectOne(std::string(1, key.shifted),
                  static_cast<std::uint16_t>(key.scan << 8 | key.shifted), S);
        seen += key.plain;
        seen += key.shifted;
    }
    // The space bar has no second character, so it does not fit the table's pairs and is tested by
    // itself.
    ExpectOne(" ", 0x3920, 0);
    seen += ' ';
    // The table covers the 95 printable characters, each once.
    std::sort(seen.begin(), seen.end());
    // Built in ascending order, so it can be compared with the sorted characters directly. A
    // character missing from the table or listed twice makes the two strings differ.
    std::string printable;
    for (char c = 0x20; c < 0x7F; ++c) printable += c;
    EXPECT_EQ(seen, printable);
}

TEST(KeyDecoderChars, FixedCodesAndTheShiftOfShiftedCharacters) {
    const Case cases[] = {
        {"a", 0x1E61, 0}, {"A", 0x1E41, S}, {"1", 0x0231, 0}, {"!", 0x0221, S},
        {"-", 0x0C2D, 0}, {"+", 0x0D2B, S}, {" ", 0x3920, 0}, {"~", 0x297E, S},
        {"z", 0x2C7A, 0}, {"?", 0x353F, S}, {"/", 0x352F, 0}, {"\"", 0x2822, S},
    };
    for (const Case& c : cases) ExpectOne(c.bytes, c.code, c.shift);
}

TEST(KeyDecoderChars, ControlKeys) {
    // Where two keys could claim a byte, these rows fix the choice. 0x7F and 0x08 are both
    // Backspace, 0x0D is Enter, but 0x0A is Ctrl+J with the scan code of J, and Shift+Tab has
    // character 0 where Tab has 9.
    const Case cases[] = {
        {"\r", 0x1C0D, 0},   {"\t", 0x0F09, 0},     {"\x1b[Z", 0x0F00, S}, {"\x7f", 0x0E08, 0},
        {"\x08", 0x0E08, 0}, {"\x01", 0x1E01, C},   {"\x03", 0x2E03, C},   {"\x1a", 0x2C1A, C},
        {"\x0a", 0x240A, C}, {"\x18", 0x2D18, C},   {"\x11", 0x1011, C},   {"\x1c", 0x2B1C, C},
        {"\x1d", 0x1B1D, C}, {"\x1e", 0x071E, C},   {"\x1f", 0x0C1F, C},
        {"", 0x0300, C},  // NUL: Ctrl+2 (Ctrl+@, Ctrl+Space)
    };
    for (const Case& c : cases) {
        // A C string ends at its first zero byte, so the NUL row would reach the decoder as no
        // bytes at all. It is turned into a string of length one that holds the zero byte.
        std::string bytes = c.bytes[0] ? std::string(c.bytes) : std::string(1, '\0');
        ExpectOne(bytes, c.code, c.shift);
    }
}

// Ctrl+letter: the letter's scan code with 1 to 26, Ctrl in the shift state. 0x08, 0x09 and
// 0x0D are Backspace, Tab and Enter (see ControlKeys).
TEST(KeyDecoderChars, EveryCtrlLetterHasItsLettersScanCode) {
    // The character is the letter's low five bits: 'c' is 0x63, which leaves 3, and with the scan
    // code 0x2E of the C key the record is 0x2E03.
    const Case cases[] = {
        {"\x01", 0x1E01, C}, {"\x02", 0x3002, C}, {"\x03", 0x2E03, C}, {"\x04", 0x2004, C},
        {"\x05", 0x1205, C}, {"\x06", 0x2106, C}, {"\x07", 0x2207, C}, {"\x0a", 0x240A, C},
        {"\x0b", 0x250B, C}, {"\x0c", 0x260C, C}, {"\x0e", 0x310E, C}, {"\x0f", 0x180F, C},
        {"\x10", 0x1910, C}, {"\x11", 0x1011, C}, {"\x12", 0x1312, C}, {"\x13", 0x1F13, C},
        {"\x14", 0x1414, C}, {"\x15", 0x1615, C}, {"\x16", 0x2F16, C}, {"\x17", 0x1117, C},
        {"\x18", 0x2D18, C}, {"\x19", 0x1519, C}, {"\x1a", 0x2C1A, C},
    };
    for (const Case& c : cases) ExpectOne(c.bytes, c.code, c.shift);
}

TEST(KeyDecoderChars, AltKeysByEscPrefix) {
    // With Alt the character byte is 0, except for the space. The digits, minus and equals of the
    // top row get codes of their own, 0x78 to 0x83, instead of their scan codes: Alt+1 is 0x7800,
    // not 0x0200. Shift shows only in the shift state, so Alt+a and Alt+A share 0x1E00. Literals
    // such as "\x1b" "a" are split because a hex escape takes in every hex digit after it.
    const Case cases[] = {
        {"\x1b" "a", 0x1E00, A},      {"\x1b" "A", 0x1E00, A | S},  {"\x1b" "z", 0x2C00, A},
        {"\x1b" "1", 0x7800, A},      {"\x1b" "9", 0x8000, A},      {"\x1b" "0", 0x8100, A},
        {"\x1b" "-", 0x8200, A},      {"\x1b" "=", 0x8300, A},      {"\x1b" "!", 0x7800, A | S},
        {"\x1b ", 0x3920, A},         {"\x1b\r", 0x1C00, A},        {"\x1b\x7f", 0x0E00, A},
        {"\x1b\x08", 0x0E00, A},      {"\x1b\t", 0xA500, A},        {"\x1b\x01", 0x1E00, C | A},
        {"\x1b" ";", 0x2700, A},      {"\x1b" ",", 0x3300, A},
    };
    for (const Case& c : cases) ExpectOne(c.bytes, c.code, c.shift);
    // The linux console sends Esc Tab for Shift+Tab.
    ExpectOne("\x1b\t", 0x0F00, S, TermKind::Linux);
}

TEST(KeyDecoderChars, Utf8ArrivesAsCp437WithScanZero) {
    // The code is the bare cp437 byte, since no scan code is known for such a character: é is
    // U+00E9 and arrives as 0x0082. Alt changes only the shift state here; the character stays,
    // unlike with the ASCII letters, whose character becomes 0.
    const Case cases[] = {
        {"\xc3\xa9", 0x0082, 0},           // é
        {"\xe2\x94\x82", 0x00B3, 0},       // │
        {"\xe2\x96\x88", 0x00DB, 0},       // █
        {"\xc2\xa0", 0x00FF, 0},           // no-break space
        {"\xe2\x98\xba", 0x0001, 0},       // ☺
        {"\xc3\x9f", 0x00E1, 0},           // ß
        {"\x1b\xc3\xa9", 0x0082, A},       // Alt+é
    };
    for (const Case& c : cases) ExpectOne(c.bytes, c.code, c.shift);
    ExpectNothing("\xe2\x82\xac");      // € has no cp437 byte
    ExpectNothing("\xf0\x9f\x98\x80");  // nor has an emoji
    ExpectNothing("\xc2\x9b");          // C1 controls are no characters
}

// ---- Sequences ----------------------------------------------------------------------------

// Cursor and editing keys: the gray keys carry 0xE0; Shift stays in the shift state.
TEST(KeyDecoderSequences, CursorPadPlainAndModified) {
    // The modifier number is 1 plus a sum of Shift 1, Alt 2 and Ctrl 4. In "\x1b[1;5D" 5 - 1 = 4
    // is Ctrl, so Left becomes 0x73E0; in "\x1b[1;7A" 7 - 1 = 6 is Alt and Ctrl, and the Alt code
    // 0x9800 wins while both stay in the shift state. The Alt codes end in 00, the plain and Ctrl
    // codes of the gray keys in E0.
    const Case cases[] = {
        {"\x1b[A", 0x48E0, 0},       {"\x1bOA", 0x48E0, 0},       {"\x1b[B", 0x50E0, 0},
        {"\x1b[C", 0x4DE0, 0},       {"\x1b[D", 0x4BE0, 0},       {"\x1b[H", 0x47E0, 0},
        {"\x1b[F", 0x4FE0, 0},       {"\x1bOH", 0x47E0, 0},       {"\x1bOF", 0x4FE0, 0},
        {"\x1b[1~", 0x47E0, 0},      {"\x1b[4~", 0x4FE0, 0},      {"\x1b[7~", 0x47E0, 0},
        {"\x1b[8~", 0x4FE0, 0},      {"\x1b[2~", 0x52E0, 0},      {"\x1b[3~", 0x53E0, 0},
        {"\x1b[5~", 0x49E0, 0},      {"\x1b[6~", 0x51E0, 0},      {"\x1b[1;2A", 0x48E0, S},
        {"\x1b[1;5D", 0x73E0, C},    {"\x1b[1;5C", 0x74E0, C},    {"\x1b[1;5H", 0x77E0, C},
        {"\x1b[1;5F", 0x75E0, C},    {"\x1b[5;5~", 0x84E0, C},    {"\x1b[6;5~", 0x76E0, C},
        {"\x1b[2;5~", 0x92E0, C},    {"\x1b[3;5~", 0x93E0, C},    {"\x1b[1;5A", 0x8DE0, C},
        {"\x1b[1;5B", 0x91E0, C},    {"\x1b[1;3A", 0x9800, A},    {"\x1b[1;3B", 0xA000, A},
        {"\x1b[1;3D", 0x9B00, A},    {"\x1b[1;3C", 0x9D00, A},    {"\x1b[1;3H", 0x9700, A},
        {"\x1b[1;3F", 0x9F00, A},    {"\x1b[5;3~", 0x9900, A},    {"\x1b[6;3~", 0xA100, A},
        {"\x1b[2;3~", 0xA200, A},    {"\x1b[3;3~", 0xA300, A},    {"\x1b[1;6A", 0x8DE0, S | C},
        {"\x1b[1;7A", 0x9800, A | C}, {"\x1b[1;4A", 0x9800, A | S}, {"\x1b[3;2~", 0x53E0, S},
        {"\x1bO5A", 0x8DE0, C},      {"\x1bO2D", 0x4BE0, S},      {"\x1b[E", 0x4C00, 0},
        {"\x1bOE", 0x4C00, 0},       {"\x1b[1;5E", 0x8F00, C},
        // rxvt
        {"\x1b[a", 0x48E0, S},       {"\x1b[d", 0x4BE0, S},       {"\x1bOa", 0x8DE0, C},
        {"\x1bOc", 0x74E0, C},       {"\x1b[2$", 0x52E0, S},      {"\x1b[7$", 0x47E0, S},
        {"\x1b[5^", 0x84E0, C},      {"\x1b[3@", 0x93E0, C | S},  {"\x1b\x1b[A", 0x9800, A},
        {"\x1b\x1bOB", 0xA000, A},   {"\x1b\x1b[1;5C", 0x9D00, A | C},
    };
    // These forms mean the same on every kind of terminal, the rxvt ones included, so each row
    // runs under all four kinds. Forms whose meaning depends on the kind belong in a table of
    // their own, as in ApplicationKeypad.
    for (const Case& c : cases) {
        for (TermKind kind : {TermKind::Xterm, TermKind::Screen, TermKind::Rxvt, TermKind::Linux})
            ExpectOne(c.bytes, c.code, c.shift, kind);
    }
}

TEST(KeyDecoderSequences, FunctionKeysWithShiftCtrlAlt) {
    // F11 and F12 do not follow on from F10: plain F1 to F10 are 0x3B to 0x44, then come 0x85 and
    // 0x86, and the shifted codes jump in the same way. With Ctrl and Shift together the code is
    // that of Ctrl, and only the shift state tells of Shift.
    const Case cases[] = {
        {"\x1bOP", 0x3B00, 0},        {"\x1bOQ", 0x3C00, 0},        {"\x1bOR", 0x3D00, 0},
        {"\x1bOS", 0x3E00, 0},        {"\x1b[11~", 0x3B00, 0},      {"\x1b[15~", 0x3F00, 0},
        {"\x1b[17~", 0x4000, 0},      {"\x1b[21~", 0x4400, 0},      {"\x1b[23~", 0x8500, 0},
        {"\x1b[24~", 0x8600, 0},      {"\x1b[1;2P", 0x5400, S},     {"\x1b[1;5P", 0x5E00, C},
        {"\x1b[1;3P", 0x6800, A},     {"\x1b[1;2S", 0x5700, S},     {"\x1b[15;2~", 0x5800, S},
        {"\x1b[21;5~", 0x6700, C},    {"\x1b[21;3~", 0x7100, A},    {"\x1b[23;2~", 0x8700, S},
        {"\x1b[24;2~", 0x8800, S},    {"\x1b[23;5~", 0x8900, C},    {"\x1b[24;5~", 0x8A00, C},
        {"\x1b[23;3~", 0x8B00, A},    {"\x1b[24;3~", 0x8C00, A},    {"\x1b[1;6P", 0x5E00, C | S},
        {"\x1bO2P", 0x5400, S},       {"\x1b[P", 0x3B00, 0},        {"\x1b[13~", 0x3D00, 0},
        // linux console and rxvt: F13-F20 are Shift+F3 to Shift+F10
        {"\x1b[[A", 0x3B00, 0},       {"\x1b[[E", 0x3F00, 0},       {"\x1b[25~", 0x5600, S},
        {"\x1b[34~", 0x5D00, S},      {"\x1b[23$", 0x8700, S},      {"\x1b[11^", 0x5E00, C},
        {"\x1b[24@", 0x8A00, C | S},
    };
    // Run as Xterm on purpose of the table: the linux console and rxvt spellings in it must be
    // understood there too.
    for (const Case& c : cases) ExpectOne(c.bytes, c.code, c.shift);
    const Case linux[] = {
        {"\x1b[[A", 0x3B00, 0}, {"\x1b[[B", 0x3C00, 0}, {"\x1b[[C", 0x3D00, 0},
        {"\x1b[[D", 0x3E00, 0}, {"\x1b[[E", 0x3F00, 0}, {"\x1b[17~", 0x4000, 0},
    };
    for (const Case& c : linux) ExpectOne(c.bytes, c.code, c.shift, TermKind::Linux);
}

TEST(KeyDecoderSequences, ApplicationKeypad) {
    // Digits carry the pad key's scan code with the digit as character: "\x1bOp" is 0x5230, with
    // '0' as 0x30. Enter and the slash have 0xE0 in the scan byte, which tells them from the main
    // keys. Shift+8 loses its character and becomes 0x4800, while Shift+minus keeps 0x4A2D and
    // differs from the plain key only in the shift state.
    const Case xterm[] = {
        {"\x1bOM", 0xE00D, 0}, {"\x1bOj", 0x372A, 0}, {"\x1bOm", 0x4A2D, 0},
        {"\x1bOk", 0x4E2B, 0}, {"\x1bOo", 0xE02F, 0}, {"\x1bOp", 0x5230, 0},
        {"\x1bOq", 0x4F31, 0}, {"\x1bOu", 0x4C35, 0}, {"\x1bOx", 0x4838, 0},
        {"\x1bOy", 0x4939, 0}, {"\x1bOn", 0x532E, 0}, {"\x1bOl", 0x532C, 0},
        {"\x1bO2m", 0x4A2D, S}, {"\x1bO5m", 0x8E00, C}, {"\x1bO3k", 0x4E00, A},
        {"\x1bO2x", 0x4800, S}, {"\x1bO5M", 0xE00A, C}, {"\x1bOX", 0x0D3D, 0},
    };
    for (const Case& c : xterm) {
        for (TermKind kind : {TermKind::Xterm, TermKind::Screen, TermKind::Rxvt})
            ExpectOne(c.bytes, c.code, c.shift, kind);
    }
    // The linux console's keypad letters: F2-F4 elsewhere.
    const Case linux[] = {
        {"\x1bOQ", 0xE02F, 0}, {"\x1bOR", 0x372A, 0}, {"\x1bOS", 0x4A2D, 0},
        {"\x1bOl", 0x4E2B, 0}, {"\x1bOM", 0xE00D, 0}, {"\x1bOx", 0x4838, 0},
        {"\x1b[G", 0x4C00, 0}, {"\x1bOn", 0x532E, 0},
    };
    // The kind decides here: "\x1bOQ" is F2 as Xterm but the pad's slash as Linux, and "\x1bOl" is
    // the comma there and the plus here.
    for (const Case& c : linux) ExpectOne(c.bytes, c.code, c.shift, TermKind::Linux);
}

// The kitty keyboard protocol (CSI number ; modifiers u) and xterm's modifyOtherKeys form.
TEST(KeyDecoderSequences, KittyProtocol) {
    // The number is the key's Unicode value, and the modifier counts as in the cursor sequences:
    // "\x1b[97;6u" is a with 6 - 1 = 5, Shift and Ctrl, so 0x1E01. After a colon the modifier
    // field has the event: 2, a repeat, gives a key like a press. In "\x1b[1;9A" the 8 that
    // remains is none of Shift, Alt and Ctrl, so it is a plain Up.
    const Case cases[] = {
        {"\x1b[27u", 0x011B, 0},        {"\x1b[27;3u", 0x0100, A},     {"\x1b[13u", 0x1C0D, 0},
        {"\x1b[13;2u", 0x1C0D, S},      {"\x1b[13;5u", 0x1C0A, C},     {"\x1b[9;5u", 0x9400, C},
        {"\x1b[9;2u", 0x0F00, S},       {"\x1b[127u", 0x0E08, 0},      {"\x1b[127;3u", 0x0E00, A},
        {"\x1b[127;5u", 0x0E7F, C},     {"\x1b[97u", 0x1E61, 0},       {"\x1b[97;5u", 0x1E01, C},
        {"\x1b[97;3u", 0x1E00, A},      {"\x1b[97;2u", 0x1E41, S},     {"\x1b[97;6u", 0x1E01, C | S},
        {"\x1b[97:65;2u", 0x1E41, S},   {"\x1b[49;2u", 0x0221, S},     {"\x1b[50;5u", 0x0300, C},
        {"\x1b[32;5u", 0x3920, C},      {"\x1b[91;5u", 0x1A1B, C},     {"\x1b[233u", 0x0082, 0},
        {"\x1b[57399u", 0x5230, 0},     {"\x1b[57407u", 0x4838, 0},    {"\x1b[57409u", 0x532E, 0},
        {"\x1b[57410u", 0xE02F, 0},     {"\x1b[57411u", 0x372A, 0},    {"\x1b[57412u", 0x4A2D, 0},
        {"\x1b[57412;2u", 0x4A2D, S},   {"\x1b[57413u", 0x4E2B, 0},    {"\x1b[57414u", 0xE00D, 0},
        {"\x1b[57415u", 0x0D3D, 0},     {"\x1b[57417u", 0x4B00, 0},    {"\x1b[57419u", 0x4800, 0},
        {"\x1b[57419;5u", 0x8D00, C},   {"\x1b[57423u", 0x4700, 0},    {"\x1b[57426u", 0x5300, 0},
        {"\x1b[57427u", 0x4C00, 0},     {"\x1b[1;5:2A", 0x8DE0, C},    {"\x1b[1;1:1B", 0x50E0, 0},
        {"\x1b[27;5;97~", 0x1E01, C},   {"\x1b[27;3;13~", 0x1C00, A},  {"\x1b[1;9A", 0x48E0, 0},
    };
    for (const Case& c : cases) ExpectOne(c.bytes, c.code, c.shift);
    ExpectNothing("\x1b[97;5:3u");   // release
    ExpectNothing("\x1b[1;1:3A");    // release
    ExpectNothing("\x1b[57441u");    // a modifier key alone
    ExpectNothing("\x1b[57376u");    // F13, which the PC has not
    ExpectNothing("\x1b[8364u");     // €
}

// The codes the programs see through the toolkit's readers, for the keys the docs name.
TEST(KeyDecoderSequences, ToolkitReadersSeeTheDocumentedCodes) {
    struct Seen {
        const char* bytes;
        KeyCode read;
        KeyCode marked;
    };
    // The first code is what KeyRead returns, the second what KeyReadMarked returns for the same
    // record. They differ when Shift is held on a pad key: Shift+Up is 0x4800 for one and 0x48E0
    // for the other, and Shift with the pad's minus is 0x4A2D against 0x8200. For a plain or Ctrl
    // cursor key the E0 is taken off by both.
    const Seen cases[] = {
        {"\x1b[A", 0x4800, 0x4800},   {"\x1b[1;2A", 0x4800, 0x48E0}, {"\x1bOm", 0x4A2D, 0x4A2D},
        {"\x1bO2m", 0x4A2D, 0x8200},  {"\x1bO2k", 0x4E2B, 0x3100},   {"\x1b" "a", 0x1E00, 0x1E00},
        {"\x1bOP", 0x3B00, 0x3B00},   {"\x1b[1;5P", 0x5E00, 0x5E00}, {"\x1bOM", 0x1C0D, 0x1C0D},
        {"\x1b[13;2u", 0x1C0D, 0xE00D}, {"\x1bOo", 0x1C2F, 0xE02F},  {"\x1b[1;2H", 0x4700, 0x47E0},
        {"\x1b[3;2~", 0x5300, 0x53E0}, {"\x1b[1;2E", 0x4C00, 0x4CE0}, {"\x1b[1;5D", 0x7300, 0x7300},
        {"\x7f", 0x0E08, 0x0E08},     {"\x03", 0x2E03, 0x2E03},     {"\x1b[Z", 0x0F00, 0x0F00},
    };
    MemoryConsole console;
    PlatSetConsole(&console);
    for (const Seen& c : cases) {
        std::vector<KeyRecord> keys = Decode(c.bytes);
        ASSERT_EQ(keys.size(), 1u) << Show(c.bytes);
        // The same record is pushed anew for each reader, so both start from equal input and
        // neither depends on what the other left behind.
        console.PushKey(Code(keys[0]), keys[0].shift);
        EXPECT_EQ(KeyRead(1), c.read) << Show(c.bytes);
        console.PushKey(Code(keys[0]), keys[0].shift);
        KeyRecord record;
        EXPECT_EQ(KeyReadMarked(&record), c.marked) << Show(c.bytes);
    }
    ToolkitReset();
    PlatSetConsole(nullptr);
}

// ---- Timing -------------------------------------------------------------------------------

TEST(KeyDecoderTiming, LoneEscAfterTheTimeout) {
    // The Esc comes at 100 with a delay of 25, so its deadline is 125. At 124 there is no key yet;
    // at 125 itself there is, since Timeout counts the deadline as reached. The key's time is then
    // 125, not the 100 at which the byte came.
    KeyDecoder decoder(TermKind::Xterm, 25);
    KeyRecord key;
    decoder.Feed(0x1B, 100);
    EXPECT_TRUE(decoder.Pending());
    EXPECT_EQ(decoder.Deadline(), 125u);
    decoder.Timeout(124);
    EXPECT_FALSE(decoder.Pop(key));
    decoder.Timeout(125);
    ASSERT_TRUE(decoder.Pop(key));
    EXPECT_EQ(Code(key), 0x011B);
    EXPECT_EQ(key.time, 125u);
    EXPECT_FALSE(decoder.Pending());

    // With a delay of 100 the x at 99 still comes in time, and the pair is one Alt key. It is
    // ready at once, without a further call of Timeout.
    KeyDecoder slow(TermKind::Xterm, 100);  // ESCDELAY=100
    slow.Feed(0x1B, 0);
    slow.Timeout(99);
    EXPECT_TRUE(slow.Empty());
    slow.Feed('x', 99);
    ASSERT_TRUE(slow.Pop(key));
    EXPECT_EQ(Code(key), 0x2D00);  // Alt+X
}

TEST(KeyDecoderTiming, ByteAfterTheDeadlineEndsTheEscFirst) {
    // No Timeout is called in this test: Feed must itself compare the new byte's time with the
    // deadline. A byte exactly at the deadline still joins the Esc, although Timeout at that same
    // moment would end it. The second Esc comes at 100, so 126 is one past its deadline of 125.
    KeyDecoder decoder;
    decoder.Feed(0x1B, 0);
    decoder.Feed('a', 25);  // at the deadline it still belongs to the Esc
    KeyRecord key;
    ASSERT_TRUE(decoder.Pop(key));
    EXPECT_EQ(Code(key), 0x1E00);
    decoder.Feed(0x1B, 100);
    decoder.Feed('a', 126);  // later: two keys
    ASSERT_TRUE(decoder.Pop(key));
    EXPECT_EQ(Code(key), 0x011B);
    ASSERT_TRUE(decoder.Pop(key));
    EXPECT_EQ(Code(key), 0x1E61);
    // The character has the time of its own byte, even though the same Feed call also put the late
    // Esc in the queue.
    EXPECT_EQ(key.time, 126u);
}

TEST(KeyDecoderTiming, EscEsc) {
    // The second Esc can be a key of its own or open a sequence that the first one modifies. With
    // [A after it the whole is one Alt+Up; with a plain letter the first Esc is a key and the
    // second makes Alt with the letter. If the sequence stays unfinished, the first Esc survives
    // as a key.
    ExpectCodes({
        {"\x1b\x1b", {0x011B, 0x011B}},
        {"\x1b\x1b\x1b", {0x011B, 0x011B, 0x011B}},
        {"\x1b\x1b" "a", {0x011B, 0x1E00}},
        {"\x1b\x1b[A", {0x9800}},
        {"\x1b\x1b[", {0x011B}},       // an unfinished sequence after it is dropped
        {"\x1b\x1b[1;", {0x011B}},
        {"\x1b\x1b\r", {0x011B, 0x1C00}},
    });
}

// Sequences split over many reads, with less than the timeout between two bytes (the
// deadline counts from the last byte), give the same key as in one piece.
TEST(KeyDecoderTiming, SplitDelivery) {
    const Case cases[] = {
        {"\x1b[A", 0x48E0, 0},      {"\x1b[1;5D", 0x73E0, C},   {"\x1b[24;2~", 0x8800, S},
        {"\x1bOm", 0x4A2D, 0},      {"\x1b[[A", 0x3B00, 0},     {"\x1b\x1b[A", 0x9800, A},
        {"\033a", 0x1E00, A},       {"\xe2\x94\x82", 0x00B3, 0}, {"\x1b[97;5u", 0x1E01, C},
        {"\x1b[57412u", 0x4A2D, 0}, {"\x1b[3;5~", 0x93E0, C},   {"\x1b\xc3\xa9", 0x0082, A},
    };
    for (const Case& c : cases) {
        std::string text(c.bytes);
        ExpectOne(text, c.code, c.shift);
        KeyDecoder decoder;
        // Each byte comes 20 after the last, against a delay of 25. The eight bytes of
        // "\x1b[57412u" end at 7 x 20 = 140, so a deadline counted from the first byte would break
        // the sequence long before.
        std::uint32_t now = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            decoder.Feed(static_cast<std::uint8_t>(text[i]), now);
            // The queue must stay empty up to the last byte and hold the key right after it. So no
            // part of a sequence gets out early, and a complete one does not wait for the timeout.
            EXPECT_EQ(decoder.Empty(), i + 1 < text.size()) << Show(text) << " at " << i;
            decoder.Timeout(now + 20);  // the caller's poll ran out before the deadline
            now += 20;
        }
        KeyRecord key;
        ASSERT_TRUE(decoder.Pop(key)) << Show(text);
        EXPECT_EQ(Code(key), c.code) << Show(text);
        EXPECT_EQ(key.shift, c.shift) << Show(text);
        EXPECT_FALSE(decoder.Pop(key)) << Show(text);
        EXPECT_FALSE(decoder.Pending());
    }
}

TEST(KeyDecoderTiming, UnfinishedSequenceDroppedAtTheTimeout) {
    // One prefix of each kind the decoder has to wait on: CSI with and without parameters, SS3,
    // the linux console's double bracket, a cut UTF-8 character, and one behind an Alt prefix.
    // Unlike a lone Esc, none of them leaves a key behind.
    const char* unfinished[] = {"\x1b[", "\x1b[1;5", "\x1bO", "\x1b[[", "\xe2\x94", "\x1b\xc3",
                                "\x1b[57412"};
    for (const char* bytes : unfinished) {
        KeyDecoder decoder;
        decoder.Feed(bytes, std::strlen(bytes), 0);
        EXPECT_TRUE(decoder.Pending()) << Show(bytes);
        EXPECT_TRUE(decoder.Empty()) << Show(bytes);
        // Uses the decoder's own deadline, the earliest moment at which the wait may end, so the
        // test does not depend on the default delay.
        decoder.Timeout(decoder.Deadline());
        EXPECT_FALSE(decoder.Pending()) << Show(bytes);
        EXPECT_TRUE(decoder.Empty()) << Show(bytes);
    }
}

// ---- Broken and unknown sequences ---------------------------------------------------------

TEST(KeyDecoderBroken, UnknownAndBrokenSequencesAreDroppedWhole) {
    // Each string must vanish as a whole: were only the "\x1b[" of an unknown sequence taken, its
    // "99~" would appear as typed text. The rows cover replies and reports of the terminal,
    // sequences with too many or too large numbers, and malformed UTF-8: a stray continuation
    // byte, an overlong form, a surrogate and a five-byte form. The last row is merely unfinished
    // and goes at Decode's timeout.
    const char* dropped[] = {
        "\x1b[99~",       "\x1b[1;5X",      "\x1b[2;5Y",        "\x1b[?1u",      "\x1b[?62;22c",
        "\x1b[<0;10;5M",  "\x1b[I",         "\x1b[O",           "\x1b[200~",     "\x1b[201~",
        "\x1b[5;5;5;5;5~", "\x1b[12345678901~", "\x1b[1:2:3:4A", "\x1b[!p",        "\x1b[[Z",
        "\x1bOz",         "\x1b[2A",        "\xff",             "\xc0\xaf",      "\xed\xa0\x80",
        "\xf8\x88\x80\x80\x80", "\x80",     "\x1b[?2026;2$y",   "\x1b[0u",       "\x1b[1;5",
    };
    for (const char* bytes : dropped) ExpectNothing(bytes);
}

TEST(KeyDecoderBroken, AControlByteEndsABrokenSequenceAndStaysAKey) {
    // The byte that breaks a sequence is decoded afresh instead of being lost with it. In
    // "\x1b[1;5\x1b[A" the second Esc starts over, so the result is a plain Up without the Ctrl
    // that the 5 had begun. The same holds for a cut UTF-8 character: after "\xe2\x94" the x is
    // still typed.
    ExpectCodes({
        {"\x1b[1;\r", {0x1C0D}},
        {"\x1b[1;5\x1b[A", {0x48E0}},
        {"\x1bO\x1bOP", {0x3B00}},
        {"\x1b[[\x7f", {0x0E08}},
        {"\xc3" "A", {0x1E41}},
        {"\xe2\x94x", {0x2D78}},
        {"\xe2\x94\x1b[B", {0x50E0}},
        {"\x1b[99~x", {0x2D78}},
    });
}

TEST(KeyDecoderBroken, OverlongSequenceIsSkippedToItsFinalByteWithBoundedMemory) {
    KeyDecoder decoder;
    decoder.Feed("\x1b[", 2, 0);
    // Digits and semicolons are all legal inside a CSI sequence, so none of these bytes ends it.
    // They all come at time 0, so the deadline can't end it either.
    for (int i = 0; i < 100000; ++i) decoder.Feed(i % 2 ? ';' : '7', 0);
    EXPECT_TRUE(decoder.Pending());
    // The A is the final byte: it closes the overlong sequence and is dropped with it, giving
    // neither Up nor a typed A. The b behind it is an ordinary key again.
    decoder.Feed("Ab", 2, 0);
    KeyRecord key;
    ASSERT_TRUE(decoder.Pop(key));
    EXPECT_EQ(Code(key), 0x3062);  // only the b after the final A
    EXPECT_FALSE(decoder.Pop(key));
    EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoderBroken, QueueIsBoundedAndClearForgetsEverything) {
    KeyDecoder decoder;
    // A hundred keys more than the queue holds, fed without a Pop in between. The count below must
    // be exactly the limit, so the surplus is discarded and the keys that fitted are kept.
    std::string text(KeyDecoder::kMaxQueuedKeys + 100, 'q');
    decoder.Feed(text.data(), text.size(), 0);
    std::size_t count = 0;
    KeyRecord key;
    while (decoder.Pop(key)) ++count;
    EXPECT_EQ(count, KeyDecoder::kMaxQueuedKeys);

    // Leaves both kinds of state at once, two finished keys in the queue and an open CSI sequence,
    // so that Clear has to empty both. The A fed after it would be the final byte of that sequence
    // and come out as Up if any of it remained.
    decoder.Feed("ab\x1b[1;", 6, 0);
    EXPECT_FALSE(decoder.Empty());
    EXPECT_TRUE(decoder.Pending());
    decoder.Clear();
    EXPECT_TRUE(decoder.Empty());
    EXPECT_FALSE(decoder.Pending());
    decoder.Feed('A', 0);  // nothing of the old sequence is left to swallow it
    ASSERT_TRUE(decoder.Pop(key));
    EXPECT_EQ(Code(key), 0x1E41);
}

TEST(KeyDecoderTerm, TermKindFromName) {
    // What follows the terminal's base name does not matter, so the colour variants agree with the
    // plain names. tmux counts as Screen, and an unknown name, an empty one or a null pointer
    // falls back to Xterm.
    const std::pair<const char*, TermKind> cases[] = {
        {"xterm-256color", TermKind::Xterm}, {"xterm", TermKind::Xterm},
        {"linux", TermKind::Linux},          {"linux-16color", TermKind::Linux},
        {"screen-256color", TermKind::Screen}, {"screen", TermKind::Screen},
        {"tmux-256color", TermKind::Screen}, {"rxvt-unicode-256color", TermKind::Rxvt},
        {"urxvt", TermKind::Rxvt},           {"alacritty", TermKind::Xterm},
        {"", TermKind::Xterm},               {nullptr, TermKind::Xterm},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(TermKindFromName(name), kind) << (name ? name : "(null)");
}

// ---- The terminfo database ----------------------------------------------------------------

// The key strings of a terminfo entry, as infocmp -1 -x prints them, unescaped.
std::map<std::string, std::string> TerminfoKeys(const std::string& term) {
    // Stays empty when infocmp fails or does not know the terminal; CheckTerminfo takes the empty
    // map as its sign to skip the test.
    std::map<std::string, std::string> keys;
    int status = 0;
    std::string out = test::RunCapture("infocmp -1 -x " + term + " 2>/dev/null", &status);
    if (status != 0) return keys;
    std::size_t pos = 0;
    while (pos < out.size()) {
        std::size_t end = out.find('\n', pos);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(pos, end - pos);
        // Steps past the newline. For a last line without one, end is the size of the output, so
        // pos goes beyond it and the loop ends.
        pos = end + 1;
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] != 'k') continue;
        std::size_t eq = line.find('=', start);
        // Only string capabilities have an equals sign; the comma is infocmp's terminator and not
        // part of the value. For a line of tab, "kcuu1=\EOA,", eq is 6 and the size 12, so the
        // value below has 12 - 6 - 2 = 4 characters, "\EOA".
        if (eq == std::string::npos || line.back() != ',') continue;
        std::string name = line.substr(start, eq - start);
        std::string raw = line.substr(eq + 1, line.size() - eq - 2);
        std::string value;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            char c = raw[i];
            if (c == '^' && i + 1 < raw.size()) {
                char n = raw[++i];
                // Caret notation keeps the low five bits: ^H is 0x48, which gives 8. ^? is the
                // exception, since the mask would make it 0x1F and not DEL.
                value += n == '?' ? '\x7f' : static_cast<char>(n & 0x1F);
            } else if (c == '\\' && i + 1 < raw.size()) {
                char n = raw[++i];
                if (n == 'E' || n == 'e') value += '\x1b';
                else if (n >= '0' && n <= '7') {
                    // Octal, digit by digit: \177 is 1, then 1 x 8 + 7 = 15, then 15 x 8 + 7 =
                    // 127.
                    int v = n - '0';
                    while (i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '7')
                        v = v * 8 + (raw[++i] - '0');
                    // Terminfo strings end at a zero byte, so they can't contain one; \0 stands
                    // for the byte 0x80 instead.
                    value += static_cast<char>(v == 0 ? 0x80 : v);
                } else if (n == 'n') value += '\n';
                else if (n == 'r') value += '\r';
                else if (n == 't') value += '\t';
                else if (n == 's') value += ' ';
                else value += n;  // \\ \^ \, \:
            } else {
                value += c;
            }
        }
        keys[name] = value;
    }
    return keys;
}

// The PC codes of the function keys: plain, Shift, Ctrl, Alt.
constexpr std::uint16_t kFKeys[12][4] = {
    {0x3B00, 0x5400, 0x5E00, 0x6800}, {0x3C00, 0x5500, 0x5F00, 0x6900},
    {0x3D00, 0x5600, 0x6000, 0x6A00}, {0x3E00, 0x5700, 0x6100, 0x6B00},
    {0x3F00, 0x5800, 0x6200, 0x6C00}, {0x4000, 0x5900, 0x6300, 0x6D00},
    {0x4100, 0x5A00, 0x6400, 0x6E00}, {0x4200, 0x5B00, 0x6500, 0x6F00},
    {0x4300, 0x5C00, 0x6600, 0x7000}, {0x4400, 0x5D00, 0x6700, 0x7100},
    {0x8500, 0x8700, 0x8900, 0x8B00}, {0x8600, 0x8800, 0x8A00, 0x8C00},
};
// The gray pad keys by terminfo name: plain (Shift keeps it), Ctrl, Alt.
struct PadCaps {
    const char* plain;
    const char* modified;  // base of kUP, kUP3 ... kUP7
    std::uint16_t code, ctrl, alt;
};
constexpr PadCaps kPadCaps[] = {
    {"kcuu1", "kUP", 0x48E0, 0x8DE0, 0x9800},  {"kcud1", "kDN", 0x50E0, 0x91E0, 0xA000},
    {"kcub1", "kLFT", 0x4BE0, 0x73E0, 0x9B00}, {"kcuf1", "kRIT", 0x4DE0, 0x74E0, 0x9D00},
    {"khome", "kHOM", 0x47E0, 0x77E0, 0x9700}, {"kend", "kEND", 0x4FE0, 0x75E0, 0x9F00},
    {"kpp", "kPRV", 0x49E0, 0x84E0, 0x9900},   {"knp", "kNXT", 0x51E0, 0x76E0, 0xA100},
    {"kich1", "kIC", 0x52E0, 0x92E0, 0xA200},  {"kdch1", "kDC", 0x53E0, 0x93E0, 0xA300},
};
struct Expected {
    std::uint16_t code;
    std::uint16_t shift;
};

// Alt goes before Ctrl and Ctrl before Shift, the same order the decoder's fixed tables show. F1
// with Ctrl and Shift takes column 2, 0x5E00. The key counts from 1 to 12, hence the - 1 for the
// row.
std::uint16_t FKeyCode(int key, std::uint16_t shift) {
    int column = (shift & A) ? 3 : (shift & C) ? 2 : (shift & S) ? 1 : 0;
    return kFKeys[key - 1][column];
}

// What a terminfo key capability must decode to, for this kind of terminal.
std::optional<Expected> ExpectedFor(const std::string& cap, TermKind kind) {
    // Names that follow no numbering rule. They are looked up before the patterns below. kfnd and
    // kslt, the Find and Select keys, are expected as Home and End, and kri and kind, the scroll
    // keys, as Shift+Up and Shift+Down.
    static const std::map<std::string, Expected> fixed = {
        {"kbs", {0x0E08, 0}},   {"kcbt", {0x0F00, S}},  {"kcbt2", {0x0F00, S}},
        {"kent", {0xE00D, 0}},  {"kri", {0x48E0, S}},   {"kind", {0x50E0, S}},
        {"kpADD", {0x4E2B, 0}}, {"kpSUB", {0x4A2D, 0}}, {"kpMUL", {0x372A, 0}},
        {"kpDIV", {0xE02F, 0}}, {"kpDOT", {0x532E, 0}}, {"kpCMA", {0x532C, 0}},
        {"kpZRO", {0x5230, 0}}, {"kp5", {0x4C00, 0}},   {"kbeg", {0x4C00, 0}},
        {"ka1", {0x4737, 0}},   {"ka2", {0x4838, 0}},   {"ka3", {0x4939, 0}},
        {"kb1", {0x4B34, 0}},   {"kb3", {0x4D36, 0}},   {"kc1", {0x4F31, 0}},
        {"kc2", {0x5032, 0}},   {"kc3", {0x5133, 0}},   {"kspd", {0x2C1A, C}},
        {"kfnd", {0x47E0, 0}},  {"kslt", {0x4FE0, 0}},  {"kFND", {0x47E0, S}},
        {"kFND5", {0x77E0, C}}, {"kFND6", {0x77E0, C | S}}, {"kel", {0x75E0, C}},
    };
    // The middle pad key is the only name here whose code depends on the terminal kind without
    // being a function key: the bare centre key on the linux console, the digit 5 elsewhere.
    if (cap == "kb2") return Expected{kind == TermKind::Linux ? std::uint16_t{0x4C00}
                                                              : std::uint16_t{0x4C35}, 0};
    if (auto it = fixed.find(cap); it != fixed.end()) return it->second;
    // xterm modifier suffixes: none = Shift, 3 Alt, 4 Alt+Shift, 5 Ctrl, 6 Ctrl+Shift, 7 Ctrl+Alt
    static const std::uint16_t kSuffixShift[] = {0, 0, S, A, A | S, C, C | S, C | A};
    for (const PadCaps& pad : kPadCaps) {
        if (cap == pad.plain) return Expected{pad.code, 0};
        std::string base(pad.modified);
        if (cap.compare(0, base.size(), base) != 0) continue;
        std::string suffix = cap.substr(base.size());
        // A bare name means Shift, which is number 2 in xterm's count; otherwise one digit from 3
        // to 7 is the number itself. kRIT5 has the base kRIT and the suffix 5, so Ctrl and 0x74E0,
        // while kRIT alone keeps 0x4DE0 with Shift. Any other suffix gives -1 and the search goes
        // on.
        int n = suffix.empty() ? 2 : (suffix.size() == 1 && suffix[0] >= '3' && suffix[0] <= '7')
                                         ? suffix[0] - '0'
                                         : -1;
        if (n < 0) continue;
        std::uint16_t shift = kSuffixShift[n];
        std::uint16_t code = (shift & A) ? pad.alt : (shift & C) ? pad.ctrl : pad.code;
        return Expected{code, shift};
    }
    // The digit test keeps out names such as kfnd, on which stoi would throw. The cast is needed
    // because isdigit is undefined for negative values.
    if (cap.size() > 2 && cap[0] == 'k' && cap[1] == 'f' && std::isdigit(static_cast<unsigned char>(cap[2]))) {
        int n = std::stoi(cap.substr(2));
        int key = 0;
        std::uint16_t shift = 0;
        if (kind == TermKind::Linux || kind == TermKind::Rxvt) {
            // vt220 numbering: Shift+F1 and Shift+F2 are F11 and F12, F13-F20 Shift+F3-F10,
            // F21 and F22 Shift+F11 and Shift+F12; rxvt repeats that with Ctrl from F23.
            int group = n <= 22 ? 0 : n <= 44 ? 1 : -1;
            // Takes the Ctrl half back to the numbers of the first. kf20 stays 20, so key 10 with
            // Shift, 0x5D00. kf23 becomes 1, so F1 with Ctrl, 0x5E00. kf44 becomes 22, so F12 with
            // Ctrl and Shift, and the Ctrl code 0x8A00.
            int m = group == 1 ? n - 22 : n;
            if (group < 0) return std::nullopt;
            if (group == 1) shift |= C;
            key = m <= 12 ? m : m - 10;
            if (m > 12) shift |= S;
        } else {
            // Here the numbers run in blocks of twelve, one block per modifier. kf13 is 12 / 12 =
            // 1, Shift+F1; kf25 is block 2, Ctrl+F1; kf49 is block 4, Alt+F1. Six blocks end at
            // kf72, and a higher number has no expectation.
            static const std::uint16_t kGroupShift[] = {0, S, C, C | S, A, A | S};
            int group = (n - 1) / 12;
            if (group > 5) return std::nullopt;
            key = (n - 1) % 12 + 1;
            shift = kGroupShift[group];
        }
        return Expected{FKeyCode(key, shift), shift};
    }
    // No value makes CheckTerminfo fail, so a capability that is new in the database needs an
    // entry here or in Ignored.
    return std::nullopt;
}

// Capabilities that are no keys of a PC keyboard, or that a terminal sends for something else.
bool Ignored(const std::string& cap) {
    return cap == "kmous" || cap == "kxIN" || cap == "kxOUT";
}

void CheckTerminfo(const std::string& term, const std::vector<std::string>& required) {
    std::map<std::string, std::string> caps = TerminfoKeys(term);
    if (caps.empty()) GTEST_SKIP() << "no terminfo entry for " << term << " (infocmp missing?)";
    TermKind kind = TermKindFromName(term.c_str());
    // The loop below sees only what the entry contains, so a missing capability would pass
    // unnoticed there. This list catches it.
    for (const std::string& cap : required)
        EXPECT_TRUE(caps.count(cap)) << term << " lacks " << cap;
    int checked = 0;
    for (const auto& [cap, value] : caps) {
        if (Ignored(cap)) continue;
        std::optional<Expected> expected = ExpectedFor(cap, kind);
        ASSERT_TRUE(expected) << term << ": no expectation for " << cap << "=" << Show(value);
        // ExpectOne reports its own lines on failure, the same for every capability; the trace
        // adds which terminal and which key string were at work.
        SCOPED_TRACE(term + " " + cap + "=" + Show(value));
        ExpectOne(value, expected->code, expected->shift, kind);
        ++checked;
    }
    // Guards against an entry that was read but yielded hardly any keys, in which case the loop
    // would pass with next to nothing checked.
    EXPECT_GE(checked, static_cast<int>(required.size()));
}

const std::vector<std::string> kBasicCaps = {
    "kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend", "kpp", "knp", "kich1", "kdch1",
    "kf1",   "kf2",   "kf3",   "kf4",   "kf5",   "kf6",  "kf7", "kf8", "kf9",   "kf10",
    "kf11",  "kf12",  "kbs",
};

// Takes its arguments by value, so kBasicCaps itself stays as it is and each test gets its own
// longer list.
std::vector<std::string> With(std::vector<std::string> caps, std::vector<std::string> more) {
    caps.insert(caps.end(), more.begin(), more.end());
    return caps;
}

TEST(KeyDecoderTerminfo, Xterm256color) {
    // The additions sample every modifier group: kf13, kf25 and kf49 are the first keys of the
    // Shift, Ctrl and Alt blocks, and the pad names carry no suffix, 3 or 5.
    CheckTerminfo("xterm-256color",
                  With(kBasicCaps, {"kUP", "kRIT5", "kDN3", "kLFT5", "kHOM5", "kEND3", "kDC5",
                                    "kIC5", "kPRV5", "kNXT3", "kf13", "kf25", "kf49", "kent",
                                    "kpSUB", "kpADD", "kpMUL", "kpDIV", "kcbt"}));
}

TEST(KeyDecoderTerminfo, Screen256color) { CheckTerminfo("screen-256color", kBasicCaps); }

TEST(KeyDecoderTerminfo, Tmux256color) {
    CheckTerminfo("tmux-256color", With(kBasicCaps, {"kUP", "kRIT5", "kf13", "kf25", "kDC5"}));
}

TEST(KeyDecoderTerminfo, Linux) {
    // kf13 and kf20 are the two ends of the run that stands for Shift+F3 to Shift+F10 on this
    // console.
    CheckTerminfo("linux", With(kBasicCaps, {"kf13", "kf20", "kb2", "kcbt"}));
}

TEST(KeyDecoderTerminfo, RxvtUnicode) {
    CheckTerminfo("rxvt-unicode-256color", With(kBasicCaps, {"kUP", "kUP5", "kDC5", "kf20"}));
}

}  // namespace
}  // namespace zk

namespace zk {
namespace {

// The terminal's own key strings as an extra table, read before the built-in forms: the
// longest that the bytes start with wins, a prefix of one waits for the rest (and times out
// into what the built-in forms make of it), and the first of two with the same bytes wins.
TEST(KeyDecoderExtraTable, TheTerminalsOwnKeyStrings) {
    // Built to collide: kbs and kcub1 share the same byte, kf1 is a prefix of kf2, and kcuu1 has
    // the bytes of Alt+A. The code comes from the capability's name, so knoname, which stands for
    // no key, must leave its bytes to the built-in forms.
    const std::vector<KeyDecoder::KeyString> table = {
        {"kbs", "\b"},         {"kcuu1", "\x1b" "A"}, {"kcud1", "\x0b"}, {"kcub1", "\b"},
        {"kf1", "\x1b?p"},     {"kf2", "\x1b?pq"},    {"kcbt", "\x1bi"}, {"knoname", "\x1bz"},
    };
    struct TableCase {
        std::string bytes;
        std::vector<std::uint16_t> codes;
    };
    const TableCase cases[] = {
        {"\x1b" "A", {0x48E0}},             // Up, not Alt+A
        {"\x0b", {0x50E0}},                 // ^K is Down here, not Ctrl+K
        {"\b", {0x0E08}},                   // kbs came first
        {"\x1b?p", {0x3B00}},               // F1 once the timeout says no longer one comes
        {"\x1b?pq", {0x3C00}},              // the longer one
        {"\x1b?px", {0x3B00, 0x2D78}},      // F1, then x
        {"\x1bi", {0x0F00}},                // Shift+Tab
        {"\x1bz", {0x2C00}},                // a name the decoder does not know: Alt+z
        {"\x1b[A", {0x48E0}},               // the built-in forms still work
        {"a\x1b" "Ab", {0x1E61, 0x48E0, 0x3062}},
        {"\x1b", {0x011B}},                 // a lone Esc still times out into Esc
    };
    for (const TableCase& c : cases) {
        // The table belongs to one decoder and is set before the first byte. The late Timeout
        // matters for "\x1b?p", which matches kf1 but might still grow into kf2. In "\x1b?px" the
        // x rules that out, so F1 comes and the x is decoded by itself.
        KeyDecoder decoder;
        decoder.SetKeyStrings(table);
        decoder.Feed(c.bytes.data(), c.bytes.size(), 1000);
        decoder.Timeout(5000);
        std::vector<std::uint16_t> codes;
        KeyRecord key;
        while (decoder.Pop(key)) codes.push_back(Code(key));
        EXPECT_EQ(codes, c.codes) << Show(c.bytes);
    }
    // Without the table the same bytes are the built-in keys.
    EXPECT_EQ(Code(Decode("\x1b" "A").at(0)), 0x1E00);  // Alt+A
    // A prefix waits: nothing comes out until the rest or the timeout.
    KeyDecoder decoder;
    // The bytes come one unit of time apart, well before any deadline. After the p a whole key
    // string has matched, yet the decoder must hold it back; the q completes the longer one, and
    // F2 is there without a Timeout.
    decoder.SetKeyStrings(table);
    decoder.Feed("\x1b?", 2, 1000);
    EXPECT_TRUE(decoder.Empty());
    EXPECT_TRUE(decoder.Pending());
    decoder.Feed("p", 1, 1001);
    decoder.Feed("q", 1, 1002);
    KeyRecord key;
    ASSERT_TRUE(decoder.Pop(key));
    EXPECT_EQ(Code(key), 0x3C00);
}

}  // namespace
}  // namespace zk
