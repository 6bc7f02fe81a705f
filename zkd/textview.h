// The text viewer's state between keys: the window of lines around the screen and the view
// that draws them and reads the keys.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/keys.h"
#include "zkd/search.h"
#include "zkd/viewers.h"

namespace zk {

// The lines around the screen: a run of consecutive lines of the file, the top line among
// them, grown forward and backward by the line finder as the keys need and cut back to a few
// pages around the top, so that the viewer holds the same few lines in a file of any size.
class LineWindow {
public:
    explicit LineWindow(LineFinder& finder) : finder_(finder) {}

    // The first lines of the file; false when there are none (empty, or unreadable).
    bool Home(std::int64_t rows) {
        std::vector<LineSpan> first;
        std::uint64_t next = LineFinder::kNone;
        finder_.Forward(0, static_cast<std::size_t>(2 * rows), first, &next);
        if (finder_.Stopped()) return false;  // stopped on the way: the view stays
        lines_ = std::move(first);
        next_ = next;
        top_ = 0;
        return !lines_.empty();
    }
    // The last page of the file as it is now; false when the finder's watch stopped it.
    bool End(std::int64_t rows) {
        std::vector<LineSpan> last;
        finder_.Backward(LineFinder::kEnd, static_cast<std::size_t>(rows), last);
        if (last.empty()) return !finder_.Stopped();  // an unreadable end: stay where the view is
        lines_ = std::move(last);
        next_ = LineFinder::kNone;
        top_ = 0;
        return true;
    }
    // Moves the top line by delta lines within 0 ... line count - rows.
    void Move(std::int64_t delta, std::int64_t rows) {
        if (delta < 0) {
            Before(-delta);
            top_ = std::max<std::int64_t>(0, top_ + delta);
        } else if (delta > 0) {
            After(top_ + delta + rows);
            std::int64_t highest = std::max<std::int64_t>(top_, Count() - rows);
            top_ = std::min(top_ + delta, highest);
        }
        Trim(rows);
    }
    // The span of the line `row` rows below the top, or nullptr past the last line.
    const LineSpan* Row(std::int64_t row) {
        After(top_ + row + 1);
        std::int64_t at = top_ + row;
        return at < Count() ? &lines_[static_cast<std::size_t>(at)] : nullptr;
    }
    // The page that shows the line that starts at start (a start the finder gave): that line
    // at the top, or the last page when the file ends before a page below it is full.
    // Returns the line's row; the window stays as it was when the finder finds no lines.
    std::int64_t JumpTo(std::uint64_t start, std::int64_t rows) {
        std::vector<LineSpan> lines;
        std::uint64_t next = LineFinder::kNone;
        finder_.Forward(start, static_cast<std::size_t>(2 * rows), lines, &next);
        if (lines.empty()) return -1;
        lines_ = std::move(lines);
        next_ = next;
        top_ = 0;
        if (Count() < rows) Before(rows - Count());
        std::int64_t row = 0;
        while (top_ > 0 && Count() - top_ < rows) {
            --top_;
            ++row;
        }
        return row;
    }
    LineFinder& Finder() { return finder_; }
    // The line at the top, to tell whether a key moved it.
    std::uint64_t TopStart() const {
        return lines_.empty() ? 0 : lines_[static_cast<std::size_t>(top_)].start;
    }

private:
    std::int64_t Count() const { return static_cast<std::int64_t>(lines_.size()); }
    // Lines to index `count` (not counting) are found, or the file ends before.
    void After(std::int64_t count) {
        if (count <= Count() || next_ == LineFinder::kNone) return;
        finder_.Forward(next_, static_cast<std::size_t>(count - Count()), lines_, &next_);
    }
    // At least `count` lines before the top are found, or the file's first line is.
    void Before(std::int64_t count) {
        if (top_ >= count || lines_.empty() || lines_.front().start == 0) return;
        std::size_t had = lines_.size();
        finder_.Backward(lines_.front().start, static_cast<std::size_t>(count - top_), lines_);
        top_ += static_cast<std::int64_t>(lines_.size() - had);
    }
    // Keeps four pages before the top and four after it.
    void Trim(std::int64_t rows) {
        const std::int64_t keep = 4 * rows;
        if (top_ > 2 * keep) {
            lines_.erase(lines_.begin(), lines_.begin() + (top_ - keep));
            top_ = keep;
        }
        if (Count() - top_ > 2 * keep) {
            next_ = lines_[static_cast<std::size_t>(top_ + keep)].start;
            lines_.resize(static_cast<std::size_t>(top_ + keep));
        }
    }

    LineFinder& finder_;
    std::vector<LineSpan> lines_;
    std::int64_t top_ = 0;                      // the top line's place in lines_
    std::uint64_t next_ = LineFinder::kNone;    // the start of the line after lines_
};

struct TextView {
    ChunkCache cache;
    ViewerFile file;
    LineWindow* window = nullptr;
    std::int64_t rows = 25;
    std::int64_t cursorRow = 0;
    std::int64_t cursorColumn = 0;
    std::int64_t offset = 0;  // horizontal offset
    std::uint8_t tabWidth = 8;
    // The decoded view of UTF-8 text is in force (zkd/utf8text.h); U switches.
    bool decoded = false;
    // The view's name shows at the bottom row's end until the next key; the attributes it
    // covered, put back by the next draw.
    bool labelDue = false;
    bool labelShown = false;
    std::uint8_t labelAttrs[8] = {};

    // What the view does beyond the design: search, progress (zkd/search.cpp).
    ViewerExtras extras;

    void Draw();
    void Run();
};

}  // namespace zk
