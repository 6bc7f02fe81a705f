// Searches in key and character arrays.
#include "toolkit/search.h"

namespace zk {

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

std::uint16_t CharIndex(const char* text, char chr) {
    std::uint16_t i = 0;
    while (text[i] != '\0' && text[i] != chr) ++i;
    return i;
}

}  // namespace zk
