// The terminfo writer: draws on a terminal that is not one of the ESC [ forms, with its
// terminfo entry's own strings (cup, sgr0, setaf/setab or bold and reverse) through tparm
// and tputs, which also add the entry's padding. It keeps a shadow of what the terminal
// shows, as the screen writer does, and writes the cells that differ row by row: a cursor
// address before each run of them, the look of each cell when it changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen_writer.h"
#include "platform/terminal_env.h"

namespace zk {

// A capability with up to two parameters applied and its padding put in by tputs; empty
// when the capability is. libtinfo must be set up for the entry (ReadTerminfo does that).
std::string TerminfoPut(const std::string& capability);
std::string TerminfoPut(const std::string& capability, int first, int second = 0);
// The entry's sgr for reverse and bold (its other seven attributes off).
std::string TerminfoAttributes(const std::string& sgr, bool reverse, bool bold);

class TerminfoWriter : public TerminalWriter {
public:
    TerminfoWriter(std::uint16_t rows, std::uint16_t columns, bool colour, bool utf8,
                   const TerminfoStrings& strings);

    void SetTerminalSize(std::uint16_t rows, std::uint16_t columns) override;
    void Forget() override;
    void Paint(std::size_t first, const std::uint8_t* cells, std::size_t count,
               std::string& out) override;
    void MoveCursor(std::uint16_t row, std::uint16_t col, std::string& out) override;
    std::size_t TakeRowsWritten() override;

    // The entry's cursor address of (row, col).
    std::string CursorAddress(std::uint16_t row, std::uint16_t col) const;

private:
    struct ShadowCell {
        std::uint8_t chr = 0;
        std::uint8_t attr = 0;
        bool known = false;
    };
    bool ShowsAlready(const ShadowCell& cell, std::uint8_t chr, std::uint8_t attr) const;
    void AppendLook(std::uint8_t attr, std::string& out);

    std::uint16_t rows_;
    std::uint16_t columns_;
    bool colour_;
    bool utf8_;
    TerminfoStrings strings_;
    std::uint16_t terminalRows_;
    std::uint16_t terminalColumns_;
    std::vector<ShadowCell> shadow_;
    bool cursorKnown_ = false;
    std::uint16_t cursorRow_ = 0;
    std::uint16_t cursorCol_ = 0;
    bool lookKnown_ = false;
    Look look_{};
    std::vector<bool> rowWritten_;
    std::size_t rowsWritten_ = 0;
};

}  // namespace zk
