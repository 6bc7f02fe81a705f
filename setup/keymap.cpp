// The keyboard map model: the help text and its entries, the key pairs, and the rules by
// which assigning and releasing keys change both.
#include "setup/keymap.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/replace.h"
#include "toolkit/findfile.h"
#include "toolkit/search.h"
#include "toolkit/sorting.h"

namespace zk {

namespace {

std::unique_ptr<KeyMap> loaded;

std::string_view HelpView(const KeyMap& map) {
    return std::string_view(reinterpret_cast<const char*>(map.help), map.helpSize);
}

std::uint16_t WordAt(const std::uint8_t* data, std::size_t offset) {
    return static_cast<std::uint16_t>(data[offset] | data[offset + 1] << 8);
}

void PutWord(std::uint8_t* data, std::size_t offset, std::uint16_t word) {
    data[offset] = static_cast<std::uint8_t>(word & 0xFF);
    data[offset + 1] = static_cast<std::uint8_t>(word >> 8);
}

// Whether an error of an open or a directory search says only that the file is not there.
bool IsAbsent(Result error) {
    return error == kErrFileNotFound || error == kErrPathNotFound || error == kErrNoMoreFiles;
}

// Reads a whole help file into the map's buffer, up to its end. A file of kHelpFileLimit
// bytes or more is refused (111); one that cannot be opened or read gives its error. The
// buffer is only changed when the file was read whole.
Result ReadHelpFile(const std::string& name, KeyMap& map) {
    HFile file = 0;
    std::uint16_t action = 0;
    Result error = DosOpen(name.c_str(), &file, &action, 0, 0, kOpenExistOpen,
                           kAccessReadWrite | kShareDenyWrite, 0);
    if (error != 0) return error;
    static std::uint8_t buffer[kHelpFileLimit];
    std::size_t size = 0;
    std::uint16_t got = 0;
    do {
        error = DosRead(file, buffer + size, static_cast<std::uint16_t>(sizeof buffer - size), &got);
        size += got;
    } while (error == 0 && got > 0 && size < sizeof buffer);
    DosClose(file);
    if (error != 0) return error;
    if (size >= kHelpFileLimit) return kErrBufferTooSmall;
    std::memcpy(map.help, buffer, size);
    map.helpSize = static_cast<std::uint16_t>(size);
    return 0;
}

// The whole of a file: 0, or the error of the open (2 when it is not there) or of a read.
Result ReadWholeFile(const std::string& name, std::string* content) {
    HFile file = 0;
    std::uint16_t action = 0;
    Result error = DosOpen(name.c_str(), &file, &action, 0, 0, kOpenExistOpen,
                           kAccessReadOnly | kShareDenyNone, 0);
    if (error != 0) return error;
    char chunk[4096];
    std::uint16_t got = 0;
    content->clear();
    while ((error = DosRead(file, chunk, sizeof chunk, &got)) == 0 && got > 0) content->append(chunk, got);
    DosClose(file);
    return error;
}

// The index of the pair with a from-code, searched from the last pair backwards as the
// editor searches; -1 when there is none.
int FindPair(const KeyMap& map, KeyCode from) {
    for (int i = map.pairCount - 1; i >= 0; --i) {
        if (map.from[i] == from) return i;
    }
    return -1;
}

void RemovePair(KeyMap& map, int index) {
    for (int i = index; i + 1 < map.pairCount; ++i) {
        map.from[i] = map.from[i + 1];
        map.to[i] = map.to[i + 1];
    }
    --map.pairCount;
}

Result AddPair(KeyMap& map, KeyCode from, KeyCode to) {
    if (map.pairCount >= kMapMostPairs) return kErrBufferTooSmall;
    map.from[map.pairCount] = from;
    map.to[map.pairCount] = to;
    ++map.pairCount;
    return 0;
}

bool IsStandardCode(const KeyMap& map, KeyCode code) {
    for (std::uint16_t e = 0; e < map.entryCount; ++e) {
        if (map.standard[e] == code) return true;
    }
    return false;
}

// A key that loses its function: a built-in key of some function then does nothing (to-code
// 0); any other key reverts to its own meaning (its pair goes).
Result ReleaseCode(KeyMap& map, KeyCode code) {
    bool standard = IsStandardCode(map, code);
    int pair = FindPair(map, code);
    if (pair >= 0) {
        if (standard) map.to[pair] = 0;
        else RemovePair(map, pair);
        return 0;
    }
    return standard ? AddPair(map, code, 0) : 0;
}

std::string Directory(const char* path) {
    std::string text = path;
    std::size_t slash = text.find_last_of("\\/:");
    return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

// Whether a map path (directory and name) would write the standard help file: by its name,
// or by a help file that is another name (a link) of ZK.HLP.
bool IsStandardPath(const char* path) {
    std::string directory = Directory(path);
    return MapIsStandardName(std::string(path).substr(directory.size()).c_str()) ||
           PlatSameFile((std::string(path) + ".HLP").c_str(), (directory + "ZK.HLP").c_str());
}

// What the directory holds of a map, without changing anything.
enum class MapFiles { NoStandard, Unreadable, New, Valid, Invalid };

MapFiles CheckFiles(const std::string& directory, const char* name, FileFindBuf* own) {
    FileFindBuf standard{};
    Result error = FindFirstFile((directory + "ZK.HLP").c_str(), &standard);
    if (error != 0) return IsAbsent(error) ? MapFiles::NoStandard : MapFiles::Unreadable;
    error = FindFirstFile((directory + name + ".HLP").c_str(), own);
    if (error != 0) return IsAbsent(error) ? MapFiles::New : MapFiles::Unreadable;
    // A map made after ZK.HLP was; one as old or older was made for other functions.
    return CompareFileTimes(own, &standard) > 0 ? MapFiles::Valid : MapFiles::Invalid;
}

}  // namespace

// ---- Key names -----------------------------------------------------------------------------

long MapKeyCode(const char* name, std::size_t length) {
    if (length > 0 && name[0] == ' ') return 0;
    for (const MapKeyName& row : kMapKeyNames) {
        if (std::strlen(row.name) == length && EqualNoCase(row.name, name, length)) return row.code;
    }
    return -1;
}

const char* MapKeyNameOf(KeyCode code) {
    for (const MapKeyName& row : kMapKeyNames) {
        if (row.code == code) return row.name;
    }
    return nullptr;
}

// ---- Buffers -------------------------------------------------------------------------------

KeyMap& Map() { return *loaded; }

Result MapBuffersObtain() {
    loaded.reset(new (std::nothrow) KeyMap{});
    return loaded ? 0 : kErrNotEnoughMemory;
}

void MapBuffersRelease() { loaded.reset(); }

bool MapBuffersHeld() { return loaded != nullptr; }

// ---- Validity and loading ------------------------------------------------------------------

bool MapIsStandardName(const char* name) {
    return std::strlen(name) == 2 && EqualNoCase(name, "ZK", 2);
}

bool MapExists(const char* directory, const char* name) {
    FileFindBuf own{};
    if (MapIsStandardName(name) || CheckFiles(directory, name, &own) != MapFiles::Valid) return false;
    return FindFirstFile((std::string(directory) + name + ".KBD").c_str(), &own) == 0;
}

int MapCheck(const char* directory, const char* name, bool ask) {
    // The map named ZK would be the standard help file itself: as old as itself, so
    // "invalid", and rebuilding it would delete ZK.HLP.
    if (MapIsStandardName(name)) return kMapStandardName;
    FileFindBuf own{};
    switch (CheckFiles(directory, name, &own)) {
        case MapFiles::NoStandard: return kMapNoStandard;
        case MapFiles::Unreadable: return kMapUnreadable;
        case MapFiles::New: return kMapNew;
        case MapFiles::Valid: return kMapValid;
        case MapFiles::Invalid: break;
    }
    if (ask && !MapAskRebuild(name)) return kMapDeclined;
    std::string map = std::string(directory) + name;
    DosDelete((map + ".HLP").c_str(), 0);
    DosDelete((map + ".KBD").c_str(), 0);
    return kMapNew;
}

void MapBuildEntries() {
    KeyMap& map = Map();
    std::string_view help = HelpView(map);
    std::vector<HelpEntryAt> entries = HelpFindEntries(help, HelpFindLayout(help));
    map.entryCount = 0;
    for (const HelpEntryAt& entry : entries) {
        if (map.entryCount >= kMapMostEntries) break;
        map.entry[map.entryCount++] = static_cast<std::uint16_t>(entry.start);
    }
}

Result MapLoadHelp(const char* path) {
    KeyMap& map = Map();
    std::string directory = Directory(path);
    std::snprintf(map.directory, sizeof map.directory, "%s", directory.c_str());
    std::string standardName = directory + "ZK.HLP";
    Result error = ReadHelpFile(standardName, map);
    if (error != 0) return error;

    // The standard codes and the groups, from the key texts of ZK.HLP.
    MapBuildEntries();
    std::uint16_t groups = 0;
    for (std::uint16_t e = 0; e < map.entryCount; ++e) {
        std::size_t length = 0;
        const char* text = MapKeyText(e, &length);
        long code = MapKeyCode(text, length);
        map.standard[e] = code < 0 ? 0 : static_cast<KeyCode>(code);
        map.group[e] = 0;
        for (std::uint16_t earlier = 0; earlier < e; ++earlier) {
            std::size_t earlierLength = 0;
            const char* earlierText = MapKeyText(earlier, &earlierLength);
            if (earlierLength == length && EqualNoCase(earlierText, text, length)) {
                map.group[e] = map.group[earlier];
                break;
            }
        }
        if (map.group[e] == 0) map.group[e] = ++groups;
    }
    std::uint16_t standardCount = map.entryCount;

    map.source = MapHelpSource::Standard;
    std::string own = std::string(path) + ".HLP";
    if (own.size() != standardName.size() ||
        !EqualNoCase(own.c_str(), standardName.c_str(), own.size())) {
        // A help file that is there but cannot be read whole fails the load: taking it as
        // absent would let the next save replace the user's map with the standard binding.
        error = ReadHelpFile(own, map);
        if (error == 0) {
            map.source = MapHelpSource::Own;
        } else if (!IsAbsent(error)) {
            return error;
        } else if (map.fallback) {
            error = ReadHelpFile(directory + "ZK2.HLP", map);
            if (error == 0) map.source = MapHelpSource::StandardMap;
            else if (!IsAbsent(error)) return error;
        }
        // A map without a help file of its own (nor ZK2's) starts as the standard binding.
        MapBuildEntries();
    }
    // Entries beyond those of ZK.HLP have no built-in key and a group of their own.
    for (std::uint16_t e = standardCount; e < map.entryCount; ++e) {
        map.standard[e] = 0;
        map.group[e] = ++groups;
    }
    return 0;
}

Result MapLoadPairs(const char* path) {
    KeyMap& map = Map();
    map.pairCount = 0;
    std::memset(map.from, 0, sizeof map.from);
    std::memset(map.to, 0, sizeof map.to);
    // The pairs come from the map file beside the help file that was read: a map file left
    // without its help file belongs to no help text and is not read.
    std::string name;
    if (map.source == MapHelpSource::Own) name = std::string(path) + ".KBD";
    else if (map.source == MapHelpSource::StandardMap) name = Directory(path) + "ZK2.KBD";
    else return 0;
    HFile file = 0;
    std::uint16_t action = 0;
    Result error = DosOpen(name.c_str(), &file, &action, 0, 0, kOpenExistOpen,
                           kAccessReadWrite | kShareDenyWrite, 0);
    if (IsAbsent(error)) return 0;
    if (error != 0) return error;
    std::uint32_t size = 0;
    error = DosChgFilePtr(file, 0, kSeekEnd, &size);
    // N pairs: from-codes first, then to-codes; a file of 1024 bytes or more holds 256, its
    // to-codes from half its size on.
    std::size_t pairs = size >= kMapFullFileSize ? kMapMostPairs : size / 4;
    std::uint32_t toStart = size >= kMapFullFileSize ? size / 2 : static_cast<std::uint32_t>(2 * pairs);
    std::uint8_t bytes[2 * kMapMostPairs];
    auto want = static_cast<std::uint16_t>(2 * pairs);
    std::uint32_t position = 0;
    // Reads the codes at an offset, all of them or an error (a short read is one: the file
    // changed under us).
    auto readCodes = [&](std::uint32_t at, KeyCode* codes) {
        std::uint16_t got = 0;
        Result failed = DosChgFilePtr(file, static_cast<std::int32_t>(at), kSeekBegin, &position);
        if (failed == 0) failed = DosRead(file, bytes, want, &got);
        if (failed == 0 && got != want) failed = kErrReadFault;
        for (std::size_t i = 0; failed == 0 && i < pairs; ++i) codes[i] = WordAt(bytes, 2 * i);
        return failed;
    };
    if (error == 0) error = readCodes(0, map.from);
    if (error == 0) error = readCodes(toStart, map.to);
    DosClose(file);
    if (error == 0) {
        map.pairCount = static_cast<std::uint16_t>(pairs);
    } else {
        std::memset(map.from, 0, sizeof map.from);
        std::memset(map.to, 0, sizeof map.to);
    }
    return error;
}

// ---- Key texts -----------------------------------------------------------------------------

const char* MapKeyText(std::uint16_t entry, std::size_t* length) {
    const KeyMap& map = Map();
    const char* text = reinterpret_cast<const char*>(map.help);
    std::size_t start = map.entry[entry];
    const char* tab = static_cast<const char*>(std::memchr(text + start, '\t', map.helpSize - start));
    const char* keyText = tab + 1;
    *length = std::strlen(keyText);
    return keyText;
}

KeyCode MapKeyTextCode(std::uint16_t entry) {
    std::size_t length = 0;
    const char* text = MapKeyText(entry, &length);
    long code = MapKeyCode(text, length);
    return code < 0 ? 0 : static_cast<KeyCode>(code);
}

Result MapSetKeyText(std::uint16_t entry, const char* text) {
    KeyMap& map = Map();
    std::size_t oldLength = 0;
    const char* old = MapKeyText(entry, &oldLength);
    std::size_t at = static_cast<std::size_t>(old - reinterpret_cast<const char*>(map.help));
    std::size_t newLength = std::strlen(text);
    if (newLength == oldLength) {
        std::memcpy(map.help + at, text, newLength);
        MapBuildEntries();
        return 0;
    }
    std::size_t size = map.helpSize - oldLength + newLength;
    if (size >= kHelpFileLimit) return kErrBufferTooSmall;
    std::memmove(map.help + at + newLength, map.help + at + oldLength,
                 map.helpSize - at - oldLength);
    std::memcpy(map.help + at, text, newLength);
    long difference = static_cast<long>(newLength) - static_cast<long>(oldLength);
    // Every offset of both lists behind the key text's first character moves with the text.
    // Words that point past the end of the file point at no text and stay as they are, so
    // that none wraps round to zero and ends its list early.
    HelpLayout layout = HelpFindLayout(HelpView(map));
    for (std::size_t word = layout.entryTable; word < layout.secondListEnd; word += 2) {
        if (word == layout.entryTableEnd) continue;
        std::uint16_t offset = WordAt(map.help, word);
        if (offset != 0 && offset > at && offset <= map.helpSize)
            PutWord(map.help, word, static_cast<std::uint16_t>(offset + difference));
    }
    map.helpSize = static_cast<std::uint16_t>(size);
    MapBuildEntries();
    return 0;
}

Result MapSetGroupText(std::uint16_t entry, const char* text) {
    KeyMap& map = Map();
    std::uint16_t group = map.group[entry];
    for (std::uint16_t e = 0; e < map.entryCount; ++e) {
        if (map.group[e] != group) continue;
        Result error = MapSetKeyText(e, text);
        if (error != 0) return error;
    }
    return 0;
}

int MapFindByKeyText(const char* text) {
    KeyMap& map = Map();
    std::size_t length = std::strlen(text);
    for (std::uint16_t e = 0; e < map.entryCount; ++e) {
        std::size_t keyLength = 0;
        const char* key = MapKeyText(e, &keyLength);
        if (keyLength == length && EqualNoCase(key, text, length)) {
            MapSetGroupText(e, kUnassigned);  // a shorter text always fits
            return e;
        }
    }
    return -1;
}

Result MapAssignKey(std::uint16_t entry, const char* keyName) {
    KeyMap& map = Map();
    long named = MapKeyCode(keyName, std::strlen(keyName));
    if (named <= 0) return kErrInvalidParameter;
    auto code = static_cast<KeyCode>(named);
    // The assignment is all or nothing: a copy of the map comes back when any step is
    // refused (a help text that would reach its limit, or no room for another pair).
    std::unique_ptr<KeyMap> before(new (std::nothrow) KeyMap(map));
    if (!before) {
        Beep();
        return kErrNotEnoughMemory;
    }
    MapFindByKeyText(keyName);  // the function that holds the key loses it
    KeyCode standard = map.standard[entry];
    KeyCode old = MapKeyTextCode(entry);
    Result error = 0;
    int pair = FindPair(map, code);
    if (pair >= 0) {
        map.to[pair] = standard;
        if (code == standard) RemovePair(map, pair);
    } else if (code != standard) {
        error = AddPair(map, code, standard);
    }
    if (error == 0 && old != 0) error = ReleaseCode(map, old);
    if (error == 0) error = MapSetGroupText(entry, keyName);
    if (error != 0) {
        map = *before;
        Beep();
    }
    return error;
}

void MapReleaseKey(std::uint16_t entry) {
    KeyMap& map = Map();
    std::size_t length = 0;
    const char* text = MapKeyText(entry, &length);
    if (text[0] == ' ') return;  // no key to take away
    std::string key(text, length);
    // A key text outside the key-name table (a hand-made help file) has no code: no pair
    // changes, but the function still loses the text.
    long code = MapKeyCode(key.c_str(), key.size());
    std::unique_ptr<KeyMap> before(new (std::nothrow) KeyMap(map));
    if (!before || (code > 0 && ReleaseCode(map, static_cast<KeyCode>(code)) != 0)) {
        if (before) map = *before;
        Beep();
        return;
    }
    MapFindByKeyText(key.c_str());
    // Should a hand-made help file give the text to an earlier function too, that one lost
    // it above; this one loses it all the same.
    if (MapKeyText(entry, &length)[0] != ' ') MapSetGroupText(entry, kUnassigned);
}

// ---- Saving --------------------------------------------------------------------------------

Result MapSave(const char* path) {
    KeyMap& map = Map();
    std::string base = path;
    // The map named ZK would write or delete the standard help file.
    if (IsStandardPath(path)) {
        Beep();
        return kErrAccessDenied;
    }
    if (map.pairCount == 0) {
        // The map is the built-in binding: it needs no files.
        DosBeep(200, 200);
        DosDelete((base + ".KBD").c_str(), 0);
        DosDelete((base + ".HLP").c_str(), 0);
        return 0;
    }
    std::uint8_t pairs[4 * kMapMostPairs];
    for (std::uint16_t i = 0; i < map.pairCount; ++i) {
        PutWord(pairs, 2 * i, map.from[i]);
        PutWord(pairs, 2 * (map.pairCount + i), map.to[i]);
    }
    HFile kbd = 0;
    HFile hlp = 0;
    Result error = DosReplaceBegin((base + ".KBD").c_str(), &kbd);
    if (error == 0) {
        error = DosReplaceBegin((base + ".HLP").c_str(), &hlp);
        if (error != 0) DosReplaceAbandon(kbd);
    }
    if (error == 0) {
        std::uint16_t written = 0;
        std::uint16_t size = static_cast<std::uint16_t>(4 * map.pairCount);
        Result kbdError = DosWrite(kbd, pairs, size, &written);
        if (kbdError == 0 && written != size) kbdError = kErrWriteFault;
        Result hlpError = DosWrite(hlp, map.help, map.helpSize, &written);
        if (hlpError == 0 && written != map.helpSize) hlpError = kErrWriteFault;
        error = kbdError != 0 ? kbdError : hlpError;
        if (error != 0) {
            DosReplaceAbandon(kbd);
            DosReplaceAbandon(hlp);
        } else {
            // The map file goes in place first; should the help file then fail to go in
            // place, the old map file is put back, so the pair never disagrees.
            std::string kbdName = base + ".KBD";
            std::string oldKbd;
            Result oldError = ReadWholeFile(kbdName, &oldKbd);
            bool hadKbd = oldError == 0;
            if (!hadKbd && !IsAbsent(oldError)) {
                // An old map file that cannot be read could not be put back: nothing goes
                // in place.
                error = oldError;
                DosReplaceAbandon(kbd);
                DosReplaceAbandon(hlp);
            } else if ((error = DosReplaceCommit(kbd)) != 0) {
                DosReplaceAbandon(hlp);
            } else if ((error = DosReplaceCommit(hlp)) != 0) {
                if (hadKbd) DosReplaceFile(kbdName.c_str(), oldKbd.data(),
                                           static_cast<std::uint32_t>(oldKbd.size()));
                else DosDelete(kbdName.c_str(), 0);
            }
        }
    }
    if (error != 0) Beep();
    return error;
}

}  // namespace zk
