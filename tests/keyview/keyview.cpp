// keyview: shows every key it reads, one line per key, scrolling in a framed window: the
// KeyCode that KeyRead gives, the code of KeyReadMarked, and the raw key record (character,
// scan code, status, shift state). F10 pressed twice in a row ends it.
#include <cstdio>
#include <cstring>

#include "platform/host.h"
#include "tests/support/memory_console.h"
#include "toolkit/toolkit.h"

namespace {

constexpr std::uint16_t kFirstKeyRow = 3;
constexpr std::uint16_t kLastKeyRow = 23;
constexpr zk::KeyCode kKeyF10 = 0x4400;

struct Codes {
    zk::KeyCode read;
    zk::KeyCode marked;
};

// Both readers take their key from the keyboard. To see what each makes of the same key, the
// raw record is played to them through a memory console.
Codes ReplayToReaders(const zk::KeyRecord& raw) {
    zk::Console& terminal = zk::PlatConsole();
    zk::MemoryConsole replay;
    zk::PlatSetConsole(&replay);
    std::uint16_t code = static_cast<std::uint16_t>(raw.scan << 8 | raw.chr);
    replay.PushKey(code, raw.shift);
    Codes codes{};
    codes.read = zk::KeyRead(1);
    replay.PushKey(code, raw.shift);
    zk::KeyRecord marked{};
    codes.marked = zk::KeyReadMarked(&marked);
    zk::PlatSetConsole(&terminal);
    return codes;
}

int KeyView(int, char**) {
    std::uint8_t* copy = nullptr;
    std::uint16_t length = 0;
    if (zk::ScrOpen(&copy, &length, 0) != 0) return 1;
    std::uint8_t attr = zk::ScrIsColour() == 0 ? 0x07 : 0x1F;
    static const char* const kLines[] = {
        "Every key read: its number, KeyRead, KeyReadMarked and the raw record.",
        " no.  KeyRead   Marked       character scan code shift state",
        "",
    };
    zk::DrawWindow(0, 0, 24, 79, attr, kLines, " keyview ", 0, " F10 twice: quit ");
    // Hidden, so that tests see the console show it again on every way out.
    zk::CursorType cursor{};
    zk::VioGetCurType(&cursor, 0);
    cursor.attr = 0xFFFF;
    zk::VioSetCurType(&cursor, 0);
    zk::VioSetCurPos(24, 0, 0);
    zk::ScrShow();

    const std::uint8_t blank[2] = {' ', attr};
    unsigned count = 0;
    bool lastWasF10 = false;
    for (;;) {
        zk::KeyRecord raw{};
        if (zk::KbdCharIn(&raw, zk::kIoWait, 0) != 0) return 1;
        if ((raw.status & zk::kKeyComplete) == 0) continue;
        Codes codes = ReplayToReaders(raw);
        char line[80];
        std::snprintf(line, sizeof line,
                      "%04u  read %04X  marked %04X  chr %02X  scan %02X  st %02X  shift %04X",
                      ++count % 10000, codes.read, codes.marked, raw.chr, raw.scan, raw.status,
                      raw.shift);
        zk::ScrScrollUp(kFirstKeyRow, 1, kLastKeyRow, 78, 1, blank, 0);
        zk::ScrWriteChars(line, static_cast<std::uint16_t>(std::strlen(line)), kLastKeyRow, 2, 0);
        zk::ScrShow();
        bool f10 = codes.read == kKeyF10;
        if (f10 && lastWasF10) break;
        lastWasF10 = f10;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return zk::PlatMain(argc, argv, KeyView); }
