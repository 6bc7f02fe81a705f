// The console: an 80-column character-cell screen and a PC keyboard. Two implementations
// stand behind one interface: the terminal console for real use and the memory console for
// tests. The video and keyboard services below (Vio*, Kbd*) call the program's console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/types.h"

namespace zk {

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

// One transfer that the memory console received (a WriteCellStr call).
struct Transfer {
    std::uint16_t row;
    std::uint16_t col;
    std::uint16_t length;  // bytes, as the call asked (the screen keeps what fits)
};

// The test console: a cell buffer, a cursor, a queue of key records, and a record of every
// transfer. A read that finds the queue empty returns Esc (so dialogs end) and counts a
// starved read; after 200 starved reads it throws KeysExhausted, so a test of a program that
// loops on Esc fails instead of hanging.
class KeysExhausted : public std::runtime_error {
public:
    KeysExhausted() : std::runtime_error("memory console: key queue exhausted") {}
};

class MemoryConsole : public Console {
public:
    explicit MemoryConsole(std::uint16_t rows = 25, bool colour = true);

    Result Open() override;
    void Close() override;
    Result GetMode(VideoMode& mode) override;
    Result WriteCellStr(const std::uint8_t* cells, std::uint16_t len, std::uint16_t row,
                        std::uint16_t col) override;
    Result ReadCellStr(std::uint8_t* cells, std::uint16_t& len, std::uint16_t row,
                       std::uint16_t col) override;
    Result SetCurPos(std::uint16_t row, std::uint16_t col) override;
    Result GetCurPos(std::uint16_t& row, std::uint16_t& col) override;
    Result GetCurType(CursorType& type) override;
    Result SetCurType(const CursorType& type) override;
    Result CharIn(KeyRecord& key, std::uint16_t wait) override;
    Result Peek(KeyRecord& key) override;
    Result FlushKeys() override;
    void Bell() override;

    // Queues a key: code is scan x 256 + character, shift the shift state.
    void PushKey(std::uint16_t code, std::uint16_t shift = 0);
    // Queues printable text as the keys that type it (US layout).
    void PushText(const std::string& text);
    std::size_t KeysLeft() const { return keys_.size(); }
    int StarvedReads() const { return starved_; }

    // What the screen shows.
    std::uint8_t Char(std::uint16_t row, std::uint16_t col) const;
    std::uint8_t Attr(std::uint16_t row, std::uint16_t col) const;
    // The characters of a row (or of count cells from col), as the code page 437 bytes.
    std::string Text(std::uint16_t row, std::uint16_t col = 0, std::uint16_t count = 80) const;
    std::uint16_t Rows() const { return rows_; }
    std::uint16_t CursorRow() const { return curRow_; }
    std::uint16_t CursorCol() const { return curCol_; }
    const CursorType& Cursor() const { return curType_; }

    std::vector<Transfer>& Transfers() { return transfers_; }
    int Bells() const { return bells_; }
    bool IsOpen() const { return open_; }
    void SetColour(bool colour) { colour_ = colour; }

private:
    std::uint16_t rows_;
    bool colour_;
    bool open_ = false;
    std::vector<std::uint8_t> cells_;
    std::uint16_t curRow_ = 0;
    std::uint16_t curCol_ = 0;
    CursorType curType_{};
    std::deque<KeyRecord> keys_;
    std::vector<Transfer> transfers_;
    int bells_ = 0;
    int starved_ = 0;
};

// Video services (the handle is always 0 and ignored).
using HVio = std::uint16_t;
// The logical video buffer: the console's cells as the device holds them.
Result VioGetBuf(std::uint8_t** buffer, std::uint16_t* length, HVio handle);
Result VioGetMode(VideoMode* mode, HVio handle);
Result VioReadCellStr(std::uint8_t* cells, std::uint16_t* length, std::uint16_t row,
                      std::uint16_t col, HVio handle);
Result VioWrtCellStr(const std::uint8_t* cells, std::uint16_t length, std::uint16_t row,
                     std::uint16_t col, HVio handle);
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
