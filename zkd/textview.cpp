// The text viewer: the file's lines are found by a scan that goes only as far as the pages
// shown need, with checkpoints to find any line again; pages are drawn from two chunk
// buffers, with a settable tab width and horizontal scrolling.
#include <algorithm>
#include <cstring>

#include "platform/console.h"
#include "platform/files.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "zkd/segment.h"
#include "zkd/viewers.h"
#include "zkd/zkd.h"

namespace zk {

namespace {

using Scan = LineIndex::Scan;

// Checkpoints lie at least this many lines and bytes apart.
constexpr std::uint64_t kCheckpointLines = 64;
constexpr std::uint64_t kCheckpointBytes = 4096;
// The lines kept around the last one asked for: some before it (for Up and PgUp), more after.
constexpr std::uint64_t kWindowBefore = 64;
constexpr std::uint64_t kWindowAfter = 256;

bool EndsLine(std::uint8_t byte) { return byte == '\r' || byte == '\n' || byte == 0; }

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kWordScan = true;
#else
constexpr bool kWordScan = false;
#endif
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;
// High bit set in the lowest byte that is zero (bytes above it may be flagged falsely).
constexpr std::uint64_t ZeroBytes(std::uint64_t v) { return (v - kOnes) & ~v & kHighs; }

// The first carriage return, line feed or zero byte from i on, or end when there is none.
// Eight bytes at a time: a text's lines are long runs of ordinary bytes.
std::uint32_t NextLineEnd(const std::uint8_t* bytes, std::uint32_t i, std::uint32_t end) {
    if (kWordScan) {
        while (i + 8 <= end) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            std::uint64_t hits = ZeroBytes(word) | ZeroBytes(word ^ (kOnes * '\n')) |
                                 ZeroBytes(word ^ (kOnes * '\r'));
            if (hits != 0) return i + static_cast<std::uint32_t>(__builtin_ctzll(hits) / 8);
            i += 8;
        }
    }
    while (i < end && !EndsLine(bytes[i])) ++i;
    return i;
}

// The first byte that is not zero from i on, or end: runs of zeros (a sparse file's holes)
// are skipped eight bytes at a time.
std::uint32_t NextNonZero(const std::uint8_t* bytes, std::uint32_t i, std::uint32_t end) {
    if (kWordScan) {
        while (i + 8 <= end) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            if (word != 0) return i + static_cast<std::uint32_t>(__builtin_ctzll(word) / 8);
            i += 8;
        }
    }
    while (i < end && bytes[i] == 0) ++i;
    return i;
}

// Feeds the bytes read at position through the scanner: onStart(line, start) for every line
// that starts in them, onEnd(line, start, length) for every line that a line end ends.
template <typename OnStart, typename OnEnd>
void Feed(LineIndex::Scanner& scanner, const std::uint8_t* bytes, std::uint32_t count,
          std::uint64_t position, OnStart onStart, OnEnd onEnd) {
    std::uint32_t i = 0;
    while (i < count) {
        if (scanner.state == Scan::InLine) {
            std::uint32_t end = NextLineEnd(bytes, i, count);
            scanner.lineLength += end - i;
            if (end == count) return;
            const std::uint8_t byte = bytes[end];
            onEnd(scanner.lines - 1, scanner.lineStart, scanner.lineLength);
            scanner.state = byte == '\r' ? Scan::AfterCr : byte == '\n' ? Scan::AfterLf : Scan::InZeros;
            i = end + 1;
            continue;
        }
        // The second byte of a CR LF or LF CR pair, and the zeros after a zero, belong to the
        // line end before them, also when a read boundary lies between.
        if (scanner.state == Scan::AfterCr || scanner.state == Scan::AfterLf) {
            const std::uint8_t byte = bytes[i];
            bool pair = (scanner.state == Scan::AfterCr && byte == '\n') ||
                        (scanner.state == Scan::AfterLf && byte == '\r');
            scanner.state = Scan::LineStart;
            if (pair) {
                ++i;
                continue;
            }
        } else if (scanner.state == Scan::InZeros) {
            i = NextNonZero(bytes, i, count);
            if (i == count) return;
            scanner.state = Scan::LineStart;
        }
        // A line starts here; an empty one when its first byte already ends it.
        scanner.lineStart = position + i;
        scanner.lineLength = 0;
        onStart(scanner.lines, scanner.lineStart);
        ++scanner.lines;
        scanner.state = Scan::InLine;
    }
}

// At the end of the file the line being read ends too.
template <typename OnEnd>
void Finish(LineIndex::Scanner& scanner, OnEnd onEnd) {
    if (scanner.state == Scan::InLine) onEnd(scanner.lines - 1, scanner.lineStart, scanner.lineLength);
    scanner.state = Scan::LineStart;
}

// Makes sure a chunk is in one of the two buffers and returns that buffer's number.
int LoadChunk(ChunkCache& cache, ByteReader read, void* context, std::int64_t chunk, int avoid) {
    for (int slot = 0; slot < 2; ++slot) {
        if (cache.chunk[slot] == chunk) return slot;
    }
    int slot = avoid >= 0 ? 1 - avoid : 1 - cache.lastUsed;
    std::uint32_t got = 0;
    if (read(context, static_cast<std::uint64_t>(chunk) * kChunkSize,
             cache.data + static_cast<std::size_t>(slot) * kChunkSize, kChunkSize, &got) != 0) {
        got = 0;
    }
    cache.chunk[slot] = chunk;
    cache.bytes[slot] = static_cast<std::uint16_t>(std::min<std::uint32_t>(got, kChunkSize));
    return slot;
}

void Fail(const char* text, char* message, std::uint16_t capacity) {
    if (capacity == 0 || message == nullptr) return;
    std::size_t length = std::min<std::size_t>(std::strlen(text), capacity);
    std::memcpy(message, text, length);
    message[length] = '\0';
}

struct TextView {
    ChunkCache cache;
    HFile handle = 0;
    LineIndex* index = nullptr;
    std::int64_t rows = 25;
    std::int64_t topLine = 0;
    std::int64_t cursorRow = 0;
    std::int64_t cursorColumn = 0;
    std::int64_t offset = 0;  // horizontal offset
    std::uint8_t tabWidth = 8;

    std::int64_t Lines() const { return static_cast<std::int64_t>(index->Known()); }

    void Draw() {
        const char blank = ' ';
        ScrFillChar(&blank, U16(80 * rows), 0, 0, 0);
        std::uint8_t line[kMaxLineLength + 1];
        char expanded[kMaxLineLength + 1];
        for (std::int64_t row = 0; row < rows && topLine + row < Lines(); ++row) {
            LineSpan span = index->Line(static_cast<std::uint64_t>(topLine + row));
            std::uint16_t length = ChunkCacheLine(cache, ViewerReadFile, &handle, span, line);
            std::uint16_t shown = TabExpand(line, length, tabWidth, expanded);
            if (shown > offset) {
                std::uint16_t count = U16(std::min<std::int64_t>(80, shown - offset));
                ScrWriteChars(expanded + offset, count, U16(row), 0, 0);
            }
        }
        KeyDiscardTypeAhead();
        ScrShow();
    }

    // The lines from the top line on are found as far as a page needs; the top line then
    // stays between 0 and line count - rows. Past the lines found so far there are more, so
    // only a complete scan can lower it.
    void ClampTop() {
        if (topLine < 0) topLine = 0;
        index->Reach(static_cast<std::uint64_t>(topLine + rows));
        std::int64_t highest = std::max<std::int64_t>(0, Lines() - rows);
        if (index->Complete() && topLine > highest) topLine = highest;
    }

    void Run() {
        Draw();
        VioSetCurPos(0, 0, 0);
        for (;;) {
            KeyCode key = KeyRead(0);
            if (key == kKeyEsc) return;
            const std::int64_t oldTop = topLine;
            const std::int64_t oldOffset = offset;
            const std::uint8_t oldTab = tabWidth;
            bool topMoved = true;
            std::uint8_t digit = static_cast<std::uint8_t>(key & 0xFF);
            if (digit >= '1' && digit <= '9' && (key >> 8) == digit - '0' + 1) {
                tabWidth = static_cast<std::uint8_t>(digit - '0');
                topMoved = false;
            } else {
                switch (key) {
                    case kKeyHome:
                        topLine = 0;
                        cursorRow = cursorColumn = offset = 0;
                        break;
                    case kKeyEnd:
                        index->ReachEnd();
                        topLine = Lines() - rows;
                        cursorRow = rows - 1;
                        cursorColumn = offset = 0;
                        break;
                    case kKeyUp:
                        if (cursorRow > 0) --cursorRow;
                        else --topLine;
                        break;
                    case kKeyDown:
                        if (cursorRow < rows - 1) ++cursorRow;
                        else ++topLine;
                        break;
                    case kKeyPgUp: topLine -= rows; break;
                    case kKeyPgDn: topLine += rows; break;
                    case kKeyLeft:
                        topMoved = false;
                        if (cursorColumn > 0) --cursorColumn;
                        else if (offset > 0) --offset;
                        break;
                    case kKeyRight:
                        topMoved = false;
                        if (cursorColumn < 79) ++cursorColumn;
                        else if (offset < kMaxHorizontalOffset) ++offset;
                        break;
                    default: topMoved = false; break;
                }
            }
            if (topMoved) ClampTop();
            VioSetCurPos(U16(cursorRow), U16(cursorColumn), 0);
            if (topLine != oldTop || offset != oldOffset || tabWidth != oldTab) Draw();
        }
    }
};

}  // namespace

Result ViewerReadFile(void* context, std::uint64_t position, std::uint8_t* buffer,
                      std::uint32_t count, std::uint32_t* got) {
    *got = 0;
    HFile handle = *static_cast<HFile*>(context);
    std::uint64_t at = 0;
    if (Result rc = DosChgFilePtrL(handle, static_cast<std::int64_t>(position), kSeekBegin, &at)) {
        return rc;
    }
    // DosRead moves at most 65535 bytes at a time.
    while (*got < count) {
        std::uint16_t piece = static_cast<std::uint16_t>(std::min<std::uint32_t>(count - *got, 0xFFFF));
        std::uint16_t n = 0;
        if (Result rc = DosRead(handle, buffer + *got, piece, &n)) return rc;
        *got += n;
        if (n < piece) break;
    }
    return kNoError;
}

LineIndex::LineIndex(ByteReader read, void* context)
    : read_(read), context_(context), buffer_(kScanBytes) {}

void LineIndex::Reach(std::uint64_t line) {
    while (!complete_ && lines_ <= line) {
        std::uint32_t got = 0;
        // Reads start small and grow, so that the first page costs the same in any file.
        readSize_ = std::min(kScanBytes, readSize_ * 2);
        if (read_(context_, position_, buffer_.data(), readSize_, &got) != 0) {
            // A read error ends the scan; before the first line it leaves no lines at all.
            failed_ = lines_ == 0;
            complete_ = true;
            break;
        }
        if (got == 0) {
            complete_ = true;
            break;
        }
        got = std::min(got, readSize_);
        Feed(
            forward_, buffer_.data(), got, position_,
            [this](std::uint64_t number, std::uint64_t start) {
                if (checkpoints_.empty() ||
                    (number - checkpoints_.back().line >= kCheckpointLines &&
                     start - checkpoints_.back().start >= kCheckpointBytes)) {
                    checkpoints_.push_back(Checkpoint{number, start});
                }
            },
            [](std::uint64_t, std::uint64_t, std::uint64_t) {});
        position_ += got;
        lines_ = forward_.lines;
    }
}

LineSpan LineIndex::Line(std::uint64_t line) {
    if (line >= windowFirst_ && line - windowFirst_ < window_.size()) {
        return window_[line - windowFirst_];
    }
    // Scan again from the last checkpoint at or before the line.
    auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), line,
                                  [](std::uint64_t n, const Checkpoint& c) { return n < c.line; });
    if (after == checkpoints_.begin()) return LineSpan{};
    const Checkpoint& from = *(after - 1);
    windowFirst_ = std::max(from.line, line >= kWindowBefore ? line - kWindowBefore : 0);
    const std::uint64_t last = line + kWindowAfter;
    window_.clear();
    Scanner scanner;
    scanner.lines = from.line;
    auto keep = [this, last](std::uint64_t number, std::uint64_t start, std::uint64_t length) {
        if (number >= windowFirst_ && number <= last) window_.push_back(LineSpan{start, length});
    };
    std::uint64_t position = from.start;
    for (std::uint32_t size = kFirstReadBytes;; size = std::min(kScanBytes, size * 2)) {
        std::uint32_t got = 0;
        if (read_(context_, position, buffer_.data(), size, &got) != 0 || got == 0) {
            Finish(scanner, keep);
            break;
        }
        got = std::min(got, size);
        Feed(scanner, buffer_.data(), got, position, [](std::uint64_t, std::uint64_t) {}, keep);
        position += got;
        if (windowFirst_ + window_.size() > last) break;
    }
    if (line - windowFirst_ < window_.size()) return window_[line - windowFirst_];
    return LineSpan{position, 0};  // the file has shrunk: nothing there any more
}

std::uint16_t ChunkCacheLine(ChunkCache& cache, ByteReader read, void* context,
                             const LineSpan& span, std::uint8_t* line) {
    const auto chunk = static_cast<std::int64_t>(span.start / kChunkSize);
    const auto offset = static_cast<std::uint16_t>(span.start % kChunkSize);
    const auto wanted = static_cast<std::uint16_t>(std::min<std::uint64_t>(span.length, kMaxLineLength));
    int slot = LoadChunk(cache, read, context, chunk, -1);
    cache.lastUsed = slot;
    std::uint16_t have = cache.bytes[slot];
    if (offset >= have) return 0;
    std::uint16_t first = std::min<std::uint16_t>(wanted, U16(have - offset));
    std::memcpy(line, cache.data + static_cast<std::size_t>(slot) * kChunkSize + offset, first);
    std::uint16_t length = first;
    // The rest of a line that runs past the end of its chunk is at the next chunk's start.
    if (first < wanted && offset + first == kChunkSize) {
        int next = LoadChunk(cache, read, context, chunk + 1, slot);
        cache.lastUsed = next;
        std::uint16_t rest = std::min<std::uint16_t>(U16(wanted - first), cache.bytes[next]);
        std::memcpy(line + first, cache.data + static_cast<std::size_t>(next) * kChunkSize, rest);
        length = U16(length + rest);
    }
    return length;
}

std::uint16_t TabExpand(const std::uint8_t* line, std::uint16_t length, std::uint8_t tabWidth,
                        char* expanded) {
    if (tabWidth == 0) tabWidth = 1;
    std::uint16_t out = 0;
    for (std::uint16_t i = 0; i < length && out < kMaxLineLength; ++i) {
        if (line[i] == '\t') {
            std::uint16_t next = U16(out + tabWidth - out % tabWidth);
            while (out < next && out < kMaxLineLength) expanded[out++] = ' ';
        } else {
            expanded[out++] = static_cast<char>(line[i]);
        }
    }
    return out;
}

Result AsciiView(const char* path, char* message, std::uint16_t capacity) {
    VideoMode mode;
    if (VioGetMode(&mode, 0) != kNoError) {
        Fail("VioGetMode failed", message, capacity);
        return 1;
    }
    TextView view;
    view.rows = mode.rows;

    Segment chunks(2u * kChunkSize);
    if (!chunks) {
        Fail("Not enough memory", message, capacity);
        return 1;
    }
    view.cache.data = chunks.Bytes();

    std::uint16_t action = 0;
    if (DosOpen(path, &view.handle, &action, 0, 0, kOpenExistOpen,
                kAccessReadOnly | kShareDenyNone, 0) != kNoError) {
        Fail("Open Failed", message, capacity);
        return 1;
    }
    FileCloser closer{view.handle};

    // The first page's lines are found now; the rest as the pages shown need them.
    LineIndex index(ViewerReadFile, &view.handle);
    index.Reach(static_cast<std::uint64_t>(view.rows));
    if (index.Known() == 0 || index.Failed()) {
        Fail("Error during scan", message, capacity);
        return 1;
    }
    view.index = &index;
    view.Run();
    return 0;
}

}  // namespace zk
