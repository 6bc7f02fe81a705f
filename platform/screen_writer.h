// The screen writer: the pure half of the terminal console. It keeps a shadow of what the
// terminal shows (cells, cursor, current colours) and turns new cells into the fewest bytes
// that make the terminal show them: only cells that differ, no cursor move between
// contiguous cells, no colour change between cells that look alike, a scroll for rows that
// moved, and an erase to the end of the row for trailing blanks where the terminal's erase
// gives exactly those cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zk {

// How an attribute byte looks on the terminal: foreground and background as ANSI colour
// numbers (0-15, -1 for the terminal's default), bold and reverse (monochrome).
struct Look {
    std::int8_t fg = -1;
    std::int8_t bg = -1;
    bool bold = false;
    bool reverse = false;

    bool operator==(const Look& other) const {
        return fg == other.fg && bg == other.bg && bold == other.bold && reverse == other.reverse;
    }
    bool operator!=(const Look& other) const { return !(*this == other); }
};

// Colour: low nibble foreground, high nibble background in PC order, red and blue swapped
// into ANSI order, bit 3 of each nibble bright; 0x07 is the terminal's default colours.
// Monochrome: a non-black background is reverse, a bright foreground is bold.
Look LookOf(std::uint8_t attr, bool colour);
// The SGR sequence that sets look from the terminal's initial state (ESC [ 0 ; ... m).
std::string SgrFor(const Look& look);

// What the terminal console draws through: the screen writer below for the terminals of the
// ESC [ forms, the terminfo writer (screen_writer_terminfo.h) for the others.
class TerminalWriter {
public:
    virtual ~TerminalWriter() = default;
    virtual void SetTerminalSize(std::uint16_t rows, std::uint16_t columns) = 0;
    virtual void Forget() = 0;
    virtual void Paint(std::size_t first, const std::uint8_t* cells, std::size_t count,
                       std::string& out) = 0;
    virtual void MoveCursor(std::uint16_t row, std::uint16_t col, std::string& out) = 0;
    virtual std::size_t TakeRowsWritten() = 0;
    // Paint with a code point for every cell (as Console::WriteCellCodes has them); a writer
    // that shows only code page 437 shows the cells' own characters, the stand-ins.
    virtual void PaintCodes(std::size_t first, const std::uint8_t* cells, const char32_t* codes,
                            std::size_t count, std::string& out) {
        (void)codes;
        Paint(first, cells, count, out);
    }
};

class ScreenWriter : public TerminalWriter {
public:
    // backColourErase: the terminal erases with the current background colour (terminfo's
    // bce); without it an erase is used only where it gives the terminal's default colours.
    ScreenWriter(std::uint16_t rows, std::uint16_t columns, bool colour, bool utf8,
                 bool backColourErase = false);

    std::uint16_t Rows() const { return rows_; }
    std::uint16_t Columns() const { return columns_; }
    bool Colour() const { return colour_; }
    bool Utf8() const { return utf8_; }
    bool BackColourErase() const { return backColourErase_; }

    // The terminal's own size, which may differ from the screen's: a line feed scrolls the
    // whole screen only when the screen is as high as the terminal, and an erase to the end
    // of a row touches only the screen's cells when it is as wide. Both start as the screen's.
    void SetTerminalSize(std::uint16_t rows, std::uint16_t columns) override;

    // The terminal may show anything now: every cell, the cursor position and the current
    // colours become unknown, so the next paint writes every cell it is given.
    void Forget() override;
    // Only the cursor position and the colours are unknown (others wrote to the terminal).
    void ForgetCursor();

    // Appends to out the bytes that make the terminal show count cells (character and
    // attribute bytes, as in the screen copy) from cell index first on. Cells that the
    // terminal already shows are skipped; cells past the screen are ignored.
    void Paint(std::size_t first, const std::uint8_t* cells, std::size_t count,
               std::string& out) override;
    // Paint with code points: on a UTF-8 terminal a cell with one shows that character (a
    // wide one takes its cell and the next, which writes nothing); on an ASCII one the
    // cells' own characters show, '?' standing in for what code page 437 lacks.
    void PaintCodes(std::size_t first, const std::uint8_t* cells, const char32_t* codes,
                    std::size_t count, std::string& out) override;
    // Appends a move of the terminal cursor to (row, col), if it is not there already.
    void MoveCursor(std::uint16_t row, std::uint16_t col, std::string& out) override;

    // What the shadow holds for a cell: false when the terminal's content there is unknown.
    bool Shown(std::size_t cell, std::uint8_t& chr, std::uint8_t& attr) const;
    // The code point the shadow holds for a cell (0 for its cp437 character).
    char32_t ShownCode(std::size_t cell) const;
    // The terminal cursor as the writer knows it; false when unknown. col may be Columns()
    // after the last column was written (the terminal waits to wrap).
    bool Cursor(std::uint16_t& row, std::uint16_t& col) const;

    // The number of rows in which cells were written (or erased) since the last call, which
    // starts the count again. A scroll is not counted: it moves rows whole in one step.
    std::size_t TakeRowsWritten() override;

private:
    struct ShadowCell {
        std::uint8_t chr = 0;
        std::uint8_t attr = 0;
        bool known = false;
        char32_t code = 0;
    };

    // The code point of cell i of the paint under way (0 without code points).
    char32_t CodeOf(std::size_t i) const { return codes_ != nullptr ? codes_[i] : 0; }
    bool ShowsAlready(const ShadowCell& cell, std::uint8_t chr, std::uint8_t attr,
                      char32_t code = 0) const;
    // When a band of the full rows among the cells shows what the terminal already shows a
    // few rows higher or lower, scrolls that band in the terminal (a scrolling region and
    // line feeds or reverse index) and moves the shadow with it, so that the paint that
    // follows writes only the rows that came in and the rows that differ.
    void ScrollMovedBand(std::size_t first, const std::uint8_t* cells, std::size_t count,
                         std::string& out);
    // The scroll of rows top to bottom by shift rows through a scrolling region.
    void SetRegionAndScroll(std::uint16_t top, std::uint16_t bottom, bool up, std::size_t shift,
                            std::string& out);
    // Moves the shadow of rows top to bottom as the terminal scrolled them.
    void MoveShadow(std::uint16_t top, std::uint16_t bottom, bool up, std::size_t shift);
    // The first column of the blanks at the end of row that an erase to the end of the row
    // gives exactly (one look, every cell given); Columns() when there are none.
    std::size_t TrailingBlanks(std::size_t first, const std::uint8_t* cells, std::size_t count,
                               std::size_t row) const;
    // Whether erasing from cell index to the end of its row costs fewer bytes than writing
    // the cells there that the terminal does not show already.
    bool EraseCheaper(std::size_t first, const std::uint8_t* cells, std::size_t index) const;
    // The blanks of one look that an erase gives from cell index on, within its row and the
    // cells given, when erasing them (CSI n X, and a move past them after) costs fewer bytes
    // than writing those that differ; 0 otherwise.
    std::size_t EraseRun(std::size_t first, const std::uint8_t* cells, std::size_t count,
                         std::size_t index) const;
    // Whether the character shows as a blank in this character set.
    bool IsBlank(std::uint8_t chr) const;
    // Whether an erase or a scroll, with the colours set to look first, gives cells that
    // look exactly as blanks of look do.
    bool EraseGives(const Look& look) const;
    // Notes that cells of row were written in this transfer.
    void NoteRow(std::size_t row);
    void AppendGlyph(std::uint8_t chr, std::string& out, char32_t code = 0) const;
    std::size_t GlyphBytes(std::uint8_t chr, char32_t code = 0) const;
    // Sets the colours of attr, if the terminal does not have them already.
    void AppendLook(std::uint8_t attr, std::string& out);
    // The cheapest way from the terminal cursor to cell (row, col): a cursor sequence, or
    // rewriting the cells in between when they already show what they should.
    void MoveTo(std::uint16_t row, std::uint16_t col, std::string& out);

    std::uint16_t rows_;
    std::uint16_t columns_;
    bool colour_;
    bool utf8_;
    bool backColourErase_;
    std::uint16_t terminalRows_;
    std::uint16_t terminalColumns_;
    std::vector<ShadowCell> shadow_;
    const char32_t* codes_ = nullptr;  // the code points of the paint under way
    Look looks_[256];  // LookOf for every attribute byte in this mode
    bool cursorKnown_ = false;
    std::uint16_t cursorRow_ = 0;
    std::uint16_t cursorCol_ = 0;
    bool lookKnown_ = false;
    Look look_{};
    std::uint8_t lookAttr_ = 0x07;  // an attribute whose look is look_
    std::vector<bool> rowWritten_;  // rows written since the last TakeRowsWritten
    std::size_t rowsWritten_ = 0;
};

}  // namespace zk
