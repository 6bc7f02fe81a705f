// A save of setup's settings as one process, for the kill tests: loads Z.ENV from the Z
// directory (drives from ZK_DRIVES), sets the clipboard size to the first argument and
// saves. Exits 0 when the file was written, 1 otherwise.
//     save_settings CLIPBOARD-SIZE
//     save_settings --create   with no Z.ENV in the Z directory, answers Yes and takes the
//                              offered installation directory C:\Z, so that Z.ENV, ZK.HLP and
//                              the keyboard map are copied from there and the new Z.ENV is
//                              loaded; exits 0 when it was created and loaded, 1 otherwise
#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "setup/settings.h"
#include "setup/setup.h"
#include "tests/support/memory_console.h"
#include "toolkit/toolkit.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: save_settings CLIPBOARD-SIZE | --create\n");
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
    if (std::string(argv[1]) == "--create") {
        console.PushKey(zk::kKeyEnter);  // Yes, create it
        console.PushKey(zk::kKeyEnter);  // from C:\Z
        std::uint16_t loaded = 1;
        try {
            loaded = zk::SettingsLoad();
        } catch (const zk::KeysExhausted&) {
            return 2;
        }
        zk::PlatSetConsole(nullptr);
        return loaded == 0 && zk::Setup().created ? 0 : 1;
    }
    if (zk::SettingsLoad() != 0) return 1;
    zk::TogSetText(35, argv[1]);
    zk::SettingsSave();
    zk::PlatSetConsole(nullptr);
    return zk::Setup().SaveCount == 1 ? 0 : 1;
}
