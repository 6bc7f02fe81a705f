// The macro source language: bytes written for key names, counts and quoted texts, the
// report with its error lines and summary, and the size limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "tests/zkcomp/zkcomp_support.h"
#include "zkcomp/compiler.h"
#include "zkcomp/keytables.h"

namespace zk {
namespace {

using test::Bytes;
using test::Hex;

constexpr char kHead[] = "Zkcomp: Macro compiler/decompiler - version 2.0\n\nT.MMM\n";

struct Compiled {
    std::int16_t result;
    std::string macro;
    std::string report;
};

Compiled Compile(const std::string& source) {
    Compiled c;
    std::ostringstream report;
    c.result = MacroCompileText(source, "T.MMM", c.macro, report);
    c.report = report.str();
    return c;
}

struct BytesCase {
    const char* line;
    const char* bytes;  // without the end word
};

TEST(Compile, BytesOfOneLine) {
    const BytesCase cases[] = {
        {"Down", "00 50"},
        {"Down 2", "00 50 00 50"},
        {"Down 3", "03 FF 00 50"},
        {"Down  5", "00 50"},  // the count starts right after the one blank that ends the name
        {"Down 12345", "FF FF 00 50 FF FF 00 50 FF FF 00 50 FF FF 00 50 D6 FF 00 50"},  // 1234
        {"Down 256", "FF FF 00 50 01 FF 00 50"},
        {"Down 0007", "07 FF 00 50"},
        {"Down;3", "03 FF 00 50"},
        {"\tDown\t2", "00 50 00 50"},
        {"down", "00 50"},
        {"DOWN", "00 50"},
        {"Down Up", "00 50"},  // one item per line
        {"Down ; Up 3", "00 50"},
        {"Tab", "09 0F"},
        {"keypad/", "2F E0"},
        {"Ctrl[", "1B 1A"},
        {"Alt-", "00 82"},
        {"ShftUp", "E0 48"},
        {"CtrlZ", "1A 2C"},
        {"\"x\" 300", "FF FF 78 2D 2D FF 78 2D"},
        {"\"aaab\"", "03 FF 61 1E 62 30"},
        {"\"abc\" 2", "61 1E 62 30 63 2E 61 1E 62 30 63 2E"},
        {"\"M\"", "4D 00"},
        {"\"m\"", "6D 00"},
        {"\"a\"b\"", "61 1E 22 28 62 30"},
        {"\"a\" 2", "61 1E 61 1E"},  // two copies are no run
        {"\"aa\" 2", "04 FF 61 1E"},
        {"\"aaa\"", "03 FF 61 1E"},
        {"\"abbbbc\"", "61 1E 04 FF 62 30 63 2E"},
        {"\"aab\" 2", "61 1E 61 1E 62 30 61 1E 61 1E 62 30"},  // runs count within a copy
        {"\" ;x\"", "20 39 3B 27 78 2D"},
        {"  \"Ab\" 2 ; two", "41 1E 62 30 41 1E 62 30"},
        {"\"x\"5", "78 2D"},       // the character after the quote is skipped
        {"\"x\" 5", "05 FF 78 2D"},
        {"\"ab\" note 3", "61 1E 62 30"},
        {"\"\"", ""},
        {"\"ab\" 0", ""},
        {"\"\t\x1b\"", "09 0F 1B 01"},
        {"; a comment", ""},
        {"  ;\"quoted\"", ""},
        {";Down", ""},
    };
    for (const BytesCase& c : cases) {
        Compiled out = Compile(std::string(c.line) + "\r\n");
        EXPECT_EQ(out.result, 0) << c.line << "\n" << out.report;
        std::string expected = Bytes(c.bytes) + std::string(2, '\0');
        EXPECT_EQ(Hex(out.macro), Hex(expected)) << c.line;
        std::size_t size = expected.size();
        EXPECT_EQ(out.report, kHead + ("macro compiled to " + std::to_string(size) + " bytes.\n"))
            << c.line;
    }
}

TEST(Compile, LineEnds) {
    // CR LF, LF and a last line without a line end; empty and comment lines count as lines.
    Compiled out = Compile("Down\r\n\r\nUp\n; note\nLeft");
    EXPECT_EQ(Hex(out.macro), "00 50 00 48 00 4B 00 00");
    // A lone CR is part of the line: here of a name that does not exist.
    out = Compile("Down\rUp\n");
    EXPECT_EQ(out.result, 4);
    EXPECT_EQ(out.report, std::string(kHead) + "T.MMM(1) : error: syntax error: Down\rUp\n" +
                              "1 errors in 1 lines.\n");
    // Of CR CR LF only the second CR belongs to the line end; the first stays in the line.
    out = Compile("Dwn\r\r\nUp\r\r\r\n");
    EXPECT_EQ(out.report, std::string(kHead) + "T.MMM(1) : error: syntax error: Dwn\r\n" +
                              "T.MMM(2) : error: syntax error: Up\r\r\n" +
                              "2 errors in 2 lines.\n");
}

TEST(Compile, OnlyCommentsGiveTheEndWord) {
    Compiled out = Compile("; nothing\r\n\r\n   ;   \r\n");
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(Hex(out.macro), "00 00");
    EXPECT_EQ(out.report, std::string(kHead) + "macro compiled to 2 bytes.\n");
    out = Compile("");
    EXPECT_EQ(out.report, std::string(kHead) + "macro compiled to 2 bytes.\n");
}

struct ErrorCase {
    const char* line;
    const char* message;
};

TEST(Compile, ErrorLines) {
    const ErrorCase cases[] = {
        {"Dwn", "syntax error: Dwn"},
        {"Down5", "syntax error: Down5"},
        {"Down 0", "syntax error: Down"},
        {"Down 00 x", "syntax error: Down"},
        {"   ", "syntax error: "},
        {" \t ", "syntax error: "},
        {"Dow", "syntax error: Dow"},
        {"F13;x", "syntax error: F13"},
        {"\"abc", "no ending quote: \"abc"},
        {"  \"abc", "no ending quote:   \"abc"},
        {"\"", "no ending quote: \""},
        {"Down\"", "syntax error: Down\""},
    };
    for (const ErrorCase& c : cases) {
        Compiled out = Compile(std::string("Up\r\n") + c.line + "\r\n");
        EXPECT_EQ(out.result, 4) << c.line;
        EXPECT_EQ(out.macro, "") << c.line;
        EXPECT_EQ(out.report, std::string(kHead) + "T.MMM(2) : error: " + c.message + "\n" +
                                  "1 errors in 2 lines.\n")
            << c.line;
    }
}

TEST(Compile, EveryLineIsParsedAndCounted) {
    Compiled out = Compile("Down\r\n\r\nDwn\r\n; c\r\n\"abc\r\n   \r\nUp\r\n");
    EXPECT_EQ(out.result, 4);
    EXPECT_EQ(out.macro, "");
    EXPECT_EQ(out.report, std::string(kHead) +
                              "T.MMM(3) : error: syntax error: Dwn\n"
                              "T.MMM(5) : error: no ending quote: \"abc\n"
                              "T.MMM(6) : error: syntax error: \n"
                              "3 errors in 7 lines.\n");
}

TEST(Compile, LongLinesAreReadInPiecesOf255) {
    // A comment of exactly 255 characters: its line end comes as a line of its own.
    std::string comment = ";" + std::string(254, 'c');
    Compiled out = Compile(comment + "\r\nDwn\r\n");
    EXPECT_EQ(out.report, std::string(kHead) + "T.MMM(3) : error: syntax error: Dwn\n" +
                              "1 errors in 3 lines.\n");
    // A quoted text of 300 characters: the first piece has no ending quote, the rest is read
    // as a key name.
    std::string text = "\"" + std::string(300, 'x') + "\"";
    out = Compile(text + "\r\n");
    EXPECT_EQ(out.report, std::string(kHead) + "T.MMM(1) : error: no ending quote: " +
                              text.substr(0, 255) + "\n" + "T.MMM(2) : error: syntax error: " +
                              text.substr(255) + "\n" + "2 errors in 2 lines.\n");
    // A line of ten kilobytes: every piece is a line with its error.
    out = Compile(std::string(10240, 'a'));
    EXPECT_EQ(out.result, 4);
    EXPECT_NE(out.report.find("T.MMM(41) : error: syntax error: " + std::string(40, 'a') + "\n"),
              std::string::npos);
    EXPECT_NE(out.report.find("41 errors in 41 lines.\n"), std::string::npos);
}

TEST(Compile, NulEndsTheTextOfItsLineOnly) {
    Compiled out = Compile(std::string("Do\0wn\r\nUp\r\n", 11));
    EXPECT_EQ(out.result, 4);
    EXPECT_EQ(out.report, std::string(kHead) + "T.MMM(1) : error: syntax error: Do\n" +
                              "1 errors in 2 lines.\n");
    // A line that begins with NUL is empty; the lines after it are compiled.
    out = Compile(std::string("\0\0\r\nDown\r\n", 10));
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(Hex(out.macro), "00 50 00 00");
}

std::string Lines(const std::string& line, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += line + "\r\n";
    return text;
}

TEST(Compile, SizeLimit) {
    // 511 repeat records are 2044 bytes: the largest macro, 2046 bytes with its end word.
    Compiled out = Compile(Lines("Down 255", 511));
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.macro.size(), 2046u);
    EXPECT_EQ(out.report, std::string(kHead) + "macro compiled to 2046 bytes.\n");
    // One key word more passes the limit.
    out = Compile(Lines("Down 255", 511) + "Up\r\n");
    EXPECT_EQ(out.result, -1);
    EXPECT_EQ(out.macro, "");
    EXPECT_EQ(out.report, std::string(kHead) + "Error: macro file too large\n");
    // The limit stops the reading: the bad line after it is never seen; the one before is.
    out = Compile("Dwn\r\n" + Lines("Down 255", 512) + "Dwn\r\n");
    EXPECT_EQ(out.result, -1);
    EXPECT_EQ(out.report, std::string(kHead) + "T.MMM(1) : error: syntax error: Dwn\n" +
                              "1 errors in 513 lines.\n" + "Error: macro file too large\n");
    // One line can pass it on its own.
    out = Compile("\"ab\" 9999\r\n");
    EXPECT_EQ(out.result, -1);
    out = Compile("\"" + std::string(240, 'q') + "\" 9999\r\n");
    EXPECT_EQ(out.result, -1);
    EXPECT_EQ(out.report, std::string(kHead) + "Error: macro file too large\n");
}

TEST(KeyTables, NamesAndCodes) {
    ASSERT_EQ(kMacroKeyNameCount, 159u);
    // Names (case-blind) and codes are unique.
    for (std::size_t i = 0; i < kMacroKeyNameCount; ++i) {
        for (std::size_t j = i + 1; j < kMacroKeyNameCount; ++j) {
            EXPECT_FALSE(EqualNoCase(kMacroKeyNames[i].name, kMacroKeyNames[j].name)) << i;
            EXPECT_NE(kMacroKeyNames[i].code, kMacroKeyNames[j].code) << kMacroKeyNames[i].name;
        }
        EXPECT_NE(kMacroKeyNames[i].code >> 8, 0xFF) << "no key has the repeat mark as scan code";
    }
    const MacroKeyName spots[] = {
        {"F1", 0x3B00},      {"f10", 0x4400},     {"F12", 0x8600},    {"KEYPAD*", 0x372A},
        {"ShftF10", 0x5D00}, {"shftnum5", 0x4CE0}, {"AltA", 0x1E00},  {"altm", 0x3200},
        {"Alt0", 0x8100},    {"Alt9", 0x8000},    {"AltF12", 0x8C00}, {"CtrlA", 0x1E01},
        {"CtrlZ", 0x2C1A},   {"Ctrl6", 0x071E},   {"CtrlF1", 0x5E00}, {"CtrlRight", 0x7400},
        {"Ctrl-", 0x0C1F},   {"Esc", 0x011B},     {"ShftEnter", 0xE00D}, {"Down", 0x5000},
    };
    for (const MacroKeyName& spot : spots) {
        KeyCode code = 0;
        EXPECT_TRUE(MacroKeyByName(spot.name, &code)) << spot.name;
        EXPECT_EQ(code, spot.code) << spot.name;
    }
    KeyCode code = 0;
    EXPECT_FALSE(MacroKeyByName("Dow", &code));
    EXPECT_FALSE(MacroKeyByName("Downx", &code));
    EXPECT_FALSE(MacroKeyByName("", &code));
    EXPECT_STREQ(MacroKeyNameOf(0x48E0), "ShftUp");
    EXPECT_EQ(MacroKeyNameOf(0x1E61), nullptr);
}

TEST(KeyTables, CharacterScanCodes) {
    const std::pair<unsigned char, KeyCode> cases[] = {
        {'a', 0x1E61}, {'A', 0x1E41}, {'M', 0x004D}, {'m', 0x006D}, {'x', 0x2D78},
        {'q', 0x1071}, {'1', 0x0231}, {'0', 0x0B30}, {')', 0x0B29}, {'^', 0x075E},
        {'"', 0x2822}, {'\'', 0x2827}, {' ', 0x3920}, {'\\', 0x2B5C}, {'|', 0x2B7C},
        {'~', 0x297E}, {'?', 0x353F}, {0x1B, 0x011B}, {0x1E, 0x071E}, {0x1F, 0x0C1F},
        {0x08, 0x0E08}, {0x09, 0x0F09}, {0x0F, 0x0F0F}, {0x11, 0x1011}, {0x0D, 0x000D},
        {0x00, 0x0000}, {0x7F, 0x007F}, {0x80, 0x0080}, {0xFF, 0x00FF},
    };
    for (const auto& c : cases) EXPECT_EQ(CharKeyCode(c.first), c.second) << int(c.first);
}

TEST(Compile, AFullDiskIsAFailure) {
    // /dev/full takes buffered writes and fails them when they are flushed.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    ByteInput input(std::string_view("Down\r\n"));
    TextReader reader(input);
    ByteOutput target(full);
    std::ostringstream report;
    EXPECT_EQ(MacroCompile(reader, "T.MMM", target, report), 4);
    EXPECT_EQ(report.str(), std::string(kHead) + "Error: writing the target file\n");
    std::fclose(full);
}

}  // namespace
}  // namespace zk
