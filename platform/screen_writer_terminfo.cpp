// The terminfo writer: the entry's strings through tparm and tputs, one run of changed cells
// after another.
#include "platform/screen_writer_terminfo.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/tinfo_library.h"

namespace zk {

namespace {

std::string* g_putTarget = nullptr;  // where tputs' characters go

int PutToTarget(int c) {
    *g_putTarget += static_cast<char>(c);
    return c;
}

std::string Put(const char* text) {
    std::string out;
    if (text == nullptr) return out;
    g_putTarget = &out;
    Tinfo()->tputs(text, 1, PutToTarget);
    g_putTarget = nullptr;
    return out;
}

}  // namespace

// The terminfo writer draws only on entries that ReadTerminfo read through the library, so
// the library is loaded whenever these run; without it they give nothing.
std::string TerminfoPut(const std::string& capability) {
    // Through tparm even without parameters: some entries keep state in its variables.
    if (capability.empty() || Tinfo() == nullptr) return std::string();
    return Put(Tinfo()->tiparm(capability.c_str()));
}

std::string TerminfoPut(const std::string& capability, int first, int second) {
    if (capability.empty() || Tinfo() == nullptr) return std::string();
    return Put(Tinfo()->tiparm(capability.c_str(), first, second));
}

std::string TerminfoAttributes(const std::string& sgr, bool reverse, bool bold) {
    if (sgr.empty() || Tinfo() == nullptr) return std::string();
    // standout, underline, reverse, blink, dim, bold, invisible, protected, alternate set
    return Put(Tinfo()->tiparm(sgr.c_str(), 0, 0, reverse ? 1 : 0, 0, 0, bold ? 1 : 0, 0, 0, 0));
}

TerminfoWriter::TerminfoWriter(std::uint16_t rows, std::uint16_t columns, bool colour,
                               bool utf8, const TerminfoStrings& strings)
    : rows_(rows),
      columns_(columns),
      colour_(colour),
      utf8_(utf8),
      strings_(strings),
      terminalRows_(rows),
      terminalColumns_(columns),
      shadow_(static_cast<std::size_t>(rows) * columns),
      rowWritten_(rows, false) {}

void TerminfoWriter::SetTerminalSize(std::uint16_t rows, std::uint16_t columns) {
    terminalRows_ = rows;
    terminalColumns_ = columns;
}

void TerminfoWriter::Forget() {
    std::fill(shadow_.begin(), shadow_.end(), ShadowCell{});
    cursorKnown_ = false;
    lookKnown_ = false;
}

std::size_t TerminfoWriter::TakeRowsWritten() {
    std::size_t rows = rowsWritten_;
    std::fill(rowWritten_.begin(), rowWritten_.end(), false);
    rowsWritten_ = 0;
    return rows;
}

std::string TerminfoWriter::CursorAddress(std::uint16_t row, std::uint16_t col) const {
    return TerminfoPut(strings_.cup, row, col);
}

bool TerminfoWriter::ShowsAlready(const ShadowCell& cell, std::uint8_t chr,
                                  std::uint8_t attr) const {
    if (!cell.known || LookOf(cell.attr, colour_) != LookOf(attr, colour_)) return false;
    if (utf8_) return kCp437Unicode[cell.chr] == kCp437Unicode[chr];
    return Cp437Ascii(cell.chr) == Cp437Ascii(chr);
}

void TerminfoWriter::AppendLook(std::uint8_t attr, std::string& out) {
    const Look look = LookOf(attr, colour_);
    if (lookKnown_ && look == look_) return;
    // Without sgr0 nothing set could be taken back: such a terminal shows one look only.
    if (strings_.sgr0.empty()) {
        lookKnown_ = true;
        look_ = Look{};
        return;
    }
    // A terminal of 8 colours shows a bright foreground as bold, a bright background as
    // the plain one.
    const bool sixteen = strings_.colours >= 16;
    const bool bold = look.bold || (!sixteen && look.fg >= 8);
    if (!strings_.sgr.empty() && (bold || look.reverse)) {
        // sgr sets every attribute at once: on terminals whose attribute strings each
        // replace the others (bold, then reverse) it is the one way to show both.
        out += TerminfoAttributes(strings_.sgr, look.reverse, bold);
    } else {
        out += TerminfoPut(strings_.sgr0);
        if (bold) out += TerminfoPut(strings_.bold);
        if (look.reverse) out += TerminfoPut(strings_.rev.empty() ? strings_.smso : strings_.rev);
    }
    if (look.fg >= 0) out += TerminfoPut(strings_.setaf, sixteen ? look.fg : look.fg & 7);
    if (look.bg >= 0) out += TerminfoPut(strings_.setab, sixteen ? look.bg : look.bg & 7);
    look_ = look;
    lookKnown_ = true;
}

void TerminfoWriter::MoveCursor(std::uint16_t row, std::uint16_t col, std::string& out) {
    if (row >= rows_ || col >= columns_) return;
    if (cursorKnown_ && cursorRow_ == row && cursorCol_ == col) return;
    out += CursorAddress(row, col);
    cursorKnown_ = true;
    cursorRow_ = row;
    cursorCol_ = col;
}

void TerminfoWriter::Paint(std::size_t first, const std::uint8_t* cells, std::size_t count,
                           std::string& out) {
    if (first >= shadow_.size()) return;
    count = std::min(count, shadow_.size() - first);
    // A terminal that wraps at once scrolls when its bottom right cell is written: that cell
    // stays as it is.
    const bool wrapScrolls = strings_.autoMargins && !strings_.eatNewline;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t chr = cells[2 * i];
        const std::uint8_t attr = cells[2 * i + 1];
        const std::size_t index = first + i;
        ShadowCell& cell = shadow_[index];
        if (ShowsAlready(cell, chr, attr)) continue;
        const auto row = static_cast<std::uint16_t>(index / columns_);
        const auto col = static_cast<std::uint16_t>(index % columns_);
        if (wrapScrolls && row + 1u == terminalRows_ && col + 1u == terminalColumns_) continue;
        MoveCursor(row, col, out);
        AppendLook(attr, out);
        if (utf8_) {
            const Utf8Char& glyph = Cp437Utf8(chr);
            out.append(glyph.bytes, glyph.length);
        } else {
            out += Cp437Ascii(chr);
        }
        cell = ShadowCell{chr, attr, true};
        if (!rowWritten_[row]) {
            rowWritten_[row] = true;
            ++rowsWritten_;
        }
        // At the terminal's last column what the cursor does next differs between terminals.
        ++cursorCol_;
        if (cursorCol_ >= terminalColumns_) cursorKnown_ = false;
    }
}

}  // namespace zk
