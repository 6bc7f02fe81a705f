// Arbitrary help files and map files through the keyboard map model: loading, assigning,
// releasing and finding keys, setting key texts, sorting the editor's display, and saving.
// The help text must stay below its limit with its entries whole, the files of the map must
// not change before the save, and the save must write exactly the model's pairs and text.
//
// Input: a 16-bit length and that many bytes of ZK.HLP, then the same for the map's own help
// file (length 0: none) and for its map file (length 0: none), then one flag byte (bit 0 the
// fallback to ZK2, bit 1 a ZK2 made of the map's files), then operations of three bytes each.
#include <stdlib.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "setup/keymap.h"
#include "setup/mapeditor.h"
#include "tests/support/memory_console.h"
#include "toolkit/helpfile.h"

namespace {

std::string directory;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

std::string ReadFile(const std::string& name) {
    std::ifstream in(directory + "/ZK/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool Exists(const std::string& name) { return std::filesystem::exists(directory + "/ZK/" + name); }

void WriteFile(const std::string& name, const std::string& content, long time) {
    std::string path = directory + "/ZK/" + name;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }
    struct utimbuf times {};
    times.actime = time;
    times.modtime = time;
    utime(path.c_str(), &times);
}

// A length-prefixed piece of the input.
std::string Take(const std::uint8_t*& data, std::size_t& size) {
    if (size < 2) {
        size = 0;
        return "";
    }
    std::size_t length = data[0] | data[1] << 8;
    data += 2;
    size -= 2;
    if (length > size) length = size;
    std::string piece(reinterpret_cast<const char*>(data), length);
    data += length;
    size -= length;
    return piece;
}

void CheckModel() {
    const zk::KeyMap& map = zk::Map();
    Check(map.helpSize < zk::kHelpFileLimit);
    Check(map.pairCount <= zk::kMapMostPairs);
    std::string_view help(reinterpret_cast<const char*>(map.help), map.helpSize);
    std::vector<zk::HelpEntryAt> entries = zk::HelpFindEntries(help, zk::HelpFindLayout(help));
    std::size_t count = entries.size() < zk::kMapMostEntries ? entries.size() : zk::kMapMostEntries;
    Check(map.entryCount == count);
    for (std::uint16_t e = 0; e < map.entryCount; ++e) {
        Check(map.entry[e] == entries[e].start);
        std::size_t length = 0;
        const char* text = zk::MapKeyText(e, &length);
        Check(text == help.data() + entries[e].tab + 1);
        Check(length == entries[e].end - entries[e].tab - 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/fuzz_keymap.XXXXXX";
    directory = mkdtemp(pattern);
    std::filesystem::create_directories(directory + "/ZK");
    std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(directory, error);
    });
    // Every drive letter is the temporary directory: nothing outside it can be touched.
    std::string drives;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (!drives.empty()) drives += ':';
        drives += std::string(1, letter) + "=" + directory;
    }
    if (zk::PlatFilesInit(drives.c_str(), nullptr) != 0) std::abort();
    static zk::MemoryConsole console;  // the tones
    zk::PlatSetConsole(&console);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::error_code error;
    for (const char* name : {"ZK.HLP", "MINE.HLP", "MINE.KBD", "ZK2.HLP", "ZK2.KBD", "OUT.HLP", "OUT.KBD"})
        std::filesystem::remove(directory + "/ZK/" + name, error);
    const long old = 946684800;  // ZK.HLP older than the map
    std::string standard = Take(data, size);
    std::string own = Take(data, size);
    std::string pairs = Take(data, size);
    std::uint8_t flags = size > 0 ? data[0] : 0;
    if (size > 0) {
        ++data;
        --size;
    }
    WriteFile("ZK.HLP", standard, old);
    if (!own.empty()) WriteFile(flags & 2 ? "ZK2.HLP" : "MINE.HLP", own, old + 100);
    if (!pairs.empty()) WriteFile(flags & 2 ? "ZK2.KBD" : "MINE.KBD", pairs, old + 100);

    if (zk::MapBuffersObtain() != 0) return 0;
    zk::Map().fallback = (flags & 1) != 0;
    zk::MapCheck("C:\\ZK\\", "MINE", false);
    bool loaded = zk::MapLoadHelp("C:\\ZK\\MINE") == 0 && zk::MapLoadPairs("C:\\ZK\\MINE") == 0;
    if (loaded) {
        CheckModel();
        for (; size >= 3; data += 3, size -= 3) {
            zk::KeyMap& map = zk::Map();
            if (map.entryCount == 0) break;
            auto entry = static_cast<std::uint16_t>(data[1] % map.entryCount);
            const char* name = zk::kMapKeyNames[data[2] % zk::kMapKeyNameCount].name;
            switch (data[0] % 5) {
                case 0: zk::MapAssignKey(entry, name); break;
                case 1: zk::MapReleaseKey(entry); break;
                case 2: zk::MapFindByKeyText(name); break;
                case 3: zk::MapSetGroupText(entry, name); break;
                default:
                    zk::MapEditor().order = data[2] & 1 ? zk::MapSortOrder::ByKey : zk::MapSortOrder::ByFunction;
                    zk::MapBuildDisplay();
                    Check(zk::MapEditor().display.size() <= map.entryCount);
                    break;
            }
            CheckModel();
        }
        // Nothing on disk has changed before the save (an invalid map was deleted by the
        // check, which the map editor asks about first).
        if (!(flags & 2)) {
            if (Exists("MINE.HLP")) Check(ReadFile("MINE.HLP") == own);
            if (Exists("MINE.KBD")) Check(ReadFile("MINE.KBD") == pairs);
        }
        Check(ReadFile("ZK.HLP") == standard);
        const zk::KeyMap& map = zk::Map();
        std::string help(reinterpret_cast<const char*>(map.help), map.helpSize);
        std::string codes;
        auto word = [&codes](std::uint16_t w) {
            codes += static_cast<char>(w & 0xFF);
            codes += static_cast<char>(w >> 8);
        };
        for (std::uint16_t i = 0; i < map.pairCount; ++i) word(map.from[i]);
        for (std::uint16_t i = 0; i < map.pairCount; ++i) word(map.to[i]);
        Check(zk::MapSave("C:\\ZK\\OUT") == 0);
        Check(Exists("OUT.KBD") == (map.pairCount > 0));
        if (map.pairCount > 0) {
            Check(ReadFile("OUT.KBD") == codes);
            Check(ReadFile("OUT.HLP") == help);
        } else {
            Check(!Exists("OUT.HLP"));
        }
    }
    zk::MapBuffersRelease();
    return 0;
}
