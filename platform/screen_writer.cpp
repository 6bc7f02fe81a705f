// The screen writer: shadow comparison, cursor-move choice and SGR colour changes.
#include "platform/screen_writer.h"

#include <algorithm>

#include "platform/cp437.h"

namespace zk {

namespace {

// PC colour order (bit 0 blue, bit 2 red) to ANSI order (bit 0 red, bit 2 blue).
constexpr std::int8_t AnsiColour(unsigned pc) {
    return static_cast<std::int8_t>((pc & 0x0A) | ((pc & 1) << 2) | ((pc & 4) >> 2));
}

void AppendNumber(unsigned value, std::string& out) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) out += digits[--n];
}

void AppendFg(std::int8_t fg, std::string& out) {
    if (fg < 0) {
        out += "39";
    } else {
        AppendNumber(fg < 8 ? 30u + unsigned(fg) : 90u + unsigned(fg - 8), out);
    }
}

void AppendBg(std::int8_t bg, std::string& out) {
    if (bg < 0) {
        out += "49";
    } else {
        AppendNumber(bg < 8 ? 40u + unsigned(bg) : 100u + unsigned(bg - 8), out);
    }
}

// CSI n X with the parameter left out when it is the default 1.
void AppendCsiCount(unsigned count, char final, std::string& out) {
    out += "\x1b[";
    if (count != 1) AppendNumber(count, out);
    out += final;
}

void AppendCup(unsigned row, unsigned col, std::string& out) {
    out += "\x1b[";
    if (row != 0 || col != 0) AppendNumber(row + 1, out);
    if (col != 0) {
        out += ';';
        AppendNumber(col + 1, out);
    }
    out += 'H';
}

}  // namespace

Look LookOf(std::uint8_t attr, bool colour) {
    Look look;
    if (attr == 0x07) return look;
    if (colour) {
        look.fg = AnsiColour(attr & 0x0Fu);
        look.bg = AnsiColour(attr >> 4);
    } else {
        look.reverse = ((attr >> 4) & 0x07) != 0;
        look.bold = (attr & 0x08) != 0;
    }
    return look;
}

std::string SgrFor(const Look& look) {
    if (look == Look{}) return "\x1b[m";
    std::string out = "\x1b[0";
    if (look.bold) out += ";1";
    if (look.reverse) out += ";7";
    if (look.fg >= 0) {
        out += ';';
        AppendFg(look.fg, out);
    }
    if (look.bg >= 0) {
        out += ';';
        AppendBg(look.bg, out);
    }
    out += 'm';
    return out;
}

ScreenWriter::ScreenWriter(std::uint16_t rows, std::uint16_t columns, bool colour, bool utf8)
    : rows_(rows),
      columns_(columns),
      colour_(colour),
      utf8_(utf8),
      shadow_(static_cast<std::size_t>(rows) * columns) {
    for (unsigned attr = 0; attr < 256; ++attr) {
        looks_[attr] = LookOf(static_cast<std::uint8_t>(attr), colour);
    }
}

void ScreenWriter::Forget() {
    std::fill(shadow_.begin(), shadow_.end(), ShadowCell{});
    ForgetCursor();
}

void ScreenWriter::ForgetCursor() {
    cursorKnown_ = false;
    lookKnown_ = false;
}

bool ScreenWriter::ShowsAlready(const ShadowCell& cell, std::uint8_t chr,
                                std::uint8_t attr) const {
    if (!cell.known || looks_[cell.attr] != looks_[attr]) return false;
    if (utf8_) return kCp437Unicode[cell.chr] == kCp437Unicode[chr];
    return Cp437Ascii(cell.chr) == Cp437Ascii(chr);
}

void ScreenWriter::AppendGlyph(std::uint8_t chr, std::string& out) const {
    if (utf8_) {
        const Utf8Char& glyph = Cp437Utf8(chr);
        out.append(glyph.bytes, glyph.length);
    } else {
        out += Cp437Ascii(chr);
    }
}

std::size_t ScreenWriter::GlyphBytes(std::uint8_t chr) const {
    return utf8_ ? Cp437Utf8(chr).length : 1;
}

void ScreenWriter::AppendLook(const Look& look, std::string& out) {
    if (lookKnown_ && look == look_) return;
    std::string full = SgrFor(look);
    if (lookKnown_ && look != Look{}) {
        // Only the parts that change, when that is shorter than starting from a reset.
        std::string diff = "\x1b[";
        auto separate = [&diff]() {
            if (diff.size() > 2) diff += ';';
        };
        if (look.bold != look_.bold) {
            separate();
            diff += look.bold ? "1" : "22";
        }
        if (look.reverse != look_.reverse) {
            separate();
            diff += look.reverse ? "7" : "27";
        }
        if (look.fg != look_.fg) {
            separate();
            AppendFg(look.fg, diff);
        }
        if (look.bg != look_.bg) {
            separate();
            AppendBg(look.bg, diff);
        }
        diff += 'm';
        if (diff.size() < full.size()) full = diff;
    }
    out += full;
    look_ = look;
    lookKnown_ = true;
}

void ScreenWriter::MoveTo(std::uint16_t row, std::uint16_t col, std::string& out) {
    if (cursorKnown_ && cursorRow_ == row && cursorCol_ == col) return;
    std::string best;
    AppendCup(row, col, best);
    auto consider = [&best](std::string candidate) {
        if (candidate.size() < best.size()) best = std::move(candidate);
    };
    bool rewriteGap = false;
    if (cursorKnown_ && row == cursorRow_) {
        // After the last column the terminal waits to wrap: only absolute column moves.
        if (col == 0) consider("\r");
        std::string cha = "\x1b[";
        if (col != 0) AppendNumber(col + 1u, cha);
        cha += 'G';
        consider(std::move(cha));
        if (cursorCol_ < columns_) {
            std::string relative;
            if (col > cursorCol_) {
                AppendCsiCount(col - cursorCol_, 'C', relative);
            } else {
                AppendCsiCount(cursorCol_ - col, 'D', relative);
            }
            consider(std::move(relative));
            if (col > cursorCol_ && lookKnown_) {
                // The cells in between may be cheaper to write again than to skip.
                std::size_t base = static_cast<std::size_t>(row) * columns_;
                std::size_t bytes = 0;
                bool same = true;
                for (std::uint16_t c = cursorCol_; c < col && same; ++c) {
                    const ShadowCell& cell = shadow_[base + c];
                    same = cell.known && looks_[cell.attr] == look_;
                    bytes += GlyphBytes(cell.chr);
                }
                rewriteGap = same && bytes < best.size();
            }
        }
    } else if (cursorKnown_ && row == cursorRow_ + 1) {
        std::string down = "\r\n";
        if (col != 0) AppendCsiCount(col, 'C', down);
        consider(std::move(down));
    }
    if (rewriteGap) {
        std::size_t base = static_cast<std::size_t>(row) * columns_;
        for (std::uint16_t c = cursorCol_; c < col; ++c) AppendGlyph(shadow_[base + c].chr, out);
    } else {
        out += best;
    }
    cursorKnown_ = true;
    cursorRow_ = row;
    cursorCol_ = col;
}

void ScreenWriter::MoveCursor(std::uint16_t row, std::uint16_t col, std::string& out) {
    if (row >= rows_ || col >= columns_) return;
    MoveTo(row, col, out);
}

void ScreenWriter::Paint(std::size_t first, const std::uint8_t* cells, std::size_t count,
                         std::string& out) {
    if (first >= shadow_.size()) return;
    count = std::min(count, shadow_.size() - first);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t chr = cells[2 * i];
        std::uint8_t attr = cells[2 * i + 1];
        std::size_t index = first + i;
        ShadowCell& cell = shadow_[index];
        if (ShowsAlready(cell, chr, attr)) continue;
        MoveTo(static_cast<std::uint16_t>(index / columns_),
               static_cast<std::uint16_t>(index % columns_), out);
        AppendLook(looks_[attr], out);
        AppendGlyph(chr, out);
        cell = ShadowCell{chr, attr, true};
        ++cursorCol_;
    }
}

bool ScreenWriter::Shown(std::size_t cell, std::uint8_t& chr, std::uint8_t& attr) const {
    if (cell >= shadow_.size() || !shadow_[cell].known) return false;
    chr = shadow_[cell].chr;
    attr = shadow_[cell].attr;
    return true;
}

bool ScreenWriter::Cursor(std::uint16_t& row, std::uint16_t& col) const {
    if (!cursorKnown_) return false;
    row = cursorRow_;
    col = cursorCol_;
    return true;
}

}  // namespace zk
