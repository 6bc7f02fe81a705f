// The text viewer: the file's lines are found by a scan that goes only as far as the pages
// shown need, with checkpoints to find any line again; pages are drawn from two chunk
// buffers, with a settable tab width and horizontal scrolling.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "zkd/segment.h"
#include "zkd/textview.h"
#include "zkd/utf8text.h"
#include "zkd/viewers.h"
#include "zkd/zkd.h"

namespace zk {

namespace {

// Makes sure a chunk is in one of the two buffers and returns that buffer's number.
int LoadChunk(ChunkCache& cache, ByteReader read, void* context, std::int64_t chunk, int avoid) {
    for (int slot = 0; slot < 2; ++slot) {
        if (cache.chunk[slot] == chunk) return slot;
    }
    // With both buffers holding other chunks, one is overwritten. A caller that still wants a
    // buffer kept names it in avoid; otherwise the one not used last goes, so a line that
    // straddles two chunks leaves both loaded for the lines after it.
    int slot = avoid >= 0 ? 1 - avoid : 1 - cache.lastUsed;
    std::uint32_t got = 0;
    if (read(context, static_cast<std::uint64_t>(chunk) * kChunkSize,
             cache.data + static_cast<std::size_t>(slot) * kChunkSize, kChunkSize, &got) != 0) {
        // A read that fails counts as a chunk of no bytes, so ChunkCacheLine hands back a shorter
        // or empty line and no error code.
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

}  // namespace

namespace {

// The view's name at the right end of the bottom row, in reverse, over what the page shows.
constexpr char kDecodedLabel[] = " UTF-8 ";
constexpr char kBytesLabel[] = " cp437 ";
// sizeof counts the closing zero byte, so 8 - 1 = 7 cells. The width must stay within the 8 bytes
// of labelAttrs in TextView.
constexpr std::uint16_t kLabelCells = sizeof kDecodedLabel - 1;
static_assert(sizeof kBytesLabel == sizeof kDecodedLabel, "labels of one width");

// Call it after the page's text is written, since the label lies over that text, and after
// TakeLabel: with an old label still in place, the attributes saved here would be the reversed
// ones and the page's own would be lost.
void PutLabel(TextView& view) {
    const auto row = U16(view.rows - 1);
    const auto col = U16(80 - kLabelCells);
    std::uint8_t* copy = Screen().copy;
    if (copy == nullptr) return;
    // A cell is two bytes, the character and then its attribute. With 25 rows the label starts at
    // row 24, column 73, which is byte (24 * 80 + 73) * 2 = 3986 of the copy.
    std::uint8_t* cells = copy + (static_cast<std::size_t>(row) * 80 + col) * 2;
    for (std::uint16_t i = 0; i < kLabelCells; ++i) view.labelAttrs[i] = cells[2 * i + 1];
    const std::uint8_t base = cells[1];
    // Swapping the two halves of the attribute exchanges foreground and background: 0x07 becomes
    // 0x70. The first covered cell sets the colour for the whole label.
    const auto reverse = static_cast<std::uint8_t>(base << 4 | base >> 4);
    ScrWriteCharsAttr(view.decoded ? kDecodedLabel : kBytesLabel, kLabelCells, row, col, &reverse, 0);
    view.labelShown = true;
}

// Puts back the attributes alone, cell by cell because each may differ. The label's characters go
// when Draw blanks the page right after.
void TakeLabel(TextView& view) {
    if (!view.labelShown) return;
    view.labelShown = false;
    const auto row = U16(view.rows - 1);
    for (std::uint16_t i = 0; i < kLabelCells; ++i) {
        ScrFillAttr(&view.labelAttrs[i], 1, row, U16(80 - kLabelCells + i), 0);
    }
}

// One decoded line from the horizontal offset on: a wide character cut by either edge of
// the screen shows as a blank.
void DrawDecodedLine(const TextView& view, const std::uint8_t* line, std::uint16_t length,
                     std::uint16_t row) {
    std::uint8_t chr[kMaxLineLength];
    char32_t code[kMaxLineLength];
    std::uint16_t cells = DecodeLine(line, length, view.tabWidth, chr, code);
    // A line that ends left of the horizontal offset leaves its row blank; returning here also
    // keeps the subtraction below above zero.
    if (cells <= view.offset) return;
    const auto first = static_cast<std::size_t>(view.offset);
    const auto count = U16(std::min<std::int64_t>(80, cells - view.offset));
    char text[80];
    char32_t codes[80];
    for (std::uint16_t i = 0; i < count; ++i) {
        text[i] = static_cast<char>(chr[first + i]);
        codes[i] = code[first + i];
    }
    // With offset 10, a wide character in cells 9 and 10 has lost its left half, so its remaining
    // half in column 0 becomes a blank.
    if (codes[0] == kCellWideRest) text[0] = ' ', codes[0] = 0;
    // The cell just past the screen tells whether column 79 holds the left half of a wide
    // character. The test against cells comes first because entries of code from there on were
    // never filled.
    if (count == 80 && first + 80 < cells && code[first + 80] == kCellWideRest) {
        text[79] = ' ', codes[79] = 0;
    }
    ScrWriteCharCodes(text, codes, count, row, 0, 0);
}

}  // namespace

// Redraws the whole page from the window and the view's fields. Asking the window for a row can
// make it scan further into the file, so it is drawing that pulls in lines not yet found.
void TextView::Draw() {
    const char blank = ' ';
    TakeLabel(*this);
    ScrFillChar(&blank, U16(80 * rows), 0, 0, 0);
    std::uint8_t line[kMaxLineBytes + 1];
    char expanded[kMaxLineLength + 1];
    for (std::int64_t row = 0; row < rows; ++row) {
        const LineSpan* span = window->Row(row);
        if (span == nullptr) break;
        if (decoded) {
            // The decoded view needs more bytes than cells, as a character can take four bytes,
            // hence the larger limit that matches the buffer.
            std::uint16_t length = ChunkCacheLine(cache, ViewerReadFile, &file, *span, line, kMaxLineBytes);
            DrawDecodedLine(*this, line, length, U16(row));
            continue;
        }
        std::uint16_t length = ChunkCacheLine(cache, ViewerReadFile, &file, *span, line);
        std::uint16_t shown = TabExpand(line, length, tabWidth, expanded);
        if (shown > offset) {
            std::uint16_t count = U16(std::min<std::int64_t>(80, shown - offset));
            ScrWriteChars(expanded + offset, count, U16(row), 0, 0);
        }
    }
    ViewerExtraMarks(*this);
    // labelDue is a request for one draw. Clearing it here lets the next redraw come out without
    // the label.
    if (labelDue) {
        labelDue = false;
        PutLabel(*this);
    }
    KeyDiscardTypeAhead();
    ScrShow();
}

// Each key changes the view's fields or the window first, and one comparison at the end decides
// whether to draw. Esc is the way out.
void TextView::Run() {
    Draw();
    VioSetCurPos(0, 0, 0);
    for (;;) {
        KeyCode key = KeyRead(0);
        if (key == kKeyEsc) return;
        // The top line is remembered by its byte position in the file, because its index in the
        // window shifts when lines are added before it or trimmed.
        const std::uint64_t oldTop = window->TopStart();
        const std::int64_t oldOffset = offset;
        const std::uint8_t oldTab = tabWidth;
        bool redraw = extras.KeyBegins();
        std::uint8_t digit = static_cast<std::uint8_t>(key & 0xFF);
        // The high byte must be the scan code of the digit in the top row, where '1' has 2 and '8'
        // has 9. A digit that comes with another scan code falls through to the switch.
        if (digit >= '1' && digit <= '9' && (key >> 8) == digit - '0' + 1) {
            tabWidth = static_cast<std::uint8_t>(digit - '0');
        } else {
            switch (key) {
                case kKeyHome:
                    window->Home(rows);
                    cursorRow = cursorColumn = offset = 0;
                    break;
                case kKeyEnd:
                    if (!window->End(rows)) break;  // stopped: the view stays as it was
                    cursorRow = rows - 1;
                    cursorColumn = offset = 0;
                    redraw = true;  // the file may have changed at its end
                    break;
                case kKeyUp:
                    // The cursor travels within the page first, and the window moves when the
                    // cursor is already at the edge. Left, Right and Down work the same way.
                    if (cursorRow > 0) --cursorRow;
                    else window->Move(-1, rows);
                    break;
                case kKeyDown:
                    if (cursorRow < rows - 1) ++cursorRow;
                    else window->Move(1, rows);
                    break;
                case kKeyPgUp: window->Move(-rows, rows); break;
                case kKeyPgDn: window->Move(rows, rows); break;
                case kKeyLeft:
                    if (cursorColumn > 0) --cursorColumn;
                    else if (offset > 0) --offset;
                    break;
                case kKeyRight:
                    if (cursorColumn < 79) ++cursorColumn;
                    else if (offset < kMaxHorizontalOffset) ++offset;
                    break;
                default:
                    if ((key & 0xFF) == 'U' || (key & 0xFF) == 'u') {
                        decoded = !decoded;  // the other view, its name shown
                        labelDue = true;
                        redraw = true;
                    } else {
                        // The call stands before redraw so that short-circuiting can't skip it
                        // when a redraw is already due.
                        redraw = ViewerExtraKey(*this, key) || redraw;
                    }
                    break;
            }
        }
        VioSetCurPos(U16(cursorRow), U16(cursorColumn), 0);
        if (labelShown) redraw = true;  // the view's name goes at the next key
        // KeyEnds comes first in the chain so that it runs for every key that KeyBegins saw,
        // whatever the other tests say.
        if (extras.KeyEnds() || redraw || window->TopStart() != oldTop || offset != oldOffset ||
            tabWidth != oldTab) {
            Draw();
        }
    }
}

// Reads up to count bytes at position and reports the number in got; fewer bytes with kNoError
// means the file ended there. The position kept in ViewerFile must match the handle's real one, or
// the skipped seek would read from the wrong place.
Result ViewerReadFile(void* context, std::uint64_t position, std::uint8_t* buffer,
                      std::uint32_t count, std::uint32_t* got) {
    *got = 0;
    auto* file = static_cast<ViewerFile*>(context);
    // Reads that follow one another need no seek.
    if (file->position != position) {
        std::uint64_t at = 0;
        // All bits set stands for an unknown position. It is stored before the seek, so a seek
        // that fails forces the next read to seek again.
        file->position = ~std::uint64_t{0};
        if (Result rc = DosChgFilePtrL(file->handle, static_cast<std::int64_t>(position), kSeekBegin, &at)) {
            return rc;
        }
        file->position = position;
    }
    // DosRead moves at most 65535 bytes at a time.
    while (*got < count) {
        // A request for 65536 bytes, such as the UTF-8 probe, goes out as 65535 and then 1.
        std::uint16_t piece = static_cast<std::uint16_t>(std::min<std::uint32_t>(count - *got, 0xFFFF));
        std::uint16_t n = 0;
        if (Result rc = DosRead(file->handle, buffer + *got, piece, &n)) {
            file->position = ~std::uint64_t{0};
            return rc;
        }
        *got += n;
        file->position += n;
        if (n < piece) break;
    }
    return kNoError;
}

// Learns the size by seeking to the end, which moves the pointer that ViewerReadFile shares, so
// the new position is recorded for it.
Result ViewerFileSize(void* context, std::uint64_t* size) {
    auto* file = static_cast<ViewerFile*>(context);
    file->position = ~std::uint64_t{0};
    if (Result rc = DosChgFilePtrL(file->handle, 0, kSeekEnd, size)) return rc;
    file->position = *size;
    return kNoError;
}

// Copies at most maxBytes of the line into the caller's buffer, with no closing zero, and returns
// the number copied. That can be less than the span's length when the file no longer reaches so
// far or a read fails.
std::uint16_t ChunkCacheLine(ChunkCache& cache, ByteReader read, void* context,
                             const LineSpan& span, std::uint8_t* line, std::uint16_t maxBytes) {
    const auto chunk = static_cast<std::int64_t>(span.start / kChunkSize);
    const auto offset = static_cast<std::uint16_t>(span.start % kChunkSize);
    const auto wanted = static_cast<std::uint16_t>(std::min<std::uint64_t>(span.length, maxBytes));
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
    // A width of zero would divide by zero in the remainder below.
    if (tabWidth == 0) tabWidth = 1;
    std::uint16_t out = 0;
    for (std::uint16_t i = 0; i < length && out < kMaxLineLength; ++i) {
        if (line[i] == '\t') {
            // The next tab stop is always past the current cell: with width 8, a tab at cell 3
            // fills up to 8, and one at cell 8 fills up to 16.
            std::uint16_t next = U16(out + tabWidth - out % tabWidth);
            while (out < next && out < kMaxLineLength) expanded[out++] = ' ';
        } else {
            expanded[out++] = static_cast<char>(line[i]);
        }
    }
    return out;
}

// Sets up everything Run needs and returns 0 once the user leaves, or 1 when the mode, the
// buffers, the open or the first page fails. The view only points to the chunk memory and the
// window, which are locals here and must outlive Run.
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
    if (DosOpen(path, &view.file.handle, &action, 0, 0, kOpenExistOpen,
                kAccessReadOnly | kShareDenyNone, 0) != kNoError) {
        Fail("Open Failed", message, capacity);
        return 1;
    }
    // From here on each return closes the file.
    FileCloser closer{view.file.handle};

    // The first page's lines are found now; the rest as the keys need them.
    LineFinder finder(ViewerReadFile, ViewerFileSize, &view.file);
    // The watch is set before the first scan, while view.window is still null; the window is
    // attached after Home succeeds.
    finder.Watch(ViewerFinderWatch, &view);
    LineWindow window(finder);
    // Home is false for an empty file too, so such a file ends with this message and no page.
    if (!window.Home(view.rows)) {
        Fail("Error during scan", message, capacity);
        return 1;
    }
    view.window = &window;
    {
        // A file whose start is UTF-8 text with characters beyond ASCII opens decoded.
        std::vector<std::uint8_t> probe(kUtf8Probe);
        std::uint32_t got = 0;
        if (ViewerReadFile(&view.file, 0, probe.data(), kUtf8Probe, &got) == kNoError &&
            LooksUtf8(probe.data(), got, got == kUtf8Probe)) {
            // Setting labelDue along with decoded makes the first page name the view it opened in.
            view.decoded = view.labelDue = true;
        }
    }
    view.Run();
    return 0;
}

}  // namespace zk
