// The hex viewer: pages of 256 bytes from blocks of 1024, two block buffers so that paging
// back and forth across a block boundary reads nothing again.
#include <algorithm>
#include <cstring>

#include "platform/console.h"
#include "platform/files.h"
#include "toolkit/format.h"
#include "toolkit/paths.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"
#include "zkd/viewers.h"
#include "zkd/zkd.h"

namespace zk {

namespace {

// Shows a file as rows of 16 bytes, in hex and as characters, one page at a time. HexView opens
// the file, draws the fixed frame and titles once, loads block 0 and hands over to HexScreen,
// whose Run turns keys into moves until one ends it. A move changes the page offset, loads another
// block if needed, and has Show rewrite the data rows. HexBuffers carries the position between
// these steps: the current block and the page offset within it, which must be held to that block's
// last page before rows are formatted.
constexpr std::uint16_t kFirstDataRow = 6;
constexpr std::uint16_t kDataRows = 16;
constexpr std::uint8_t kTypeGraphics = 0x02;
constexpr std::uint8_t kTypeBurstOff = 0x04;

constexpr char kHeaderDigits[] = "  0  1  2  3  4  5  6  7   8  9  A  B  C  D  E  F ";
constexpr char kHeaderAscii[] = "     Ascii      ";
static_assert(sizeof kHeaderDigits - 1 == 50 && sizeof kHeaderAscii - 1 == 16,
              "the header columns are 50 and 16 cells");

enum : std::uint8_t {
    kScanEsc = 0x01, kScanHome = 0x47, kScanPgUp = 0x49, kScanEnd = 0x4F, kScanPgDn = 0x51,
};
// Scan code in the high byte and character 3 in the low one, the way Run puts its code together.
constexpr std::uint16_t kCodeCtrlC = 0x2E03;

// The table's frame: the outer box from DrawFrame, the rule under the column titles, and the
// joints of the two inner columns (their lines are part of every row's text).
constexpr std::uint16_t kFrameTop = 3;
constexpr std::uint16_t kRuleRow = 5;
constexpr std::uint16_t kFrameLeft = 1;
constexpr std::uint16_t kFrameRight = 78;
// Between the frame lines, columns 11 to 60 take the 50 cells of digits and 62 to 77 the 16
// characters, so moving a line also means changing the header and HexFormatRow.
constexpr std::uint16_t kInnerColumns[] = {10, 61};

void DrawTableFrame(std::uint16_t bottom) {
    DrawFrame(kFrameTop, kFrameLeft, bottom, kFrameRight);
    char rule[kFrameRight - kFrameLeft + 1];
    std::memset(rule, kFrameHorizontal, sizeof rule);
    rule[0] = '\xC3';
    rule[sizeof rule - 1] = '\xB4';
    // The rule starts at screen column kFrameLeft, so column 10 is index 9 of the array.
    for (std::uint16_t column : kInnerColumns) rule[column - kFrameLeft] = '\xC5';
    ScrWriteChars(rule, U16(sizeof rule), kRuleRow, kFrameLeft, 0);
    for (std::uint16_t column : kInnerColumns) {
        ScrWriteChars("\xC2", 1, kFrameTop, column, 0);
        ScrWriteChars("\xC1", 1, bottom, column, 0);
    }
}

// Fills exactly 80 cells without a terminating zero, so the title has to be written with its
// length. If the full path cannot be had, the path as given is shown.
void TitleLine(const char* path, char* title) {
    std::memset(title, ' ', 80);
    std::memcpy(title, " File: ", 7);
    char full[128];
    if (FullPath(path, full) != kNoError) {
        std::strncpy(full, path, sizeof full - 1);
        full[sizeof full - 1] = '\0';
    }
    constexpr std::size_t kRoom = 73;
    std::size_t length = std::strlen(full);
    if (length > kRoom) {
        // The end of a long path says more than its start.
        std::memcpy(title + 7, "...", 3);
        // Three dots and the last 70 characters fill the 73 cells: a path of 100 characters is
        // copied from index 30.
        std::memcpy(title + 10, full + length - (kRoom - 3), kRoom - 3);
    } else {
        std::memcpy(title + 7, full, length);
    }
}

struct HexScreen {
    HexBuffers buffers;
    ViewerFile file;

    void Load(std::uint64_t number) { HexLoadBlock(buffers, number, ViewerReadFile, &file); }

    void Show() {
        HexBlock& current = buffers.Current();
        // The key handling may leave the offset past the last page of a short block; it is pulled
        // back here before any row is read.
        if (buffers.pageOffset > current.lastPage) buffers.pageOffset = current.lastPage;
        char row[80];
        for (std::uint16_t i = 0; i < kDataRows; ++i) {
            std::uint16_t at = U16(buffers.pageOffset + 16u * i);
            HexFormatRow(current.data + at, current.position + at, row);
            ScrWriteChars(row, 80, U16(kFirstDataRow + i), 0, 0);
        }
        ScrMarkChanged(0, Screen().length, 0);
        ScrShow();
    }

    void Run() {
        for (;;) {
            KeyRecord key;
            KbdCharIn(&key, kIoWait, 0);
            std::uint16_t code = 0;
            if ((key.status & kKeyComplete) != 0) {
                code = static_cast<std::uint16_t>(key.scan << 8 | key.chr);
            }
            // An incomplete key leaves the code 0 and so ends the viewer, as Esc and Ctrl-C do.
            if (code == 0 || key.scan == kScanEsc || code == kCodeCtrlC) return;
            // A reference, so that setting it moves the shared page offset which Load and Show
            // then clamp.
            std::uint16_t& page = buffers.pageOffset;
            switch (key.scan) {
                case kScanPgUp:
                    if (page > 0) {
                        page = U16(page - kHexPageSize);
                        Show();
                    } else if (buffers.currentBlock > 0) {
                        // Set before Load, which lowers it if the block that comes in has fewer
                        // pages.
                        page = kHexLastPage;
                        Load(buffers.currentBlock - 1);
                        Show();
                    }
                    break;
                case kScanPgDn:
                    if (page < kHexLastPage) {
                        // This may step one page past the block's last: with 300 bytes in the
                        // block, page 256 becomes 512, and Show brings it back to 256.
                        page = std::min<std::uint16_t>(U16(page + kHexPageSize),
                                                       U16(buffers.Current().lastPage + kHexPageSize));
                        Show();
                    } else if (buffers.currentBlock < buffers.lastBlock) {
                        page = 0;
                        Load(buffers.currentBlock + 1);
                        Show();
                    }
                    break;
                case kScanHome:
                    if (buffers.currentBlock == 0) {
                        if (page != 0) {
                            page = 0;
                            Show();
                        }
                    } else {
                        page = 0;
                        Load(0);
                        Show();
                    }
                    break;
                case kScanEnd:
                    if (buffers.currentBlock != buffers.lastBlock) Load(buffers.lastBlock);
                    // Means the last page there is, since Show lowers it to what the block really
                    // holds.
                    page = kHexLastPage;
                    Show();
                    break;
                default: break;
            }
        }
    }
};

}  // namespace

// Subtracting 1 keeps a size that is an exact multiple from naming an empty block: 1024 bytes give
// block 0, 1025 give block 1. Size 0 is taken apart because the subtraction would wrap.
std::uint64_t HexLastBlock(std::uint64_t size) { return size == 0 ? 0 : (size - 1) / kHexBlockSize; }

// Switches to the buffer not in use and reads only when that one holds a different block. Going
// from block 3 to 4 and back finds 3 still in its buffer. Callers pass a number other than the
// current block's, as the current buffer is not searched.
void HexLoadBlock(HexBuffers& buffers, std::uint64_t number, ByteReader read, void* context) {
    int current = buffers.block[0].inUse ? 0 : 1;
    int other = 1 - current;
    HexBlock& target = buffers.block[other];
    if (target.number != number) {
        target.number = number;
        target.position = number * kHexBlockSize;
        std::uint32_t got = 0;
        // A failed read counts as an empty block, shown as fill bytes. It keeps its number, so it
        // is not read again while it stays in the buffer.
        if (read(context, target.position, target.data, kHexBlockSize, &got) != 0) got = 0;
        target.bytesRead = static_cast<std::uint16_t>(std::min<std::uint32_t>(got, kHexBlockSize));
        // Offset of the last page with data, rounded up to whole pages and then one page back: 300
        // bytes give 256, 256 give 0, 1024 give 768.
        target.lastPage =
            target.bytesRead == 0
                ? 0
                : U16((target.bytesRead + kHexPageSize - 1) / kHexPageSize * kHexPageSize -
                      kHexPageSize);
        // Rows are formatted 16 bytes at a time whatever the file's length, so the rest of the
        // block must hold defined bytes.
        std::memset(target.data + target.bytesRead, kHexFill, kHexBlockSize - target.bytesRead);
    }
    buffers.block[current].inUse = false;
    target.inUse = true;
    buffers.currentBlock = number;
    if (buffers.pageOffset > target.lastPage) buffers.pageOffset = target.lastPage;
}

// Builds the 80 cells of one row, frame lines included, from 16 bytes that must all be readable;
// there is no terminating zero.
void HexFormatRow(const std::uint8_t* bytes, std::uint64_t offset, char* row) {
    std::memset(row, ' ', 80);
    row[kFrameLeft] = kFrameVertical;
    row[kInnerColumns[0]] = kFrameVertical;
    // Offsets take at least six digits and grow as needed: 0x1234567 takes seven, in columns 2 to
    // 8.
    int digits = 6;
    while (digits < 10 && (offset >> (4 * digits)) != 0) ++digits;
    // Six digits end at column 8, seven at 8 too, eight and more at column 9.
    int first = digits <= 7 ? 9 - digits : 10 - digits;
    FormatHex(offset, static_cast<std::uint16_t>(digits), row + first);
    for (int i = 0; i < 16; ++i) {
        // Three cells a byte, with one extra blank between the halves: byte 7 is at column 33,
        // byte 8 at 37, and byte 15 ends at 59.
        int column = i < 8 ? 12 + 3 * i : 37 + 3 * (i - 8);
        FormatHex(bytes[i], 2, row + column);
        row[62 + i] = static_cast<char>(bytes[i]);
    }
    row[kInnerColumns[1]] = kFrameVertical;
    row[kFrameRight] = kFrameVertical;
}

// Returns 0 after a normal end, 1 when the file cannot be opened and kHexFatal on a graphics
// screen.
int HexView(const char* path, std::uint32_t size) {
    char title[80];
    TitleLine(path, title);

    HexScreen view;
    std::uint16_t action = 0;
    if (DosOpen(path, &view.file.handle, &action, 0, 0, kOpenExistOpen,
                kAccessReadOnly | kShareDenyWrite, 0) != kNoError) {
        return 1;
    }
    FileCloser closer{view.file.handle};
    // A size that the list's record had to clamp is asked of the file itself.
    std::uint64_t fileSize = size;
    std::uint64_t end = 0;
    if (size == 0xFFFFFFFFu && DosChgFilePtrL(view.file.handle, 0, kSeekEnd, &end) == kNoError) {
        fileSize = end;
    }
    view.buffers.lastBlock = HexLastBlock(fileSize);

    VideoMode mode;
    if (VioGetMode(&mode, 0) == kNoError && (mode.type & kTypeGraphics) != 0) return kHexFatal;
    // Monochrome terminals (NO_COLOR, few colours) get the plain attribute too.
    bool plain = (mode.type & kTypeBurstOff) != 0 || ScrIsColour() == 0;
    // The high digit is the background and the low one the foreground: yellow on blue for the
    // frame and titles, bright white on blue for the data, grey on black when plain.
    const std::uint8_t screenAttr = plain ? 0x07 : 0x1E;
    const std::uint8_t dataAttr = plain ? 0x07 : 0x1F;

    const std::uint8_t cell[2] = {' ', screenAttr};
    ScrScrollUp(0, 0, U16(mode.rows - 1u), 79, 0xFFFF, cell, 0);
    ScrWriteChars(title, 80, 0, 0, 0);
    DrawTableFrame(U16(kFirstDataRow + kDataRows));
    char row[80];
    std::memset(row, ' ', 80);
    row[kFrameLeft] = kFrameVertical;
    std::memcpy(row + 3, "Offset", 6);
    row[kInnerColumns[0]] = kFrameVertical;
    std::memcpy(row + 11, kHeaderDigits, 50);
    row[kInnerColumns[1]] = kFrameVertical;
    std::memcpy(row + 62, kHeaderAscii, 16);
    row[kFrameRight] = kFrameVertical;
    ScrWriteChars(row, 80, 4, 0, 0);
    for (std::uint16_t i = 0; i < kDataRows; ++i) {
        // The 48 cells are columns 12 to 59, from the first hex digit to the last. Colours are set
        // once here, since Show makes no attribute calls.
        ScrFillAttr(&dataAttr, 48, U16(kFirstDataRow + i), 12, 0);
        ScrFillAttr(&dataAttr, 16, U16(kFirstDataRow + i), 62, 0);
    }

    // Must come before Show, which reads the current buffer.
    view.Load(0);
    CursorType saved;
    bool haveCursor = VioGetCurType(&saved, 0) == kNoError;
    if (haveCursor) {
        CursorType hidden = saved;
        // This attribute value hides the cursor; the saved copy stays unchanged for putting it
        // back after Run.
        hidden.attr = 0xFFFF;
        VioSetCurType(&hidden, 0);
    }
    view.Show();
    view.Run();
    if (haveCursor) VioSetCurType(&saved, 0);
    return 0;
}

}  // namespace zk
