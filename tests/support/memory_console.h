// The memory console: the console that tests, fuzz targets and benchmarks drive the programs
// with. It is test support: the programs never link it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/types.h"

namespace zk {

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
    Result WriteCellCodes(const std::uint8_t* cells, const char32_t* codes, std::uint16_t len,
                          std::uint16_t row, std::uint16_t col) override;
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
    // The code point a cell was written with (0: its cp437 character; kCellWideRest).
    char32_t Code(std::uint16_t row, std::uint16_t col) const;
    // What a Unicode terminal shows of a row (or of count cells from col), as UTF-8: each
    // cell's code point, or the Unicode character of its cp437 byte; second halves of wide
    // characters add nothing.
    std::string Unicode(std::uint16_t row, std::uint16_t col = 0, std::uint16_t count = 80) const;
    // The attributes of a row's 80 cells, one byte each.
    std::string Attrs(std::uint16_t row) const;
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
    std::vector<char32_t> codes_;  // one a cell
    std::uint16_t curRow_ = 0;
    std::uint16_t curCol_ = 0;
    CursorType curType_{};
    std::deque<KeyRecord> keys_;
    std::vector<Transfer> transfers_;
    int bells_ = 0;
    int starved_ = 0;
};

}  // namespace zk
