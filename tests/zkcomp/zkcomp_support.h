// Helpers of the Zkcomp tests: byte texts in hex, a ZK.HLP builder, compiled-macro expansion.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zk::test {

// "00 50 03 FF" for the bytes of data.
std::string Hex(const std::string& data);
// The bytes of "00 50 03 FF".
std::string Bytes(const std::string& hex);

// A standard help file as the editor's help files are laid out: header words, the zero word
// that ends the header, one word, the entry table (offsets above 256, with a small word that
// is no entry among them), its zero word, a second offset list and its zero word, then the
// text: a title and the entries "function\tkey text\0".
struct HelpFixture {
    std::vector<std::pair<std::string, std::string>> entries;  // function, key text
    std::vector<std::uint16_t> extraOffsets;  // raw words appended to the entry table
    std::string Build() const;
};

// The key codes a compiled macro replays: repeat records expanded, up to the end word.
std::vector<std::uint16_t> KeySequence(const std::string& macro);

}  // namespace zk::test
