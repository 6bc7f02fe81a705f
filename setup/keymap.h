// Keyboard maps: the map key-name table, the map file <name>.KBD (key pairs), the map's help
// file <name>.HLP (a copy of the standard help file ZK.HLP with other key texts), and the map
// model that setup's map editor works on: loading, validity, assigning and releasing keys,
// and saving.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"
#include "toolkit/helpfile.h"
#include "toolkit/keys.h"

namespace zk {

// ---- The map key-name table ------------------------------------------------------------------

struct MapKeyName {
    const char* name;
    KeyCode code;
};
constexpr std::size_t kMapKeyNameCount = 154;
extern const MapKeyName kMapKeyNames[kMapKeyNameCount];
// The key text of a function without a key.
constexpr char kUnassigned[] = " ";

// The code of a name (whole, without regard to case), or -1 when the table has no such name.
// A key text that begins with a blank is the unassigned marker, code 0.
long MapKeyCode(const char* name, std::size_t length);
// The first name of a code in table order, or null when no row has it.
const char* MapKeyNameOf(KeyCode code);

// ---- The map model --------------------------------------------------------------------------

constexpr std::size_t kMapMostEntries = 511;
constexpr std::size_t kMapMostPairs = 256;
// A map file of this size or more holds the most pairs.
constexpr std::size_t kMapFullFileSize = 4 * kMapMostPairs;

enum class MapHelpSource : std::uint8_t { Standard, Own, StandardMap };

struct KeyMap {
    // The help text as read and changed, and its size (always below kHelpFileLimit).
    std::uint8_t help[kHelpFileLimit];
    std::uint16_t helpSize;
    // The help entries in entry-table order, as byte offsets of their first character.
    std::uint16_t entryCount;
    std::uint16_t entry[kMapMostEntries];
    // Per entry: the code of its key text in ZK.HLP (0 when that has no code), and its group:
    // entries whose key texts in ZK.HLP are equal share a number, counted from 1.
    KeyCode standard[kMapMostEntries];
    std::uint16_t group[kMapMostEntries];
    // The key pairs.
    std::uint16_t pairCount;
    KeyCode from[kMapMostPairs];
    KeyCode to[kMapMostPairs];
    // When set, a map without files of its own starts from ZK2.
    bool fallback;
    // Where the help text came from: the map's own help file, ZK2's (the fallback), or ZK.HLP
    // (a map without a help file of its own is new). The pairs are read from the map file
    // that goes with it, so that the two always describe one binding.
    MapHelpSource source;
    // The Z directory, ending in a backslash.
    char directory[104];
};

// The loaded map; only valid between MapBuffersObtain and MapBuffersRelease.
KeyMap& Map();
// 0, or 8 when the memory cannot be had (nothing is then held).
Result MapBuffersObtain();
void MapBuffersRelease();
bool MapBuffersHeld();

// Results of MapCheck. kMapUnreadable: a directory search for one of the help files failed
// otherwise than by its absence; kMapStandardName: the name is that of the standard help
// file, which no map may replace or delete. Neither deletes anything.
enum : int {
    kMapValid = 0,
    kMapNew = -1,
    kMapDeclined = -2,
    kMapNoStandard = -3,
    kMapUnreadable = -4,
    kMapStandardName = -5,
};
// directory ends in a backslash. With ask set, an invalid map brings up MapAskRebuild.
int MapCheck(const char* directory, const char* name, bool ask);
// Whether a map name is that of the standard help file ZK.HLP (without regard to case).
bool MapIsStandardName(const char* name);
// Whether the map has both of its files and is valid; changes nothing on disk.
bool MapExists(const char* directory, const char* name);
// The question for an invalid map (the map editor's): true to rebuild it.
bool MapAskRebuild(const char* name);

// path is the directory and the map name, without extension. 0, or an error when ZK.HLP
// cannot be read or a help file is too large. A help file of the map (or of ZK2) that is
// absent is replaced as the fallback says; one that exists but cannot be read whole fails
// the load.
Result MapLoadHelp(const char* path);
// Reads the map file that goes with the help text MapLoadHelp found: none for a new map, so
// no pairs. An absent map file gives no pairs; one that exists but cannot be read whole
// gives its error (and no pairs).
Result MapLoadPairs(const char* path);
// Rebuilds the entry list from the help text.
void MapBuildEntries();

// The key text of an entry (after its tab) and its length.
const char* MapKeyText(std::uint16_t entry, std::size_t* length);
// The code of an entry's key text: 0 unassigned (or a name without a code).
KeyCode MapKeyTextCode(std::uint16_t entry);

// Each of these changes nothing and returns 111 when the help text would reach
// kHelpFileLimit, or when the pairs are full; otherwise 0.
Result MapSetKeyText(std::uint16_t entry, const char* text);
Result MapSetGroupText(std::uint16_t entry, const char* text);
// The first entry whose key text equals the text (without regard to case), whose group then
// gets the unassigned marker; -1 when none has it.
int MapFindByKeyText(const char* text);
// Binds a key (a name of the key-name table) to an entry's function. A refused assignment
// sounds the error tone.
Result MapAssignKey(std::uint16_t entry, const char* keyName);
void MapReleaseKey(std::uint16_t entry);

// Writes both files through temporary files and puts both in place only when every write
// succeeded; without pairs deletes both (with a low tone). A failure leaves the old files
// as they were, sounds the error tone and returns the error. A path whose help file is the
// standard one is refused (5) and touches nothing.
Result MapSave(const char* path);

}  // namespace zk
