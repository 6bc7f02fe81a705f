// The text viewer: the file's lines are indexed once over chunks of 16364 bytes; pages are
// then drawn from two chunk buffers, with a settable tab width and horizontal scrolling.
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

// Where the scan stands between two bytes.
enum class Scan { LineStart, InLine, AfterCr, AfterLf, InZeros };

bool EndsLine(std::uint8_t byte) { return byte == '\r' || byte == '\n' || byte == 0; }

// The first carriage return, line feed or zero byte from i on, or end when there is none.
// Eight bytes at a time: a text's lines are long runs of ordinary bytes.
std::uint16_t NextLineEnd(const std::uint8_t* bytes, std::uint16_t i, std::uint16_t end) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    // High bit set in the lowest byte that is zero (bytes above it may be flagged falsely).
    auto zeroBytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    while (i + 8 <= end) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        std::uint64_t hits =
            zeroBytes(word) | zeroBytes(word ^ (kOnes * '\n')) | zeroBytes(word ^ (kOnes * '\r'));
        if (hits != 0) return U16(i + __builtin_ctzll(hits) / 8);
        i = U16(i + 8);
    }
#endif
    while (i < end && !EndsLine(bytes[i])) ++i;
    return i;
}

// Makes sure a chunk is in one of the two buffers and returns that buffer's number.
int LoadChunk(ChunkCache& cache, ByteReader read, void* context, std::int32_t chunk,
              int avoid) {
    for (int slot = 0; slot < 2; ++slot) {
        if (cache.chunk[slot] == chunk) return slot;
    }
    int slot = avoid >= 0 ? 1 - avoid : 1 - cache.lastUsed;
    std::uint16_t got = 0;
    if (read(context, static_cast<std::uint32_t>(chunk) * kChunkSize,
             cache.data + static_cast<std::size_t>(slot) * kChunkSize, kChunkSize, &got) != 0) {
        got = 0;
    }
    cache.chunk[slot] = chunk;
    cache.bytes[slot] = std::min<std::uint16_t>(got, kChunkSize);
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
    const LineEntry* index = nullptr;
    std::int32_t lines = 0;
    std::int32_t rows = 25;
    std::int32_t topLine = 0;
    std::int32_t cursorRow = 0;
    std::int32_t cursorColumn = 0;
    std::int32_t offset = 0;  // horizontal offset
    std::uint8_t tabWidth = 8;

    void Draw() {
        const char blank = ' ';
        ScrFillChar(&blank, U16(80 * rows), 0, 0, 0);
        std::uint8_t line[kMaxLineLength + 1];
        char expanded[kMaxLineLength + 1];
        for (std::int32_t row = 0; row < rows && topLine + row < lines; ++row) {
            std::uint16_t length =
                ChunkCacheLine(cache, ViewerReadFile, &handle, index[topLine + row], line);
            std::uint16_t shown = TabExpand(line, length, tabWidth, expanded);
            if (shown > offset) {
                std::uint16_t count = U16(std::min<std::int32_t>(80, shown - offset));
                ScrWriteChars(expanded + offset, count, U16(row), 0, 0);
            }
        }
        KeyDiscardTypeAhead();
        ScrShow();
    }

    void ClampTop() {
        std::int32_t highest = std::max<std::int32_t>(0, lines - rows);
        topLine = std::clamp<std::int32_t>(topLine, 0, highest);
    }

    void Run() {
        Draw();
        VioSetCurPos(0, 0, 0);
        for (;;) {
            KeyCode key = KeyRead(0);
            if (key == kKeyEsc) return;
            const std::int32_t oldTop = topLine;
            const std::int32_t oldOffset = offset;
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
                        topLine = lines - rows;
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

Result ViewerReadFile(void* context, std::uint32_t position, std::uint8_t* buffer,
                      std::uint16_t count, std::uint16_t* got) {
    *got = 0;
    HFile handle = *static_cast<HFile*>(context);
    if (position > 0x7FFFFFFFu) return kErrReadFault;  // beyond what a seek can name
    std::uint32_t at = 0;
    if (Result rc = DosChgFilePtr(handle, static_cast<std::int32_t>(position), kSeekBegin, &at)) {
        return rc;
    }
    return DosRead(handle, buffer, count, got);
}

std::uint16_t LineIndexBuild(ByteReader read, void* context, LineEntry* index,
                             std::uint8_t* scanBuffer) {
    Scan state = Scan::LineStart;
    std::uint16_t lines = 0;
    for (std::uint16_t chunk = 0; chunk < kMaxChunks; ++chunk) {
        std::uint16_t got = 0;
        if (read(context, static_cast<std::uint32_t>(chunk) * kChunkSize, scanBuffer, kChunkSize,
                 &got) != 0) {
            return 0;
        }
        if (got == 0) break;
        got = std::min<std::uint16_t>(got, kChunkSize);
        std::uint16_t i = 0;
        while (i < got) {
            if (state == Scan::InLine) {
                // The bytes of a line up to its end, counted at once.
                std::uint16_t end = NextLineEnd(scanBuffer, i, got);
                LineEntry& entry = index[lines - 1];
                entry.length = static_cast<std::uint8_t>(
                    std::min<std::uint32_t>(kMaxLineLength, entry.length + (end - i)));
                if (end == got) break;
                const std::uint8_t byte = scanBuffer[end];
                state = byte == '\r' ? Scan::AfterCr : byte == '\n' ? Scan::AfterLf : Scan::InZeros;
                i = U16(end + 1);
                continue;
            }
            const std::uint8_t byte = scanBuffer[i];
            // The second byte of a CR LF or LF CR pair, and the zeros after a zero, belong to
            // the line end before them, also when a chunk boundary lies between.
            if (state == Scan::AfterCr || state == Scan::AfterLf) {
                bool pair = (state == Scan::AfterCr && byte == '\n') ||
                            (state == Scan::AfterLf && byte == '\r');
                state = Scan::LineStart;
                if (pair) {
                    ++i;
                    continue;
                }
            } else if (state == Scan::InZeros) {
                if (byte == 0) {
                    ++i;
                    continue;
                }
                state = Scan::LineStart;
            }
            // A line starts here; an empty one when its first byte already ends it.
            if (lines == kMaxLines) return lines;
            index[lines++] = LineEntry{static_cast<std::uint8_t>(chunk), 0, i};
            state = Scan::InLine;
        }
    }
    return lines;
}

std::uint16_t ChunkCacheLine(ChunkCache& cache, ByteReader read, void* context,
                             const LineEntry& entry, std::uint8_t* line) {
    int slot = LoadChunk(cache, read, context, entry.chunk, -1);
    cache.lastUsed = slot;
    std::uint16_t have = cache.bytes[slot];
    if (entry.offset >= have) return 0;
    std::uint16_t first = std::min<std::uint16_t>(entry.length, U16(have - entry.offset));
    std::memcpy(line, cache.data + static_cast<std::size_t>(slot) * kChunkSize + entry.offset,
                first);
    std::uint16_t length = first;
    // The rest of a line that runs past the end of its chunk is at the next chunk's start.
    if (first < entry.length && entry.offset + first == kChunkSize) {
        int next = LoadChunk(cache, read, context, entry.chunk + 1, slot);
        cache.lastUsed = next;
        std::uint16_t rest = std::min<std::uint16_t>(U16(entry.length - first), cache.bytes[next]);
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

    Segment index(kIndexBlockSize);
    {
        Segment scan(kScanBufferSize);
        if (index && scan) {
            view.lines = LineIndexBuild(ViewerReadFile, &view.handle,
                                        reinterpret_cast<LineEntry*>(index.Bytes()), scan.Bytes());
        }
    }
    if (view.lines == 0) {
        Fail("Error during scan", message, capacity);
        return 1;
    }
    view.index = reinterpret_cast<const LineEntry*>(index.Bytes());
    view.Run();
    return 0;
}

}  // namespace zk
