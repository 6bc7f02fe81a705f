// Makes the project's standard help file ZK.HLP from the readable table of editor functions
// (functions.txt next to this file):
//
//     make_standard_help TABLE OUTPUT
//
// The help file: two header words, the zero word that ends the header, one word, the entry
// table (a small word that is no entry, then the offset of every function's entry), its zero
// word, the second offset list (the offsets of the headings), its zero word, and the text: an
// introduction, then each heading followed by its entries "function name", tab, "key text".
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kLimit = 8192;  // a help file is smaller than this

const char kIntroduction[] =
    "Press the key shown after a function to use it. The keys can be moved to other "
    "functions with the keyboard map editor of setup: the editor then reads the map and "
    "its help file from the Z directory, and this help shows the keys of the map in force. "
    "Functions without a key are reached through the command line.";

struct Replacement {
    const char* from;
    const char* to;
};
// Arrow keys in key texts, and the arrow characters in function names.
constexpr Replacement kKeyAliases[] = {
    {"ShftUp", "Shft\x18"},   {"ShftDown", "Shft\x19"}, {"ShftRight", "Shft\x1A"},
    {"ShftLeft", "Shft\x1B"}, {"CtrlRight", "Ctrl\x1A"}, {"CtrlLeft", "Ctrl\x1B"},
};
constexpr Replacement kNameArrows[] = {
    {"{up}", "\x18"}, {"{down}", "\x19"}, {"{right}", "\x1A"}, {"{left}", "\x1B"},
};

std::string Trim(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string KeyText(const std::string& key) {
    if (key == "-") return " ";
    for (const Replacement& alias : kKeyAliases) {
        if (key == alias.from) return alias.to;
    }
    return key;
}

std::string FunctionName(std::string name) {
    for (const Replacement& arrow : kNameArrows) {
        for (std::size_t at; (at = name.find(arrow.from)) != std::string::npos;)
            name.replace(at, std::string(arrow.from).size(), arrow.to);
    }
    return name;
}

void PutWord(std::string& out, std::size_t word) {
    out += static_cast<char>(word & 0xFF);
    out += static_cast<char>((word >> 8) & 0xFF);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_standard_help TABLE OUTPUT\n";
        return 2;
    }
    std::ifstream table(argv[1]);
    if (!table) {
        std::cerr << "make_standard_help: cannot read " << argv[1] << "\n";
        return 1;
    }
    // Each piece of text and whether it is a heading.
    std::vector<std::pair<std::string, bool>> pieces;
    std::string line;
    int lineNumber = 0;
    while (std::getline(table, line)) {
        ++lineNumber;
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3) {
                std::cerr << argv[1] << ":" << lineNumber << ": a heading is [text]\n";
                return 1;
            }
            pieces.emplace_back(line.substr(1, line.size() - 2), true);
            continue;
        }
        std::size_t gap = line.find_first_of(" \t");
        std::string name = gap == std::string::npos ? "" : Trim(line.substr(gap));
        if (name.empty()) {
            std::cerr << argv[1] << ":" << lineNumber << ": a function is KEY NAME\n";
            return 1;
        }
        pieces.emplace_back(FunctionName(name) + "\t" + KeyText(line.substr(0, gap)), false);
    }

    std::size_t entries = 0, headings = 0;
    for (const auto& piece : pieces) (piece.second ? headings : entries)++;
    // Header (2), its zero word, one word, the entry table with its small word and its
    // zero word, the second list and its zero word.
    std::size_t textStart = 2 * (2 + 1 + 1 + (1 + entries + 1) + (headings + 1));
    std::string text = std::string(kIntroduction) + '\0';
    std::vector<std::size_t> entryOffsets, headingOffsets;
    for (const auto& piece : pieces) {
        (piece.second ? headingOffsets : entryOffsets).push_back(textStart + text.size());
        text += piece.first + '\0';
    }
    std::string file;
    PutWord(file, 0x4B5A);
    PutWord(file, 0x0100);
    PutWord(file, 0);
    PutWord(file, 0x0001);
    PutWord(file, 0x0010);  // a word of 256 or less is no entry; the editor keeps it
    for (std::size_t offset : entryOffsets) PutWord(file, offset);
    PutWord(file, 0);
    for (std::size_t offset : headingOffsets) PutWord(file, offset);
    PutWord(file, 0);
    file += text;
    if (file.size() >= kLimit || entryOffsets.empty() || entryOffsets.front() <= 256) {
        std::cerr << "make_standard_help: the table does not make a help file (" << file.size()
                  << " bytes)\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out) {
        std::cerr << "make_standard_help: cannot write " << argv[2] << "\n";
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
