// Searches in key and character arrays, and texts compared without case.
#include "toolkit/search.h"

namespace zk {

// The int result keeps -1 apart from every 16-bit index. A key of 0 does not end this search; only
// count does.
int KeyIndex(const KeyCode* keys, KeyCode key, std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i) {
        if (keys[i] == key) return i;
    }
    return -1;
}

std::uint16_t KeyCount(const KeyCode* keys) {
    std::uint16_t count = 0;
    while (keys[count] != 0) ++count;
    return count;
}

// Searching for NUL also gives the length.
std::uint16_t CharIndex(const char* text, char chr) {
    std::uint16_t i = 0;
    while (text[i] != '\0' && text[i] != chr) ++i;
    return i;
}

namespace {

char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Does not stop at a NUL, so both texts need length readable characters. Length 0 is equal.
bool EqualNoCase(const char* a, const char* b, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (Fold(a[i]) != Fold(b[i])) return false;
    }
    return true;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        // A text shorter than prefix fails here, as its NUL differs from the prefix character.
        if (Fold(*text) != Fold(*prefix)) return false;
    }
    return true;
}

}  // namespace zk
