// The screen writer: shadow comparison, cursor-move choice and SGR colour changes.
#include "platform/screen_writer.h"

#include <algorithm>
#include <limits>

#include "platform/console.h"
#include "platform/cp437.h"

namespace zk {

namespace {

constexpr char32_t kWideRest = kCellWideRest;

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

ScreenWriter::ScreenWriter(std::uint16_t rows, std::uint16_t columns, bool colour, bool utf8,
                           bool backColourErase)
    : rows_(rows),
      columns_(columns),
      colour_(colour),
      utf8_(utf8),
      backColourErase_(backColourErase),
      terminalRows_(rows),
      terminalColumns_(columns),
      shadow_(static_cast<std::size_t>(rows) * columns),
      rowWritten_(rows, false) {
    for (unsigned attr = 0; attr < 256; ++attr) {
        looks_[attr] = LookOf(static_cast<std::uint8_t>(attr), colour);
    }
}

void ScreenWriter::SetTerminalSize(std::uint16_t rows, std::uint16_t columns) {
    terminalRows_ = rows;
    terminalColumns_ = columns;
}

std::size_t ScreenWriter::TakeRowsWritten() {
    std::size_t rows = rowsWritten_;
    std::fill(rowWritten_.begin(), rowWritten_.end(), false);
    rowsWritten_ = 0;
    return rows;
}

void ScreenWriter::NoteRow(std::size_t row) {
    if (!rowWritten_[row]) {
        rowWritten_[row] = true;
        ++rowsWritten_;
    }
}

bool ScreenWriter::IsBlank(std::uint8_t chr) const {
    return utf8_ ? kCp437Unicode[chr] == U' ' : Cp437Ascii(chr) == ' ';
}

bool ScreenWriter::EraseGives(const Look& look) const {
    // An erase never gives bold or reverse cells. A terminal with bce erases with the colours
    // just set; one without erases to its default colours, which are right only for blanks
    // of the default look (set first, so a terminal that erases with the current background
    // all the same gives them too).
    if (look.bold || look.reverse) return false;
    return backColourErase_ || look == Look{};
}

void ScreenWriter::Forget() {
    std::fill(shadow_.begin(), shadow_.end(), ShadowCell{});
    ForgetCursor();
}

void ScreenWriter::ForgetCursor() {
    cursorKnown_ = false;
    lookKnown_ = false;
}

bool ScreenWriter::ShowsAlready(const ShadowCell& cell, std::uint8_t chr, std::uint8_t attr,
                                char32_t code) const {
    if (!cell.known || looks_[cell.attr] != looks_[attr] || cell.code != code) return false;
    if (code != 0) return true;
    if (utf8_) return kCp437Unicode[cell.chr] == kCp437Unicode[chr];
    return Cp437Ascii(cell.chr) == Cp437Ascii(chr);
}

void ScreenWriter::AppendGlyph(std::uint8_t chr, std::string& out, char32_t code) const {
    if (code == kWideRest) return;
    if (code != 0) {
        char bytes[4];
        out.append(bytes, Utf8Encode(code, bytes));
    } else if (utf8_) {
        const Utf8Char& glyph = Cp437Utf8(chr);
        out.append(glyph.bytes, glyph.length);
    } else {
        out += Cp437Ascii(chr);
    }
}

std::size_t ScreenWriter::GlyphBytes(std::uint8_t chr, char32_t code) const {
    if (code == kWideRest) return 0;
    if (code != 0) {
        char bytes[4];
        return Utf8Encode(code, bytes);
    }
    return utf8_ ? Cp437Utf8(chr).length : 1;
}

void ScreenWriter::AppendLook(std::uint8_t attr, std::string& out) {
    const Look& look = looks_[attr];
    if (lookKnown_ && look == look_) return;
    lookAttr_ = attr;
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
                    same = cell.known && cell.code == 0 && looks_[cell.attr] == look_;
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

void ScreenWriter::ScrollMovedBand(std::size_t first, const std::uint8_t* cells, std::size_t count,
                                   std::string& out) {
    // The full rows among the cells.
    const std::size_t firstRow = (first + columns_ - 1) / columns_;
    const std::size_t endRow = (first + count) / columns_;
    if (endRow < firstRow + 2) return;
    const std::size_t rows = endRow - firstRow;
    auto newRow = [&](std::size_t i) { return cells + 2 * ((firstRow + i) * columns_ - first); };
    auto shownRow = [&](std::size_t i) { return &shadow_[(firstRow + i) * columns_]; };
    // What painting new row i over shadow row `from` costs: the cells it does not show
    // already, and a cursor move to each run of them (a row that differs in a digit here and
    // there pays more for its moves than for its cells).
    constexpr std::size_t kMoveBytes = 4;
    auto rowCost = [&](std::size_t i, std::size_t from) {
        const std::uint8_t* row = newRow(i);
        const ShadowCell* shown = shownRow(from);
        const std::size_t at = (firstRow + i) * columns_ - first;
        std::size_t cost = 0;
        bool inRun = false;
        std::size_t runs = 0;
        for (std::size_t c = 0; c < columns_; ++c) {
            const bool differs = !ShowsAlready(shown[c], row[2 * c], row[2 * c + 1], CodeOf(at + c));
            if (differs) {
                ++cost;
                if (!inRun) ++runs;
            }
            inRun = differs;
        }
        return cost + runs * kMoveBytes;
    };

    // What painting each row costs as things stand, in cells, and row hashes that suggest
    // the shifts worth trying: those that bring some row exactly where it is wanted.
    std::vector<std::size_t> cost(rows);
    std::vector<std::uint64_t> newHash(rows);
    std::vector<std::uint64_t> shownHash(rows);
    std::vector<bool> shownKnown(rows);
    std::size_t total = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        const std::uint8_t* row = newRow(i);
        const ShadowCell* shown = shownRow(i);
        std::uint64_t hashNew = 1469598103934665603ull;
        std::uint64_t hashShown = 1469598103934665603ull;
        bool known = true;
        const std::size_t at = (firstRow + i) * columns_ - first;
        for (std::size_t c = 0; c < columns_; ++c) {
            hashNew = (hashNew ^ (row[2 * c] | row[2 * c + 1] << 8 |
                                  std::uint64_t{CodeOf(at + c)} << 16)) * 1099511628211ull;
            hashShown = (hashShown ^ (shown[c].chr | shown[c].attr << 8 |
                                      std::uint64_t{shown[c].code} << 16)) * 1099511628211ull;
            known = known && shown[c].known;
        }
        cost[i] = rowCost(i, i);
        newHash[i] = hashNew;
        shownHash[i] = hashShown;
        shownKnown[i] = known;
        total += cost[i];
    }
    if (total == 0) return;
    // Shifts by the number of rows that they bring exactly where they are wanted; the few
    // with most votes are tried.
    std::vector<std::pair<long, std::size_t>> votes;  // shift (positive: moved up), rows
    for (std::size_t i = 0; i < rows; ++i) {
        if (cost[i] == 0) continue;
        for (std::size_t from = 0; from < rows; ++from) {
            if (from == i || !shownKnown[from] || shownHash[from] != newHash[i]) continue;
            long shift = static_cast<long>(from) - static_cast<long>(i);
            auto vote = std::find_if(votes.begin(), votes.end(),
                                     [shift](const auto& v) { return v.first == shift; });
            if (vote == votes.end()) {
                votes.emplace_back(shift, 1);
            } else {
                ++vote->second;
            }
        }
    }
    std::sort(votes.begin(), votes.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    constexpr std::size_t kShiftsTried = 4;
    std::vector<long> shifts;
    for (std::size_t v = 0; v < votes.size() && v < kShiftsTried; ++v) shifts.push_back(votes[v].first);

    // For each shift, the band that saves the most: the rows whose cost falls most when the
    // shadow is moved under them, less the rows that come in blank (painted whole) and the
    // scroll's own bytes.
    constexpr long kScrollBytes = 16;      // a region, a move into it, the region reset
    constexpr long kWholeScrollBytes = 4;  // a move to the bottom or top row
    auto wholeScreen = [this](std::size_t top, std::size_t bottom) {
        return top == 0 && bottom + 1 == rows_ && terminalRows_ == rows_;
    };
    long bestGain = 0;
    std::size_t bestTop = 0;
    std::size_t bestBottom = 0;
    std::size_t bestShift = 0;
    bool bestUp = true;
    std::vector<long> gain(rows);
    for (long signedShift : shifts) {
        const bool up = signedShift > 0;
        const std::size_t shift = static_cast<std::size_t>(up ? signedShift : -signedShift);
        // Band rows i take shadow row i + shift (up) or i - shift (down).
        for (std::size_t i = 0; i < rows; ++i) {
            bool inside = up ? i + shift < rows : i >= shift;
            gain[i] = inside ? static_cast<long>(cost[i]) -
                                   static_cast<long>(rowCost(i, up ? i + shift : i - shift))
                             : std::numeric_limits<long>::min() / 4;
        }
        const long spent = static_cast<long>(shift * columns_) + static_cast<long>(shift);
        // The best band ending at each row (up) or starting at each row (down), then the rows
        // that come in beyond it.
        long run = 0;
        std::size_t runStart = 0;
        for (std::size_t step = 0; step < rows; ++step) {
            std::size_t i = up ? step : rows - 1 - step;
            if (run <= 0) {
                run = gain[i];
                runStart = i;
            } else {
                run += gain[i];
            }
            std::size_t incomingFirst = up ? i + 1 : (i >= shift ? i - shift : rows);
            if (up ? i + shift >= rows : i < shift) continue;
            long incoming = 0;
            for (std::size_t k = 0; k < shift; ++k) incoming += static_cast<long>(cost[incomingFirst + k]);
            const std::size_t top = up ? runStart : i - shift;
            const std::size_t bottom = up ? i + shift : runStart;
            long value = run + incoming - spent -
                         (wholeScreen(firstRow + top, firstRow + bottom) ? kWholeScrollBytes
                                                                         : kScrollBytes);
            if (value > bestGain) {
                bestGain = value;
                bestUp = up;
                bestShift = shift;
                bestTop = top;
                bestBottom = bottom;
            }
        }
    }
    if (bestGain <= 0) return;

    const auto top = static_cast<std::uint16_t>(firstRow + bestTop);
    const auto bottom = static_cast<std::uint16_t>(firstRow + bestBottom);
    if (wholeScreen(top, bottom)) {
        // The whole screen moves: line feeds at the bottom row or reverse index at the top
        // row scroll it without a region, and the cursor stays where it is, at column 0
        // (where the terminal's output processing of a line feed into CR LF changes nothing).
        MoveTo(bestUp ? bottom : top, 0, out);
        for (std::size_t k = 0; k < bestShift; ++k) out += bestUp ? "\n" : "\x1bM";
    } else {
        SetRegionAndScroll(top, bottom, bestUp, bestShift, out);
    }
    MoveShadow(top, bottom, bestUp, bestShift);
}

void ScreenWriter::SetRegionAndScroll(std::uint16_t top, std::uint16_t bottom, bool up,
                                      std::size_t shift, std::string& out) {
    // The scrolling region, which puts the cursor home; line feeds at its bottom row move it
    // up, reverse index at its top row moves it down; resetting the region puts it home.
    out += "\x1b[";
    AppendNumber(top + 1u, out);
    out += ';';
    AppendNumber(bottom + 1u, out);
    out += 'r';
    cursorKnown_ = true;
    cursorRow_ = 0;
    cursorCol_ = 0;
    MoveTo(up ? bottom : top, 0, out);
    for (std::size_t k = 0; k < shift; ++k) out += up ? "\n" : "\x1bM";
    out += "\x1b[r";
    cursorRow_ = 0;
    cursorCol_ = 0;
}

void ScreenWriter::MoveShadow(std::uint16_t top, std::uint16_t bottom, bool up, std::size_t shift) {
    // The rows that came in are blank: in the current colours where the terminal erases with
    // them (bce) or where they are the default ones, else in colours the writer cannot know.
    ShadowCell incoming{};
    if (lookKnown_ && EraseGives(look_)) incoming = ShadowCell{' ', lookAttr_, true};
    auto shadowRow = [this](std::size_t row) { return shadow_.begin() + static_cast<std::ptrdiff_t>(row * columns_); };
    if (up) {
        std::copy(shadowRow(top + shift), shadowRow(bottom + 1u), shadowRow(top));
        std::fill(shadowRow(bottom + 1u - shift), shadowRow(bottom + 1u), incoming);
    } else {
        std::copy_backward(shadowRow(top), shadowRow(bottom + 1u - shift), shadowRow(bottom + 1u));
        std::fill(shadowRow(top), shadowRow(top + shift), incoming);
    }
}

void ScreenWriter::PaintCodes(std::size_t first, const std::uint8_t* cells,
                              const char32_t* codes, std::size_t count, std::string& out) {
    // Without UTF-8 the stand-ins show: the cells alone.
    codes_ = utf8_ ? codes : nullptr;
    Paint(first, cells, count, out);
    codes_ = nullptr;
}

void ScreenWriter::Paint(std::size_t first, const std::uint8_t* cells, std::size_t count,
                         std::string& out) {
    if (first >= shadow_.size()) return;
    count = std::min(count, shadow_.size() - first);
    ScrollMovedBand(first, cells, count, out);
    // The row whose trailing blanks were last looked at, and the column where they start
    // (columns_ when the row has none that an erase could write).
    std::size_t tailRow = std::numeric_limits<std::size_t>::max();
    std::size_t tailStart = columns_;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t chr = cells[2 * i];
        std::uint8_t attr = cells[2 * i + 1];
        std::size_t index = first + i;
        ShadowCell& cell = shadow_[index];
        const char32_t code = CodeOf(i);
        const std::size_t row = index / columns_;
        const std::size_t col = index % columns_;
        if (ShowsAlready(cell, chr, attr, code)) {
            // A wide character shown whose right half is not is written again.
            const bool restWanted = i + 1 < count && CodeOf(i + 1) == kWideRest;
            if (!restWanted || ShowsAlready(shadow_[index + 1], cells[2 * i + 2], cells[2 * i + 3],
                                            kWideRest)) {
                continue;
            }
        }
        if (code == kWideRest) {
            // The right half of the character just written: the terminal's cursor moved over
            // it. Anywhere else the half is noted as shown, the terminal's state unknown.
            const bool afterLead = cursorKnown_ && cursorRow_ == row && cursorCol_ == col;
            cell = ShadowCell{chr, attr, afterLead, code};
            if (afterLead) ++cursorCol_;
            continue;
        }
        // Writing over half a wide character blanks its other half.
        if (cell.known && cell.code == kWideRest && col > 0) shadow_[index - 1].known = false;
        if (cell.known && col + 1 < columns_ && shadow_[index + 1].code == kWideRest) {
            shadow_[index + 1].known = false;
        }
        if (row != tailRow) {
            tailRow = row;
            tailStart = TrailingBlanks(first, cells, count, row);
        }
        if (col >= tailStart && EraseCheaper(first, cells, index)) {
            // Erase to the end of the row (CSI K) in the blanks' colours: it writes them all
            // at once and leaves the cursor where it is.
            MoveTo(static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(col), out);
            AppendLook(attr, out);
            out += "\x1b[K";
            NoteRow(row);
            const std::size_t end = (row + 1) * columns_;
            for (std::size_t k = index; k < end; ++k) {
                shadow_[k] = ShadowCell{cells[2 * (k - first)], cells[2 * (k - first) + 1], true, 0};
            }
            i = end - first - 1;
            continue;
        }
        if (std::size_t run = EraseRun(first, cells, count, index)) {
            // Erase characters (CSI n X) in the blanks' colours: the cursor stays, and the
            // next cell written moves past them.
            MoveTo(static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(col), out);
            AppendLook(attr, out);
            AppendCsiCount(static_cast<unsigned>(run), 'X', out);
            NoteRow(row);
            for (std::size_t k = index; k < index + run; ++k) {
                shadow_[k] = ShadowCell{cells[2 * (k - first)], cells[2 * (k - first) + 1], true};
            }
            i += run - 1;
            continue;
        }
        MoveTo(static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(col), out);
        AppendLook(attr, out);
        AppendGlyph(chr, out, code);
        cell = ShadowCell{chr, attr, true, code};
        NoteRow(row);
        ++cursorCol_;
    }
}

std::size_t ScreenWriter::TrailingBlanks(std::size_t first, const std::uint8_t* cells,
                                         std::size_t count, std::size_t row) const {
    // An erase reaches the terminal's last column: only where that is the screen's, and only
    // when the cells given run to the end of the row.
    const std::size_t end = (row + 1) * columns_;
    if (terminalColumns_ != columns_ || first + count < end) return columns_;
    const std::uint8_t* last = cells + 2 * (end - 1 - first);
    if (!IsBlank(last[0]) || CodeOf(end - 1 - first) != 0 || !EraseGives(looks_[last[1]])) {
        return columns_;
    }
    const Look& look = looks_[last[1]];
    std::size_t start = columns_ - 1;
    const std::size_t rowFirst = row * columns_;
    while (start > 0 && rowFirst + start - 1 >= first) {
        const std::uint8_t* cell = cells + 2 * (rowFirst + start - 1 - first);
        if (!IsBlank(cell[0]) || CodeOf(rowFirst + start - 1 - first) != 0 ||
            looks_[cell[1]] != look) {
            break;
        }
        --start;
    }
    return start;
}

bool ScreenWriter::EraseCheaper(std::size_t first, const std::uint8_t* cells,
                                std::size_t index) const {
    // Writing the blanks that differ costs their bytes and a move over each run of blanks
    // that the terminal shows already; the erase costs its three bytes.
    constexpr std::size_t kEraseBytes = 3;
    constexpr std::size_t kMoveBytes = 3;
    const std::size_t end = (index / columns_ + 1) * columns_;
    std::size_t cost = 0;
    bool skipping = false;
    for (std::size_t k = index; k < end && cost <= kEraseBytes; ++k) {
        const std::uint8_t* cell = cells + 2 * (k - first);
        if (ShowsAlready(shadow_[k], cell[0], cell[1], CodeOf(k - first))) {
            skipping = true;
            continue;
        }
        if (skipping) cost += kMoveBytes;
        skipping = false;
        cost += GlyphBytes(cell[0], CodeOf(k - first));
    }
    return cost > kEraseBytes;
}

std::size_t ScreenWriter::EraseRun(std::size_t first, const std::uint8_t* cells,
                                  std::size_t count, std::size_t index) const {
    const std::uint8_t* start = cells + 2 * (index - first);
    if (!IsBlank(start[0]) || CodeOf(index - first) != 0 || !EraseGives(looks_[start[1]])) {
        return 0;
    }
    const Look& look = looks_[start[1]];
    const std::size_t end = std::min((index / columns_ + 1) * columns_, first + count);
    // What writing them costs: the bytes of those that differ and a move over each run that
    // the terminal shows already.
    constexpr std::size_t kMoveBytes = 3;
    std::size_t write = 0;
    bool skipping = false;
    std::size_t k = index;
    for (; k < end; ++k) {
        const std::uint8_t* cell = cells + 2 * (k - first);
        if (!IsBlank(cell[0]) || CodeOf(k - first) != 0 || looks_[cell[1]] != look) break;
        if (ShowsAlready(shadow_[k], cell[0], cell[1])) {
            skipping = true;
            continue;
        }
        if (skipping) write += kMoveBytes;
        skipping = false;
        write += GlyphBytes(cell[0]);
    }
    const std::size_t run = k - index;
    // The erase: CSI, the count's digits and X; then a move of about as many bytes.
    std::size_t digits = 1;
    for (std::size_t n = run; n >= 10; n /= 10) ++digits;
    const std::size_t erase = 2 * (2 + digits + 1);
    return write > erase ? run : 0;
}

bool ScreenWriter::Shown(std::size_t cell, std::uint8_t& chr, std::uint8_t& attr) const {
    if (cell >= shadow_.size() || !shadow_[cell].known) return false;
    chr = shadow_[cell].chr;
    attr = shadow_[cell].attr;
    return true;
}

char32_t ScreenWriter::ShownCode(std::size_t cell) const {
    return cell < shadow_.size() && shadow_[cell].known ? shadow_[cell].code : 0;
}

bool ScreenWriter::Cursor(std::uint16_t& row, std::uint16_t& col) const {
    if (!cursorKnown_) return false;
    row = cursorRow_;
    col = cursorCol_;
    return true;
}

}  // namespace zk
