// The help files of the editor (ZK.HLP and the help file of every keyboard map): where their
// tables and their text lie, and which entries of the entry table are help entries. setup's
// keyboard maps and Zkcomp's decompiler both read help files through here.
//
// The layout, in 16-bit little-endian words: header words (none zero), a zero word, one word,
// the entry table up to its zero word, the second offset list up to its zero word, then the
// text of zero-terminated strings. A help entry is "function name", a tab, "key text" and a
// zero byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

// A help file that setup loads and writes is smaller than this.
constexpr std::size_t kHelpFileLimit = 8192;
// Entry-table words of this value or less are no entries.
constexpr std::uint16_t kHelpNoEntry = 256;

// Byte offsets of the parts of a help file.
struct HelpLayout {
    std::size_t entryTable = 0;     // first word of the entry table
    std::size_t entryTableEnd = 0;  // its zero word
    std::size_t secondList = 0;     // first word of the second offset list
    std::size_t secondListEnd = 0;  // its zero word
    std::size_t text = 0;           // first byte of the text
    // False when a zero word is missing: the tables then run to the end of the file and
    // the file has no text.
    bool complete = false;
};
HelpLayout HelpFindLayout(std::string_view data);

// One help entry: the entry-table word that points at it, and where its parts lie.
struct HelpEntryAt {
    std::size_t tableWord;  // byte offset of its word in the entry table
    std::size_t start;      // first byte of the function name
    std::size_t tab;        // its tab
    std::size_t end;        // its zero byte
};
// The help entries in entry-table order. An offset that points outside the text (into the
// tables or past the end), an entry without its zero byte, an empty one, one without a tab
// or with nothing after the tab, are no help entries; the rest are still read.
std::vector<HelpEntryAt> HelpFindEntries(std::string_view data, const HelpLayout& layout);

// A help entry's two texts.
struct HelpEntry {
    std::string function;
    std::string keyText;
};
std::vector<HelpEntry> HelpParse(std::string_view data);

}  // namespace zk
