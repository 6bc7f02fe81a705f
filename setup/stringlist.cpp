// The string list: a singly linked list kept in key order, walked linearly (the longest
// table holds about two hundred entries).
#include "setup/stringlist.h"

#include <cstring>
#include <new>

#include "platform/files.h"

namespace zk {

namespace {

// Without an '=' the whole text counts as the key, so a bare "C" finds the entry "C=cl".
std::size_t KeyLength(const char* text) {
    const char* equals = std::strchr(text, '=');
    return equals ? static_cast<std::size_t>(equals - text) : std::strlen(text);
}

// Needs a capacity of at least 1: with 0 the subtraction gives -1, which becomes a huge length in
// the comparison, so nothing would be cut. ListInsert raises 0 to 1 for this reason.
void CopyCut(char* target, const char* text, std::uint16_t capacity) {
    std::size_t length = std::strlen(text);
    if (length > static_cast<std::size_t>(capacity - 1)) length = capacity - 1u;
    std::memcpy(target, text, length);
    target[length] = '\0';
}

void ReleaseEntry(StringListEntry* entry) {
    delete[] entry->text;
    delete entry;
}

}  // namespace

int ListKeyCompare(const char* a, const char* b) {
    std::size_t lengthA = KeyLength(a);
    std::size_t lengthB = KeyLength(b);
    std::size_t common = lengthA < lengthB ? lengthA : lengthB;
    for (std::size_t i = 0; i < common; ++i) {
        // Bytes compare as unsigned, so characters above 127 sort after ASCII whether or not plain
        // char is signed.
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (lengthA == lengthB) return 0;
    // When one key begins with the other, the shorter sorts first: "C=x" comes before "CPP=x",
    // whatever follows the '='.
    return lengthA < lengthB ? -1 : 1;
}

void ListInit(StringList& list) {
    list.first = nullptr;
    list.count = 0;
}

void ListFree(StringList& list) {
    StringListEntry* entry = list.first;
    while (entry) {
        // The link is read before the release, since the entry is gone afterwards.
        StringListEntry* next = entry->next;
        ReleaseEntry(entry);
        entry = next;
    }
    ListInit(list);
}

std::uint16_t ListInsert(StringList& list, const char* text, std::uint16_t capacity) {
    if (capacity == 0) capacity = 1;
    // link addresses the pointer that leads to the current entry, list.first included, so
    // inserting at the head needs no case of its own.
    StringListEntry** link = &list.first;
    while (*link) {
        int order = ListKeyCompare(text, (*link)->text);
        if (order == 0) {
            // Same key: the new text replaces the old one within the entry's own storage.
            StringListEntry* entry = *link;
            // An entry's storage never grows. One made for "A=1" with capacity 5 keeps only "A=12"
            // when "A=12345" replaces it, even if the caller passes a larger capacity.
            std::uint16_t room = capacity < entry->capacity ? capacity : entry->capacity;
            CopyCut(entry->text, text, room);
            return 0;
        }
        if (order < 0) break;
        link = &(*link)->next;
    }
    auto* entry = new (std::nothrow) StringListEntry;
    // The entry is linked in only after both allocations succeed, so running out of memory leaves
    // the list as it was.
    if (!entry) return 1;
    entry->text = new (std::nothrow) char[capacity];
    if (!entry->text) {
        delete entry;
        return 1;
    }
    entry->capacity = capacity;
    CopyCut(entry->text, text, capacity);
    entry->next = *link;
    *link = entry;
    ++list.count;
    return 0;
}

std::uint16_t ListRemove(StringList& list, const char* key) {
    for (StringListEntry** link = &list.first; *link; link = &(*link)->next) {
        int order = ListKeyCompare(key, (*link)->text);
        // The keys ascend, so once an entry sorts after the wanted key no later one can match.
        if (order < 0) return 1;
        if (order == 0) {
            StringListEntry* entry = *link;
            *link = entry->next;
            ReleaseEntry(entry);
            --list.count;
            return 0;
        }
    }
    return 1;
}

const char* ListAt(const StringList& list, std::uint16_t n) {
    const StringListEntry* entry = list.first;
    for (std::uint16_t i = 0; entry && i < n; ++i) entry = entry->next;
    return entry ? entry->text : nullptr;
}

const char* ListFind(const StringList& list, const char* key, std::int16_t* position) {
    std::int16_t index = 0;
    for (const StringListEntry* entry = list.first; entry; entry = entry->next, ++index) {
        int order = ListKeyCompare(key, entry->text);
        // On a miss *position is left untouched; callers go by the returned pointer.
        if (order < 0) return nullptr;
        if (order == 0) {
            if (position) *position = index;
            return entry->text;
        }
    }
    return nullptr;
}

std::int16_t ListCount(const StringList& list) { return list.count; }

void ListCopy(StringList& destination, const StringList& source) {
    // Copying a list onto itself would otherwise free the source before it is read.
    if (&destination == &source) return;
    ListFree(destination);
    for (const StringListEntry* entry = source.first; entry; entry = entry->next) {
        std::size_t length = std::strlen(entry->text);
        ListInsert(destination, entry->text, static_cast<std::uint16_t>(length + 2));
    }
}

std::int16_t ListFillFromFiles(StringList& list, const char* pattern, std::uint16_t filter) {
    ListInit(list);
    std::int16_t added = 0;
    HDir dir = kHdirCreate;
    FileFindBuf found{};
    // count goes in as the number of entries wanted and comes back as the number found, hence the
    // reset to 1 before each further search.
    std::uint16_t count = 1;
    Result r = DosFindFirst(pattern, &dir, filter, &found, sizeof found, &count, 0);
    // Finding nothing is an ordinary result: the list stays empty and 0 is returned, while other
    // errors give -1.
    if (r == kErrNoMoreFiles || r == kErrFileNotFound || r == kErrPathNotFound) return 0;
    if (r != 0) return -1;
    do {
        // Filter 0 keeps files that are neither read-only nor directories; any other filter keeps
        // an entry that has at least one of its bits.
        bool keep = filter == 0 ? (found.attr & (kAttrReadOnly | kAttrDirectory)) == 0
                                : (found.attr & filter) != 0;
        if (keep && count == 1) {
            char text[2 * sizeof found.name + 2];
            found.name[sizeof found.name - 1] = '\0';
            std::size_t length = std::strlen(found.name);
            std::memcpy(text, found.name, length);
            text[length] = '=';
            std::memcpy(text + length + 1, found.name, length + 1);
            // For "A.MAC" (5 characters) the text takes 11 characters and a NUL; the capacity of
            // 13 leaves one spare.
            if (ListInsert(list, text, static_cast<std::uint16_t>(2 * length + 3)) == 0) ++added;
        }
        count = 1;
    } while ((r = DosFindNext(dir, &found, sizeof found, &count)) == 0 && count == 1);
    // r still holds the reason the loop ended, and the return below tells a normal end from a
    // failed read by it.
    DosFindClose(dir);
    // A directory that could not be read to its end is not one of these files only.
    return r == 0 || r == kErrNoMoreFiles ? added : -1;
}

}  // namespace zk
