// Makes the distribution's sample keyboard map LAPTOP (LAPTOP.KBD and LAPTOP.HLP) from the
// standard help file, through setup's own map model, as the map editor would save it. The
// map moves the functions whose built-in keys a keyboard without a numeric keypad, or a
// terminal, cannot send (the keypad's plus, minus and centre key, Ctrl+Backspace and
// Ctrl+Enter) to Ctrl letters that no function of the standard binding holds.
//   make_sample_map DIRECTORY    DIRECTORY holds ZK.HLP; the map's two files are written there
//
// A map's help file is valid only while it is newer than ZK.HLP (by the two-second clock of
// the file dates), so the two files get a time two seconds past ZK.HLP's when they would not
// be newer otherwise: the map made in the same second as the help file stays valid, also
// after the installer has copied both with their dates.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files.h"
#include "setup/keymap.h"

namespace {

struct Move {
    const char* function;
    const char* key;
};
constexpr Move kMoves[] = {
    {"Copy block to scrap", "CtrlK"},  // keypad+
    {"Move block to scrap", "CtrlX"},  // keypad-
    {"Centre line", "CtrlE"},          // the keypad's centre key
    {"Delete word left", "CtrlW"},     // Ctrl+Backspace reads as Backspace on most terminals
    {"Split line", "CtrlN"},           // Ctrl+Enter reads as Enter
};

// The entry whose function name (the text before its tab) is the name, or -1.
int FindFunction(const char* name) {
    const zk::KeyMap& map = zk::Map();
    std::size_t length = std::strlen(name);
    for (std::uint16_t e = 0; e < map.entryCount; ++e) {
        const char* text = reinterpret_cast<const char*>(map.help) + map.entry[e];
        if (std::strncmp(text, name, length) == 0 && text[length] == '\t') return e;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_map DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    struct stat standard {};
    if (stat((directory / "ZK.HLP").c_str(), &standard) != 0) {
        std::fprintf(stderr, "make_sample_map: no ZK.HLP in %s\n", argv[1]);
        return 1;
    }
    std::error_code error;
    std::string why;
    if (zk::PlatFilesInit((std::string("C=") + argv[1]).c_str(), nullptr, &why) != 0) {
        std::fprintf(stderr, "make_sample_map: %s\n", why.c_str());
        return 1;
    }
    // A map made anew: no files of its own yet, so it starts from the standard binding.
    std::filesystem::remove(directory / "LAPTOP.KBD", error);
    std::filesystem::remove(directory / "LAPTOP.HLP", error);
    if (zk::MapBuffersObtain() != 0 || zk::MapLoadHelp("C:\\LAPTOP") != 0 ||
        zk::MapLoadPairs("C:\\LAPTOP") != 0) {
        std::fprintf(stderr, "make_sample_map: cannot load %s/ZK.HLP\n", argv[1]);
        return 1;
    }
    for (const Move& move : kMoves) {
        int entry = FindFunction(move.function);
        if (entry < 0 || zk::MapAssignKey(static_cast<std::uint16_t>(entry), move.key) != 0) {
            std::fprintf(stderr, "make_sample_map: cannot give %s to \"%s\"\n", move.key,
                         move.function);
            return 1;
        }
    }
    if (zk::MapSave("C:\\LAPTOP") != 0) {
        std::fprintf(stderr, "make_sample_map: cannot save the map in %s\n", argv[1]);
        return 1;
    }
    zk::MapBuffersRelease();
    for (const char* name : {"LAPTOP.KBD", "LAPTOP.HLP"}) {
        struct stat made {};
        const std::string path = (directory / name).string();
        if (stat(path.c_str(), &made) != 0) return 1;
        if (made.st_mtim.tv_sec >= standard.st_mtim.tv_sec + 2) continue;
        struct timespec times[2] = {{standard.st_mtim.tv_sec + 2, 0},
                                    {standard.st_mtim.tv_sec + 2, 0}};
        if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
            std::fprintf(stderr, "make_sample_map: cannot date %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
