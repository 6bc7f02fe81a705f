// The pieces of a separated list (PATH, ZK_DRIVES, a DOS search path, a current directory).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zk {

// The texts between the separators: n separators give n + 1 pieces, empty ones included, so
// an empty text is one empty piece. Each caller says what an empty piece means.
inline std::vector<std::string> SplitList(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        pieces.emplace_back(text.substr(start, end - start));
        if (end == text.size()) return pieces;
        start = end + 1;
    }
}

}  // namespace zk
