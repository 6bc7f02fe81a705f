// A write of one macro set as one process, for the kill tests: loads Z.ENV from the Z
// directory (drives from ZK_DRIVES) and replaces EDIT.SET in its macro directory with the
// line given. Exits 0 when the set was written, 1 otherwise.
//     save_macro_set LINE
//     save_macro_set --page TEXT   on the macro sets page, opens the first set, types TEXT on
//                                  Alt2 and writes the set with End; exits 0 when no tone
//                                  sounded, 1 otherwise
#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "setup/macrosets.h"
#include "setup/settings.h"
#include "tests/support/memory_console.h"
#include "toolkit/toolkit.h"

int main(int argc, char** argv) {
    const bool page = argc == 3 && std::string(argv[1]) == "--page";
    if (argc != 2 && !page) {
        std::fprintf(stderr, "usage: save_macro_set LINE | --page TEXT\n");
        return 2;
    }
    std::string why;
    if (zk::PlatFilesInit(nullptr, nullptr, &why) != 0) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
    }
    zk::MemoryConsole console;
    zk::PlatSetConsole(&console);
    std::uint8_t* copy = nullptr;
    std::uint16_t length = 0;
    if (zk::ScrOpen(&copy, &length, 0) != 0) return 2;
    zk::SetupAttrsInit(true);
    if (zk::SettingsLoad() != 0) return 1;
    if (page) {
        for (zk::KeyCode key : {zk::kKeyRight, zk::kKeyEnter, zk::kKeyDown}) console.PushKey(key);
        console.PushText(argv[2]);
        for (zk::KeyCode key : {zk::kKeyEnd, zk::kKeyEsc}) console.PushKey(key);
        try {
            zk::PageMacroSets.body(zk::PageMacroSets);
        } catch (const zk::KeysExhausted&) {
            return 2;
        }
        zk::PlatSetConsole(nullptr);
        return console.Bells() == 0 ? 0 : 1;
    }
    std::uint16_t written = zk::WriteMacroSetFile("EDIT.SET", argv[1]);
    zk::PlatSetConsole(nullptr);
    return written == 0 ? 0 : 1;
}
