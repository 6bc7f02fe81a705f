// The decompiler: items of a compiled macro, the text written for them, the function
// comments from the help file with its aliases and arrow words, and the round trip through
// the compiler.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "tests/zkcomp/zkcomp_support.h"
#include "zkcomp/compiler.h"
#include "zkcomp/decompiler.h"
#include "zkcomp/keytables.h"

namespace zk {
namespace {

using test::Bytes;
using test::HelpFixture;

std::string Decompile(const std::string& macro, const std::vector<HelpEntry>& help = {}) {
    ByteInput input(macro);
    std::string text;
    ByteOutput output(&text);
    EXPECT_EQ(MacroDecompile(input, help, output), 0);
    return text;
}

std::string Pad(const std::string& start) { return start + std::string(30 - start.size(), ' '); }

struct DecompileCase {
    const char* bytes;
    std::string text;
};

TEST(Decompile, TextOfItems) {
    const DecompileCase cases[] = {
        {"00 00", ""},
        {"", ""},
        {"00 50 00 50 00 50 00 00", Pad("Down 3") + "\r\n"},
        {"03 FF 00 50 00 00", Pad("Down 3") + "\r\n"},
        {"00 50 00 00", Pad("Down") + "\r\n"},
        {"FF FF 00 50 2D FF 00 50 00 00", Pad("Down 255") + "\r\n" + Pad("Down 45") + "\r\n"},
        // Runs of key words never continue into a repeat record.
        {"00 50 02 FF 00 50 00 00", Pad("Down") + "\r\n" + Pad("Down 2") + "\r\n"},
        {"61 1E 62 30 63 2E 00 00", "\"abc\"\r\n"},
        {"03 FF 61 1E 62 30 00 00", "\"aaab\"\r\n"},
        {"07 FF 78 2D 00 00", "\"x\" 7\r\n"},
        {"05 FF 78 2D 00 00", "\"xxxxx\"\r\n"},
        {"61 1E 06 FF 78 2D 62 30 00 00", "\"a\"\r\n\"x\" 6\r\n\"b\"\r\n"},
        {"61 1E 00 50 62 30 00 00", "\"a\"\r\n" + Pad("Down") + "\r\n\"b\"\r\n"},
        // The scan code of a literal is dropped; a code that prints nothing is still written.
        {"61 99 01 00 00 00", "\"a\x01\"\r\n"},
        {"22 28 3B 27 00 00", "\"\";\"\r\n"},
        // A truncated macro ends at the end of the data; bytes after the end word are not read.
        {"00 50 00", Pad("Down") + "\r\n"},
        {"00 50 00 00 00 48", Pad("Down") + "\r\n"},
        {"03 FF", ""},
        {"03 FF 00 00 00 48", ""},
        {"00 50 03 FF", Pad("Down") + "\r\n"},
    };
    for (const DecompileCase& c : cases) {
        EXPECT_EQ(Decompile(Bytes(c.bytes)), c.text) << c.bytes;
    }
}

TEST(Decompile, MergedRunsBeyondTheCountField) {
    // 300 equal key words are one item; compiled again the count reads four digits.
    std::string macro;
    for (int i = 0; i < 300; ++i) macro += Bytes("00 50");
    EXPECT_EQ(Decompile(macro), Pad("Down 300") + "\r\n");
}

class Help : public ::testing::Test {
protected:
    std::vector<HelpEntry> Entries(const HelpFixture& fixture) { return HelpParse(fixture.Build()); }
};

TEST_F(Help, ParsesTheEntryTable) {
    HelpFixture fixture;
    fixture.entries = {{"cursor down", "Down"},
                       {"no key", " "},
                       {"broken", ""},          // nothing after the tab
                       {"", "Up"},              // an empty function name is still an entry
                       {"line up\x18", "Shft\x18"}};
    std::vector<HelpEntry> entries = Entries(fixture);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].function, "cursor down");
    EXPECT_EQ(entries[0].keyText, "Down");
    EXPECT_EQ(entries[1].keyText, " ");
    EXPECT_EQ(entries[2].function, "");
    EXPECT_EQ(entries[3].keyText, "Shft\x18");
}

TEST_F(Help, BadFilesGiveWhatCanBeRead) {
    HelpFixture fixture;
    fixture.entries = {{"cursor down", "Down"}};
    std::string file = fixture.Build();
    // Offsets past the end of the file, and one at its last byte (an empty entry), are
    // passed over; each extra table word moves the text by two bytes.
    HelpFixture outside = fixture;
    std::uint16_t outsideSize = static_cast<std::uint16_t>(file.size() + 6);
    outside.extraOffsets = {0xFFFF, outsideSize, static_cast<std::uint16_t>(outsideSize - 1)};
    ASSERT_EQ(outside.Build().size(), outsideSize);
    std::vector<HelpEntry> entries = Entries(outside);
    ASSERT_EQ(entries.size(), 1u);
    // An entry without its zero byte at the end of the file is no entry.
    std::string cut = file.substr(0, file.size() - 1);
    EXPECT_EQ(HelpParse(cut).size(), 0u);
    // A file cut inside its entry table, or with no zero word at all, or an odd byte.
    EXPECT_EQ(HelpParse(file.substr(0, 9)).size(), 0u);
    EXPECT_EQ(HelpParse(std::string(64, '\x01')).size(), 0u);
    EXPECT_EQ(HelpParse("").size(), 0u);
    EXPECT_EQ(HelpParse("\x01").size(), 0u);
    EXPECT_EQ(HelpParse(std::string(3, '\0')).size(), 0u);
    // An entry table offset into the middle of another entry reads from there.
    HelpFixture middle = fixture;
    middle.extraOffsets = {0x0100};
    std::size_t inside = middle.Build().find("cursor down\t") + 7;
    middle.extraOffsets = {static_cast<std::uint16_t>(inside)};
    entries = Entries(middle);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].function, "down");
}

TEST_F(Help, CommentsFirstMatchAliasesAndArrowWords) {
    HelpFixture fixture;
    fixture.entries = {
        {"cursor down", "down"},          // key texts match without regard to case
        {"second down", "Down"},          // only the first match counts
        {"mark up\x18", "Shft\x18"},
        {"mark down\x19", "Shft\x19"},
        {"mark right\x1A", "shft\x1A"},
        {"mark left\x1B", "Shft\x1B"},
        {"word right", "Ctrl\x1A"},
        {"word left", "Ctrl\x1B"},
        {"not an alias", "Ctrl\x18"},
        {" leading blank", "F2"},
        {"arrow inside \x18 only", "F3"},
    };
    std::vector<HelpEntry> help = Entries(fixture);
    const std::pair<const char*, std::string> cases[] = {
        {"Down", "; cursor down"},
        {"ShftUp", "; mark upUp"},
        {"ShftDown", "; mark downDn"},
        {"ShftRight", "; mark right->"},
        {"ShftLeft", "; mark left<-"},
        {"CtrlRight", "; word right"},
        {"CtrlLeft", "; word left"},
        {"CtrlUp", ""},
        {"F2", ";  leading blank"},
        {"F3", "; arrow inside \x18 only"},
        {"F4", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FunctionComment(c.first, help), c.second) << c.first;

    std::string text = Decompile(Bytes("00 50 00 50 E0 48 00 3E 00 00"), help);
    EXPECT_EQ(text, Pad("Down 2") + "; cursor down\r\n" + Pad("ShftUp") + "; mark upUp\r\n" +
                        Pad("F4") + "\r\n");
}

// ---- round trip -------------------------------------------------------------------------------

// A random source: key names (any spelling of case) with counts, quoted texts without line
// breaks, comments and empty lines. Texts between two keys stay short, so that no decompiled
// text line passes the compiler's 255 characters.
std::string RandomSource(std::mt19937& random) {
    auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    std::string source;
    unsigned items = 1 + pick(40);
    for (unsigned i = 0; i < items; ++i) {
        switch (pick(6)) {
            case 0:
            case 1:
            case 2: {
                std::string name(kMacroKeyNames[pick(kMacroKeyNameCount)].name);
                for (char& c : name) {
                    if (pick(3) == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
                }
                source += name;
                unsigned count = pick(4) == 0 ? 1 + pick(600) : 1 + pick(4);
                if (pick(3) != 0) source += " " + std::to_string(count);
                source += pick(2) == 0 ? "   ; note\r\n" : "\r\n";
                break;
            }
            case 3:
            case 4: {
                std::string text;
                unsigned length = pick(12);
                for (unsigned n = 0; n < length; ++n) {
                    char c;
                    do {
                        c = static_cast<char>(pick(256));
                    } while (c == '\n' || c == '\r' || c == '\0');
                    // Some runs of one character, to make repeat records.
                    text.append(pick(4) == 0 ? 1 + pick(8) : 1, c);
                }
                source += "\"" + text + "\"";
                unsigned count = 1 + pick(5);
                if (pick(2) == 0 && text.size() * count <= 200) {
                    source += " " + std::to_string(count);
                }
                source += "\r\n" + std::string(kMacroKeyNames[pick(kMacroKeyNameCount)].name) +
                          "\r\n";
                break;
            }
            default:
                source += pick(2) == 0 ? "; comment \"with\" quotes\r\n" : "\r\n";
        }
    }
    return source;
}

TEST(RoundTrip, CompileDecompileCompileKeepsTheKeySequence) {
    std::mt19937 random(20240611);
    int compiled = 0;
    for (int run = 0; run < 400; ++run) {
        std::string source = RandomSource(random);
        std::string first;
        std::ostringstream report;
        std::int16_t result = MacroCompileText(source, "R.MMM", first, report);
        if (result == -1) continue;  // too large for one macro
        ASSERT_EQ(result, 0) << report.str() << source;
        ++compiled;
        std::string text = Decompile(first);
        std::string second;
        std::ostringstream again;
        ASSERT_EQ(MacroCompileText(text, "R.MMM", second, again), 0) << again.str() << text;
        EXPECT_EQ(test::KeySequence(first), test::KeySequence(second)) << source << "\n----\n"
                                                                       << text;
    }
    EXPECT_GT(compiled, 300);
}

}  // namespace
}  // namespace zk
