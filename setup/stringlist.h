// setup's sorted container of key=value texts: the settings file's list tables and the
// working copies of the list pages. Entries are kept in key order at all times and a key
// occurs at most once.
#pragma once

#include <cstdint>

namespace zk {

struct StringListEntry {
    StringListEntry* next = nullptr;
    char* text = nullptr;  // owned; capacity fixed when the entry was made
    std::uint16_t capacity = 0;
};

// The head is a plain value; its owner releases it with ListFree.
struct StringList {
    StringListEntry* first = nullptr;
    std::int16_t count = 0;
};

// The key of a text: everything before its first '=' (the whole text when there is none).
// Negative when a's key sorts before b's, 0 when equal, positive after.
int ListKeyCompare(const char* a, const char* b);

void ListInit(StringList& list);
void ListFree(StringList& list);
// 0 stored (a text with an existing key replaces that entry's text), 1 out of memory.
// The text is cut to capacity - 1 characters.
std::uint16_t ListInsert(StringList& list, const char* text, std::uint16_t capacity);
// 0 removed, 1 no entry with that key. key may be a bare key or a whole key=value text.
std::uint16_t ListRemove(StringList& list, const char* key);
// The text of the n-th entry in key order, or null.
const char* ListAt(const StringList& list, std::uint16_t n);
// The stored text with the same key, or null; *position (when given) gets its index.
const char* ListFind(const StringList& list, const char* key, std::int16_t* position = nullptr);
std::int16_t ListCount(const StringList& list);
// Releases the destination's entries, then copies every source text (capacity length + 2).
void ListCopy(StringList& destination, const StringList& source);
// Makes the list empty (without releasing) and adds NAME.EXT=NAME.EXT for every file that
// the pattern finds and the filter keeps; returns how many were added, or -1 when the
// directory could not be read (the list then holds the files read before the failure).
std::int16_t ListFillFromFiles(StringList& list, const char* pattern, std::uint16_t filter);

}  // namespace zk
