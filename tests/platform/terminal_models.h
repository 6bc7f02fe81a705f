// Small screen models of three terminal families whose cursor addressing is not ESC [: the
// vt52 (ESC Y row col), the adm3a (ESC = row col) and the hp2382a (ESC & a row y col C).
// Each takes the bytes a program wrote and keeps the picture a terminal of that family
// shows: characters, and whether a cell is shown highlighted. Any byte sequence that the
// family does not know is an error, so a model also proves that nothing else was sent.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zk::test {

enum class Family { kVt52, kAdm3a, kHp };

class FamilyScreen {
public:
    FamilyScreen(Family family, int rows, int columns, bool autoMargins)
        : family_(family), rows_(rows), columns_(columns), autoMargins_(autoMargins),
          chars_(static_cast<std::size_t>(rows * columns), U' '),
          marks_(static_cast<std::size_t>(rows * columns), false) {}

    // Feeds bytes; false (and Error() says why) at the first sequence the family lacks.
    bool Feed(const std::string& bytes) {
        pending_ += bytes;
        std::size_t at = 0;
        while (at < pending_.size() && error_.empty()) {
            std::size_t used = Step(at);
            if (used == 0) break;  // the rest of a sequence is still to come
            at += used;
        }
        pending_.erase(0, at);
        return error_.empty();
    }

    const std::string& Error() const { return error_; }
    bool Pending() const { return !pending_.empty(); }
    char32_t At(int row, int col) const { return chars_[Index(row, col)]; }
    bool Marked(int row, int col) const { return marks_[Index(row, col)]; }
    int Row() const { return row_; }
    int Col() const { return col_; }
    std::string RowText(int row) const {
        std::string text;
        for (int col = 0; col < columns_; ++col) {
            char32_t c = At(row, col);
            text += c < 0x80 ? static_cast<char>(c) : '?';
        }
        return text;
    }

private:
    std::size_t Index(int row, int col) const {
        return static_cast<std::size_t>(row * columns_ + col);
    }
    std::uint8_t Byte(std::size_t i) const { return static_cast<std::uint8_t>(pending_[i]); }

    void Fail(const std::string& why, std::size_t at) {
        std::string shown;
        for (std::size_t i = at; i < pending_.size() && i < at + 12; ++i) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02x ", Byte(i));
            shown += hex;
        }
        error_ = why + " at " + shown;
    }

    void LineFeed() {
        if (row_ + 1 < rows_) {
            ++row_;
            return;
        }
        // The bottom row: the screen scrolls up.
        chars_.erase(chars_.begin(), chars_.begin() + columns_);
        chars_.insert(chars_.end(), static_cast<std::size_t>(columns_), U' ');
        marks_.erase(marks_.begin(), marks_.begin() + columns_);
        marks_.insert(marks_.end(), static_cast<std::size_t>(columns_), false);
    }

    void Put(char32_t c) {
        if (col_ >= columns_) {
            if (!autoMargins_) {
                col_ = columns_ - 1;  // without margins the last column is overwritten
            } else {
                col_ = 0;
                LineFeed();
            }
        }
        chars_[Index(row_, col_)] = c;
        marks_[Index(row_, col_)] = mark_;
        ++col_;
        if (col_ >= columns_ && autoMargins_) {
            col_ = 0;
            LineFeed();
        }
    }

    void EraseToEnd(bool screen) {
        std::size_t end = screen ? chars_.size() : Index(row_, 0) + static_cast<std::size_t>(columns_);
        for (std::size_t i = Index(row_, std::min(col_, columns_ - 1)); i < end; ++i) {
            chars_[i] = U' ';
            marks_[i] = false;
        }
    }

    void Address(int row, int col, std::size_t at) {
        if (row < 0 || row >= rows_ || col < 0 || col >= columns_) {
            Fail("address outside the screen", at);
            return;
        }
        row_ = row;
        col_ = col;
    }

    // A decimal number from i on; its end in end.
    bool Number(std::size_t i, int& value, std::size_t& end) const {
        value = 0;
        end = i;
        while (end < pending_.size() && Byte(end) >= '0' && Byte(end) <= '9') {
            value = value * 10 + (Byte(end) - '0');
            ++end;
        }
        return end > i;
    }

    // One character or sequence from at; the bytes it took, 0 when more must come.
    std::size_t Step(std::size_t at) {
        const std::size_t left = pending_.size() - at;
        const std::uint8_t b = Byte(at);
        if (b == 0) return 1;  // padding
        if (b == '\r') {
            col_ = 0;
            return 1;
        }
        if (b == '\n') {
            LineFeed();
            return 1;
        }
        if (b == '\b') {
            if (col_ > 0) --col_;
            return 1;
        }
        if (b == 0x07) return 1;
        if (b >= 0x80) return Utf8(at);
        if (b >= 0x20 && b < 0x7F) {
            Put(b);
            return 1;
        }
        if (family_ == Family::kAdm3a) {
            if (b == 0x1A) {  // clear
                std::fill(chars_.begin(), chars_.end(), U' ');
                std::fill(marks_.begin(), marks_.end(), false);
                row_ = col_ = 0;
                return 1;
            }
            if (b == 0x1E) {  // home
                row_ = col_ = 0;
                return 1;
            }
        }
        if (b != 0x1B) {
            Fail("a control byte", at);
            return 1;
        }
        if (left < 2) return 0;
        const std::uint8_t c = Byte(at + 1);
        switch (family_) {
            case Family::kVt52:
                if (c == 'Y') {
                    if (left < 4) return 0;
                    Address(Byte(at + 2) - 32, Byte(at + 3) - 32, at);
                    return 4;
                }
                if (c == 'H') {
                    row_ = col_ = 0;
                    return 2;
                }
                if (c == 'J' || c == 'K') {
                    EraseToEnd(c == 'J');
                    return 2;
                }
                if (c == '=' || c == '>') return 2;  // keypad modes
                break;
            case Family::kAdm3a:
                if (c == '=') {
                    if (left < 4) return 0;
                    Address(Byte(at + 2) - 32, Byte(at + 3) - 32, at);
                    return 4;
                }
                break;
            case Family::kHp: {
                if (c == 'J' || c == 'K') {
                    EraseToEnd(c == 'J');
                    return 2;
                }
                if (c != '&') break;
                if (left < 3) return 0;
                const std::uint8_t kind = Byte(at + 2);
                if (kind == 'd') {  // display enhancement: one letter, @ none
                    if (left < 4) return 0;
                    mark_ = Byte(at + 3) != '@';
                    return 4;
                }
                if (kind == 's') {  // ESC & s n A: the keypad's transmit mode
                    int value;
                    std::size_t end;
                    if (!Number(at + 3, value, end)) return end < pending_.size() ? Bad(at) : 0;
                    if (end >= pending_.size()) return 0;
                    return Byte(end) == 'A' ? end + 1 - at : Bad(at);
                }
                if (kind == 'a') {  // ESC & a n y m C, or n c m Y
                    int first, second;
                    std::size_t end1, end2;
                    if (!Number(at + 3, first, end1)) return end1 < pending_.size() ? Bad(at) : 0;
                    if (end1 >= pending_.size()) return 0;
                    const std::uint8_t letter1 = Byte(end1);
                    if (!Number(end1 + 1, second, end2)) return end2 < pending_.size() ? Bad(at) : 0;
                    if (end2 >= pending_.size()) return 0;
                    const std::uint8_t letter2 = Byte(end2);
                    if (letter1 == 'y' && letter2 == 'C') {
                        Address(first, second, at);
                    } else if (letter1 == 'c' && letter2 == 'Y') {
                        Address(second, first, at);
                    } else {
                        return Bad(at);
                    }
                    return end2 + 1 - at;
                }
                break;
            }
        }
        return Bad(at);
    }

    std::size_t Bad(std::size_t at) {
        Fail("a sequence this terminal does not know", at);
        return 1;
    }

    std::size_t Utf8(std::size_t at) {
        const std::uint8_t lead = Byte(at);
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (pending_.size() - at < length) return 0;
        char32_t code = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        for (std::size_t k = 1; k < length; ++k) code = code << 6 | (Byte(at + k) & 0x3F);
        Put(code);
        return length;
    }

    Family family_;
    int rows_;
    int columns_;
    bool autoMargins_;
    std::vector<char32_t> chars_;
    std::vector<bool> marks_;
    std::string pending_;
    std::string error_;
    int row_ = 0;
    int col_ = 0;
    bool mark_ = false;
};

}  // namespace zk::test
