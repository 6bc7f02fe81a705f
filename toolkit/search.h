// Searches in key and character arrays.
#pragma once

#include <cstdint>

#include "toolkit/keys.h"

namespace zk {

// The index of the first of count keys equal to key, or -1.
int KeyIndex(const KeyCode* keys, KeyCode key, std::uint16_t count);
// The number of keys before the 0 that ends the array.
std::uint16_t KeyCount(const KeyCode* keys);
// The index of the first chr in text, or the text's length when it has none.
std::uint16_t CharIndex(const char* text, char chr);

}  // namespace zk
