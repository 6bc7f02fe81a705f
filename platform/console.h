// The console: an 80-column character-cell screen and a PC keyboard. The terminal console
// (platform/terminal_console.h) is the one of real use; tests drive the programs through a
// memory console of their own. The video and keyboard services below (Vio*, Kbd*) call the
// program's console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

namespace zk {

// The code point of the second cell of a wide character: it shows the character's right half.
inline constexpr char32_t kCellWideRest = 0x110000;

class Console {
public:
    virtual ~Console() = default;

    // Makes the device ready (raw mode, size check). Called by every service below before
    // it acts, so a program that never draws leaves the terminal untouched. Idempotent.
    virtual Result Open() = 0;
    // Undoes everything Open set up; the last screen stays visible. Idempotent.
    virtual void Close() = 0;

    virtual Result GetMode(VideoMode& mode) = 0;
    // Writes len bytes of (character, attribute) cells from (row, col), running on over row
    // ends and cut at the end of the screen. One call is one transfer to the device.
    virtual Result WriteCellStr(const std::uint8_t* cells, std::uint16_t len, std::uint16_t row,
                                std::uint16_t col) = 0;
    // Writes cells as WriteCellStr does, each with the code point it shows (len / 2 of them):
    // 0 shows the cell's code page 437 character, kCellWideRest marks the second cell of a
    // wide character before it, any other value is that Unicode character. The character
    // byte of such a cell is what a console that cannot show the code point shows instead.
    // A console that knows no code points writes the cells alone. Every WriteCellStr clears
    // the code points of the cells it writes.
    virtual Result WriteCellCodes(const std::uint8_t* cells, const char32_t* codes,
                                  std::uint16_t len, std::uint16_t row, std::uint16_t col) {
        (void)codes;
        return WriteCellStr(cells, len, row, col);
    }
    // Reads up to len bytes of cells from (row, col); len becomes the bytes read.
    virtual Result ReadCellStr(std::uint8_t* cells, std::uint16_t& len, std::uint16_t row,
                               std::uint16_t col) = 0;
    virtual Result SetCurPos(std::uint16_t row, std::uint16_t col) = 0;
    virtual Result GetCurPos(std::uint16_t& row, std::uint16_t& col) = 0;
    virtual Result GetCurType(CursorType& type) = 0;
    virtual Result SetCurType(const CursorType& type) = 0;

    // Reads one key record. wait 0 blocks until a key arrives; wait 1 returns at once with
    // status 0 when none is waiting.
    virtual Result CharIn(KeyRecord& key, std::uint16_t wait) = 0;
    // Looks at the next key without removing it (status 0 when none is waiting).
    virtual Result Peek(KeyRecord& key) = 0;
    virtual Result FlushKeys() = 0;

    virtual void Bell() = 0;
};

// The console that the services use; a program's main sets it before the program runs.
void PlatSetConsole(Console* console);
Console& PlatConsole();

// Video services (the handle is always 0 and ignored).
using HVio = std::uint16_t;
// The logical video buffer: the console's cells as the device holds them.
Result VioGetBuf(std::uint8_t** buffer, std::uint16_t* length, HVio handle);
Result VioGetMode(VideoMode* mode, HVio handle);
Result VioReadCellStr(std::uint8_t* cells, std::uint16_t* length, std::uint16_t row,
                      std::uint16_t col, HVio handle);
Result VioWrtCellStr(const std::uint8_t* cells, std::uint16_t length, std::uint16_t row,
                     std::uint16_t col, HVio handle);
// VioWrtCellStr with a code point for every cell (Console::WriteCellCodes).
Result VioWrtCellCodes(const std::uint8_t* cells, const char32_t* codes, std::uint16_t length,
                       std::uint16_t row, std::uint16_t col, HVio handle);
Result VioSetCurPos(std::uint16_t row, std::uint16_t col, HVio handle);
Result VioGetCurPos(std::uint16_t* row, std::uint16_t* col, HVio handle);
Result VioGetCurType(CursorType* type, HVio handle);
Result VioSetCurType(const CursorType* type, HVio handle);

// Keyboard services (the handle is always 0 and ignored).
using HKbd = std::uint16_t;
enum : std::uint16_t { kIoWait = 0, kIoNoWait = 1 };
Result KbdCharIn(KeyRecord* key, std::uint16_t wait, HKbd handle);
Result KbdPeek(KeyRecord* key, HKbd handle);
Result KbdFlushBuffer(HKbd handle);

}  // namespace zk
