// Helpers of the Zkcomp tests.
#include "tests/zkcomp/zkcomp_support.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace zk::test {

std::string Hex(const std::string& data) {
    std::string text;
    char byte[4];
    for (unsigned char c : data) {
        std::snprintf(byte, sizeof byte, "%02X", c);
        if (!text.empty()) text += ' ';
        text += byte;
    }
    return text;
}

std::string Bytes(const std::string& hex) {
    std::string data;
    std::istringstream in(hex);
    std::string byte;
    while (in >> byte) data += static_cast<char>(std::stoi(byte, nullptr, 16));
    return data;
}

std::string HelpFixture::Build() const {
    auto word = [](std::string& out, std::uint16_t w) {
        out += static_cast<char>(w & 0xFF);
        out += static_cast<char>(w >> 8);
    };
    // Header words, its end, one word not read; then the tables, whose size is known once
    // the number of entries is.
    const std::uint16_t header[] = {0x4B5A, 0x0102, 0x0003};
    std::size_t tableWords = 3 + 1 + 1 + (entries.size() + 1 + extraOffsets.size()) + 1 + 1 + 1;
    std::size_t textStart = tableWords * 2;
    // The title comes first in the text and pushes the entries above offset 256.
    std::string title = "Help" + std::string(300, '.');
    std::string text = title + '\0';
    std::vector<std::uint16_t> offsets;
    for (const auto& entry : entries) {
        offsets.push_back(static_cast<std::uint16_t>(textStart + text.size()));
        text += entry.first + '\t' + entry.second + '\0';
    }
    std::string file;
    for (std::uint16_t w : header) word(file, w);
    word(file, 0);
    word(file, 0x0007);
    for (std::uint16_t offset : offsets) word(file, offset);
    word(file, 0x0011);  // 256 or less: no entry
    for (std::uint16_t extra : extraOffsets) word(file, extra);
    word(file, 0);
    word(file, static_cast<std::uint16_t>(textStart));  // the second list: the title
    word(file, 0);
    if (file.size() != textStart) std::abort();
    return file + text;
}

std::vector<std::uint16_t> KeySequence(const std::string& macro) {
    std::vector<std::uint16_t> keys;
    auto at = [&](std::size_t i) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(macro[i]) |
                                          (static_cast<unsigned char>(macro[i + 1]) << 8));
    };
    std::size_t i = 0;
    while (i + 1 < macro.size()) {
        std::uint16_t word = at(i);
        if (word == 0) break;
        if ((word >> 8) == 0xFF && i + 3 < macro.size()) {
            keys.insert(keys.end(), word & 0xFF, at(i + 2));
            i += 4;
        } else {
            keys.push_back(word);
            i += 2;
        }
    }
    return keys;
}

}  // namespace zk::test
