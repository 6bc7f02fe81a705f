// A small program for the kill tests of the map save: loads a map of the Z directory (the
// drive map from ZK_DRIVES), gives one of its functions a key and saves it.
//
//     mapsave_driver MAP_PATH ENTRY KEY_NAME      (MAP_PATH such as C:\ZK\MINE)
//
// Exit status 0 when the save succeeded, 1 when it failed, 2 for bad arguments.
#include <cstdlib>

#include "platform/files.h"
#include "setup/keymap.h"
#include "tests/support/memory_console.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    if (zk::PlatFilesInit(nullptr, nullptr) != 0) return 2;
    zk::MemoryConsole console;  // the tones
    zk::PlatSetConsole(&console);
    if (zk::MapBuffersObtain() != 0) return 2;
    if (zk::MapLoadHelp(argv[1]) != 0 || zk::MapLoadPairs(argv[1]) != 0) return 2;
    auto entry = static_cast<std::uint16_t>(std::atoi(argv[2]));
    if (entry >= zk::Map().entryCount || zk::MapAssignKey(entry, argv[3]) != 0) return 2;
    return zk::MapSave(argv[1]) == 0 ? 0 : 1;
}
