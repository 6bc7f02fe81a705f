// Help file layout and entries.
#include "toolkit/helpfile.h"

#include <algorithm>

namespace zk {

namespace {

// Finds the help entries of a help file in two steps. HelpFindLayout walks from one zero word to
// the next to bound the tables and the text; HelpFindEntries then follows the entry-table words
// into the text and keeps the usable ones. HelpParse runs both and copies the texts out, so its
// result does not depend on data staying alive.
std::uint16_t WordAt(std::string_view data, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(data[offset]) |
                                      static_cast<unsigned char>(data[offset + 1]) << 8);
}

// The byte offset of the first zero word at or after offset, or the end of the last whole
// word when there is none.
std::size_t FindZeroWord(std::string_view data, std::size_t offset, bool* found) {
    // An odd last byte is left out: 7 bytes give 6, so WordAt stays inside data.
    std::size_t words = data.size() & ~std::size_t{1};
    for (; offset + 2 <= words; offset += 2) {
        if (WordAt(data, offset) == 0) {
            *found = true;
            return offset;
        }
    }
    *found = false;
    return words;
}

}  // namespace

HelpLayout HelpFindLayout(std::string_view data) {
    HelpLayout layout;
    std::size_t words = data.size() & ~std::size_t{1};
    bool found = false;
    // With the words 5, 7, 0, 9 the zero word is at byte 4 and the entry table starts at byte 8.
    std::size_t headerEnd = FindZeroWord(data, 0, &found);
    // The header's zero word and the word after it.
    layout.entryTable = found ? std::min(headerEnd + 4, words) : words;
    bool tableEnded = false;
    layout.entryTableEnd = FindZeroWord(data, layout.entryTable, &tableEnded);
    layout.secondList = tableEnded ? layout.entryTableEnd + 2 : words;
    bool listEnded = false;
    layout.secondListEnd = FindZeroWord(data, layout.secondList, &listEnded);
    layout.complete = found && tableEnded && listEnded;
    // An incomplete layout puts the text at the end of data, so HelpFindEntries then accepts no
    // offset.
    layout.text = layout.complete ? layout.secondListEnd + 2 : data.size();
    return layout;
}

std::vector<HelpEntryAt> HelpFindEntries(std::string_view data, const HelpLayout& layout) {
    std::vector<HelpEntryAt> entries;
    for (std::size_t at = layout.entryTable; at < layout.entryTableEnd; at += 2) {
        std::size_t start = WordAt(data, at);
        if (start <= kHelpNoEntry || start < layout.text || start >= data.size()) continue;
        std::size_t end = data.find('\0', start);
        if (end == std::string_view::npos) continue;
        std::size_t tab = data.find('\t', start);
        // The tab search can run on into a later string, so a tab past this entry's zero byte does
        // not count.
        if (tab == std::string_view::npos || tab >= end || tab + 1 == end) continue;
        entries.push_back(HelpEntryAt{at, start, tab, end});
    }
    return entries;
}

std::vector<HelpEntry> HelpParse(std::string_view data) {
    std::vector<HelpEntry> parsed;
    for (const HelpEntryAt& entry : HelpFindEntries(data, HelpFindLayout(data))) {
        parsed.push_back({std::string(data.substr(entry.start, entry.tab - entry.start)),
                          std::string(data.substr(entry.tab + 1, entry.end - entry.tab - 1))});
    }
    return parsed;
}

}  // namespace zk
