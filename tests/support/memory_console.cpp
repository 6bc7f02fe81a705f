// The memory console: the screen as a cell array, keys from a queue, every transfer recorded.
#include "tests/support/memory_console.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/keydecoder.h"

namespace zk {

namespace {

constexpr int kColumns = 80;
// The count is raised before it is compared, so starved reads 1 to 200 answer Esc and the 201st
// throws. Nothing in the class sets the count back.
constexpr int kMaxStarvedReads = 200;

}  // namespace

// A cell is two bytes, character then attribute, at (row * 80 + col) * 2; on 25 rows the last cell
// starts at byte 3998 of 4000. codes_ runs beside it with one entry a cell, where 0 means that the
// character byte counts.
MemoryConsole::MemoryConsole(std::uint16_t rows, bool colour)
    : rows_(rows),
      colour_(colour),
      cells_(static_cast<std::size_t>(rows) * kColumns * 2, 0),
      codes_(static_cast<std::size_t>(rows) * kColumns, 0) {
    for (std::size_t i = 0; i < cells_.size(); i += 2) {
        cells_[i] = ' ';
        cells_[i + 1] = 0x07;
    }
}

// The flag serves IsOpen alone: reads, writes and keys work whether or not the console is open.
Result MemoryConsole::Open() {
    open_ = true;
    return 0;
}

void MemoryConsole::Close() { open_ = false; }

Result MemoryConsole::GetMode(VideoMode& mode) {
    mode = VideoMode{};
    mode.type = colour_ ? 0x01 : 0x00;
    mode.colourBits = colour_ ? 4 : 1;
    mode.columns = kColumns;
    mode.rows = rows_;
    return 0;
}

Result MemoryConsole::WriteCellStr(const std::uint8_t* cells, std::uint16_t len,
                                   std::uint16_t row, std::uint16_t col) {
    // The transfer is recorded as asked, so a test sees a caller that asks for more than the
    // screen holds; only what fits lands on the screen.
    transfers_.push_back(Transfer{row, col, len});
    // The offset is linear, so a column past 79 or a long transfer runs on into the next row: row
    // 0, column 80 is row 1, column 0.
    std::size_t offset = (static_cast<std::size_t>(row) * kColumns + col) * 2;
    if (offset >= cells_.size()) return 0;
    // Ten bytes at row 24, column 78 of a 25-row screen start at 3996, so 4 bytes, two cells, are
    // kept.
    std::size_t count = std::min<std::size_t>(len, cells_.size() - offset);
    std::copy(cells, cells + count, cells_.begin() + static_cast<std::ptrdiff_t>(offset));
    // Plain cells replace whatever code points stood there; otherwise Unicode would go on showing
    // the old ones. The + 1 rounds up, so an odd length also clears the cell it half covers.
    std::fill(codes_.begin() + static_cast<std::ptrdiff_t>(offset / 2),
              codes_.begin() + static_cast<std::ptrdiff_t>((offset + count + 1) / 2), 0);
    return 0;
}

Result MemoryConsole::WriteCellCodes(const std::uint8_t* cells, const char32_t* codes,
                                     std::uint16_t len, std::uint16_t row, std::uint16_t col) {
    // This has to come before the codes are stored, because it sets the codes of these cells to 0.
    // It also records the transfer, once for both parts.
    WriteCellStr(cells, len, row, col);
    std::size_t first = static_cast<std::size_t>(row) * kColumns + col;
    // len is in bytes, so 160 bytes take 80 codes.
    for (std::size_t i = 0; i < len / 2u && first + i < codes_.size(); ++i) {
        codes_[first + i] = codes[i];
    }
    return 0;
}

// len goes in as the bytes wanted and comes out as the bytes copied: fewer at the end of the
// screen, 0 beyond it. Reads are not recorded as transfers.
Result MemoryConsole::ReadCellStr(std::uint8_t* cells, std::uint16_t& len, std::uint16_t row,
                                  std::uint16_t col) {
    std::size_t offset = (static_cast<std::size_t>(row) * kColumns + col) * 2;
    if (offset >= cells_.size()) {
        len = 0;
        return 0;
    }
    std::size_t count = std::min<std::size_t>(len, cells_.size() - offset);
    std::copy(cells_.begin() + static_cast<std::ptrdiff_t>(offset),
              cells_.begin() + static_cast<std::ptrdiff_t>(offset + count), cells);
    len = static_cast<std::uint16_t>(count);
    return 0;
}

Result MemoryConsole::SetCurPos(std::uint16_t row, std::uint16_t col) {
    curRow_ = row;
    curCol_ = col;
    return 0;
}

Result MemoryConsole::GetCurPos(std::uint16_t& row, std::uint16_t& col) {
    row = curRow_;
    col = curCol_;
    return 0;
}

Result MemoryConsole::GetCurType(CursorType& type) {
    type = curType_;
    return 0;
}

Result MemoryConsole::SetCurType(const CursorType& type) {
    curType_ = type;
    return 0;
}

Result MemoryConsole::CharIn(KeyRecord& key, std::uint16_t wait) {
    if (!keys_.empty()) {
        key = keys_.front();
        keys_.pop_front();
        return 0;
    }
    key = KeyRecord{};
    // A read that does not wait gets an empty record and is not counted as starved, so a program
    // may poll an empty queue without end.
    if (wait != 0) return 0;
    // A waiting read with nothing queued: answer Esc so dialogs end, and stop a program that
    // keeps asking.
    if (++starved_ > kMaxStarvedReads) throw KeysExhausted();
    key.chr = 0x1B;
    key.scan = 0x01;
    key.status = kKeyComplete;
    return 0;
}

// The key stays queued for CharIn, and an empty queue counts no starved read.
Result MemoryConsole::Peek(KeyRecord& key) {
    if (keys_.empty()) {
        key = KeyRecord{};
        return 0;
    }
    key = keys_.front();
    return 0;
}

// This drops keys that a test queued in advance too, so a program that flushes before it reads
// will not see them.
Result MemoryConsole::FlushKeys() {
    keys_.clear();
    return 0;
}

void MemoryConsole::Bell() { ++bells_; }

// 0x1C0D, for example, gives character 0x0D and scan code 0x1C, the Enter key.
void MemoryConsole::PushKey(std::uint16_t code, std::uint16_t shift) {
    KeyRecord key;
    key.chr = static_cast<std::uint8_t>(code & 0xFF);
    key.scan = static_cast<std::uint8_t>(code >> 8);
    key.status = kKeyComplete;
    key.shift = shift;
    keys_.push_back(key);
}

void MemoryConsole::PushText(const std::string& text) {
    // Taking the bytes as unsigned keeps those from 0x80 up from turning negative and spilling
    // into the scan code half of the key.
    for (unsigned char c : text) {
        std::uint8_t scan = UsScanCode(c);
        if (c == '\r') scan = 0x1C;
        // Only capital letters carry a shift state; a character such as '!' is queued with shift
        // 0.
        std::uint16_t shift = (c >= 'A' && c <= 'Z') ? kShiftLeft : 0;
        PushKey(static_cast<std::uint16_t>(scan << 8 | c), shift);
    }
}

std::uint8_t MemoryConsole::Char(std::uint16_t row, std::uint16_t col) const {
    std::size_t offset = (static_cast<std::size_t>(row) * kColumns + col) * 2;
    // Off the screen the answer is 0, which differs from an empty cell's blank.
    return offset < cells_.size() ? cells_[offset] : 0;
}

std::uint8_t MemoryConsole::Attr(std::uint16_t row, std::uint16_t col) const {
    std::size_t offset = (static_cast<std::size_t>(row) * kColumns + col) * 2 + 1;
    return offset < cells_.size() ? cells_[offset] : 0;
}

std::string MemoryConsole::Text(std::uint16_t row, std::uint16_t col,
                                std::uint16_t count) const {
    std::string text;
    // The text stops at the right edge instead of running into the next row: from column 75 a
    // count of 80 gives 5 characters.
    for (std::uint16_t i = 0; i < count && col + i < kColumns; ++i) {
        text += static_cast<char>(Char(row, static_cast<std::uint16_t>(col + i)));
    }
    return text;
}

char32_t MemoryConsole::Code(std::uint16_t row, std::uint16_t col) const {
    std::size_t cell = static_cast<std::size_t>(row) * kColumns + col;
    return cell < codes_.size() ? codes_[cell] : 0;
}

std::string MemoryConsole::Unicode(std::uint16_t row, std::uint16_t col,
                                   std::uint16_t count) const {
    std::string text;
    for (std::uint16_t i = 0; i < count && col + i < kColumns; ++i) {
        const auto c = static_cast<std::uint16_t>(col + i);
        char32_t code = Code(row, c);
        // A wide character takes two cells but adds text only once, so the result can hold fewer
        // characters than the cells asked for.
        if (code == kCellWideRest) continue;
        char bytes[4];
        // Four bytes hold the longest UTF-8 sequence; the length that Utf8Encode returns tells
        // append how many of them to take.
        text.append(bytes, Utf8Encode(code != 0 ? code : kCp437Unicode[Char(row, c)], bytes));
    }
    return text;
}

std::string MemoryConsole::Attrs(std::uint16_t row) const {
    std::string attrs;
    // The result has 80 bytes for any row; a row below the screen gives 80 zero bytes.
    for (std::uint16_t col = 0; col < kColumns; ++col) attrs += static_cast<char>(Attr(row, col));
    return attrs;
}

}  // namespace zk
