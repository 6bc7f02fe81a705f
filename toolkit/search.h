// Searches in key and character arrays, and texts compared without case.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/keys.h"

namespace zk {

// The index of the first of count keys equal to key, or -1.
int KeyIndex(const KeyCode* keys, KeyCode key, std::uint16_t count);
// The number of keys before the 0 that ends the array.
std::uint16_t KeyCount(const KeyCode* keys);
// The index of the first chr in text, or the text's length when it has none.
std::uint16_t CharIndex(const char* text, char chr);

// Texts compared with the ASCII letters folded to one case: the first length characters of a
// and b, or the start of text against the whole of prefix.
bool EqualNoCase(const char* a, const char* b, std::size_t length);
bool StartsWithNoCase(const char* text, const char* prefix);

}  // namespace zk
