// The help file reader: where the tables and the text lie, and which entry-table words are
// help entries, on files built word by word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/helpfile.h"

namespace zk::test {
namespace {

std::string Words(const std::vector<unsigned>& words) {
    std::string out;
    for (unsigned w : words) {
        out += static_cast<char>(w & 0xFF);
        out += static_cast<char>((w >> 8) & 0xFF);
    }
    return out;
}

// Header 0x4B5A, its zero word, one word, the entry table, its zero word, the second list
// (one offset), its zero word; then padding to offset 300 and the entries.
struct File {
    std::vector<unsigned> table;
    std::string text;  // from offset 300
    std::string Build() const {
        std::vector<unsigned> words = {0x4B5A, 0, 7};
        words.insert(words.end(), table.begin(), table.end());
        words.insert(words.end(), {0, 300, 0});
        std::string out = Words(words);
        out.resize(300, '.');
        return out + text;
    }
};

TEST(HelpFile, LayoutAndEntries) {
    File file;
    std::string first = std::string("Save\tF2") + '\0';
    file.text = first + "Quit\tF3" + '\0';
    file.table = {300, 0x0011, static_cast<unsigned>(300 + first.size())};
    std::string data = file.Build();
    HelpLayout layout = HelpFindLayout(data);
    EXPECT_TRUE(layout.complete);
    EXPECT_EQ(layout.entryTable, 6u);
    EXPECT_EQ(layout.entryTableEnd, 12u);
    EXPECT_EQ(layout.secondList, 14u);
    EXPECT_EQ(layout.secondListEnd, 16u);
    EXPECT_EQ(layout.text, 18u);
    std::vector<HelpEntryAt> entries = HelpFindEntries(data, layout);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].tableWord, 6u);
    EXPECT_EQ(entries[0].start, 300u);
    EXPECT_EQ(entries[0].tab, 304u);
    EXPECT_EQ(entries[0].end, 307u);
    EXPECT_EQ(entries[1].tableWord, 10u);  // the small word between is passed over
    std::vector<HelpEntry> parsed = HelpParse(data);
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[1].function, "Quit");
    EXPECT_EQ(parsed[1].keyText, "F3");
}

TEST(HelpFile, EntriesThatAreNotFollowed) {
    struct Case {
        const char* what;
        std::vector<unsigned> table;
        std::string text;
        std::size_t entries;
    };
    const std::string good = std::string("Save\tF2") + '\0';
    const Case cases[] = {
        {"past the end", {300, 5000, 0xFFFF}, good, 1},
        {"at the end of the file", {300, 308}, good, 1},
        {"without its zero byte", {300, 308}, good + "Quit\tF3", 1},
        {"no tab", {300, 308}, good + "Quit" + '\0', 1},
        {"nothing after the tab", {300, 308}, good + "Quit\t" + '\0', 1},
        {"empty", {300, 308}, good + '\0', 1},
        {"256 or less", {256, 300}, good, 1},
        {"into the middle of an entry: read from there", {300, 302}, good, 2},
    };
    for (const Case& c : cases) {
        File file;
        file.table = c.table;
        file.text = c.text;
        EXPECT_EQ(HelpFindEntries(file.Build(), HelpFindLayout(file.Build())).size(), c.entries)
            << c.what;
    }
}

TEST(HelpFile, OffsetsIntoTheTablesAndMissingEndWords) {
    // An entry table long enough to pass offset 256: an offset into it is no entry even where
    // its bytes look like one.
    std::vector<unsigned> words = {0x4B5A, 0, 7};
    for (int i = 0; i < 140; ++i) words.push_back(0x0009);  // tabs, and no entries
    words.push_back(260);
    words.insert(words.end(), {0, 0});
    std::string data = Words(words) + "Save\tF2" + '\0';
    HelpLayout layout = HelpFindLayout(data);
    ASSERT_TRUE(layout.complete);
    EXPECT_EQ(HelpFindEntries(data, layout).size(), 0u);
    // Without the zero word of the second list, of the entry table, or of the header, the
    // file has no text, and no entries.
    const std::string cut[] = {Words({0x4B5A, 0, 7, 300, 0, 300}),
                               Words({0x4B5A, 0, 7, 300, 300}),
                               Words({0x4B5A, 7, 300}),
                               "", "\x01"};
    for (const std::string& head : cut) {
        std::string file = head;
        file.resize(300, '.');
        file += std::string("Save\tF2") + '\0';
        HelpLayout broken = HelpFindLayout(file);
        EXPECT_FALSE(broken.complete);
        EXPECT_EQ(HelpFindEntries(file, broken).size(), 0u);
    }
}

}  // namespace
}  // namespace zk::test
