// The file viewers: the text viewer with its line index over chunks of the file, and the hex
// viewer with its two block buffers. The index, the line fetch, the tab expansion and the hex
// rows are plain functions over a byte source, so that they run without a file.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/files.h"
#include "platform/types.h"

namespace zk {

// Closes an open file when it goes out of scope.
struct FileCloser {
    HFile handle;
    ~FileCloser() { DosClose(handle); }
};

// Reads up to count bytes from position into buffer; *got is the number read. Non-zero on a
// read error.
using ByteReader = Result (*)(void* context, std::uint64_t position, std::uint8_t* buffer,
                              std::uint32_t count, std::uint32_t* got);
// The size of the byte source now. Non-zero when it cannot be told.
using ByteSizer = Result (*)(void* context, std::uint64_t* size);

// An open file as the viewers read it: the file pointer is remembered, so that reads that
// follow one another go without a seek.
struct ViewerFile {
    HFile handle = 0;
    std::uint64_t position = ~std::uint64_t{0};  // of the file pointer; ~0 when not known
};
// The byte source and the size of a ViewerFile (context points at it).
Result ViewerReadFile(void* context, std::uint64_t position, std::uint8_t* buffer,
                      std::uint32_t count, std::uint32_t* got);
Result ViewerFileSize(void* context, std::uint64_t* size);

// Text viewer.
constexpr std::uint16_t kChunkSize = 16364;
constexpr std::uint16_t kMaxLineLength = 255;
constexpr std::uint16_t kMaxHorizontalOffset = 175;

// One line of a file: where it starts and how many bytes it holds before its line end.
struct LineSpan {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
};

// The lines of a file, found around any line start by reading only the bytes near it, forward
// or backward. Lines run up to a carriage return, a line feed or a zero byte; CR LF and LF CR
// end one line, a line end split over two reads counts once, and the zero bytes after a zero
// are skipped. Read forward from the file's start, these rules give every line; read
// backward, the finder starts its scan after a byte that fixes where the scan stands (after
// an ordinary byte a line is under way, after a zero the zeros are being skipped: only a
// run of CR and LF bytes depends on what came before it), so it finds exactly the same lines
// and the last page of any file costs a few reads, whatever the file's size.
class LineFinder {
public:
    LineFinder(ByteReader read, ByteSizer size, void* context);

    // Up to count lines from the line that starts at start (0, or a start this finder gave),
    // appended to lines. *next is the start of the line after them, or kNone when the file
    // (or a read error) ends first.
    void Forward(std::uint64_t start, std::size_t count, std::vector<LineSpan>& lines,
                 std::uint64_t* next);
    // Up to count lines before the line that starts at limit (a start this finder gave, or
    // kEnd for the end of the file as it is now), inserted in file order at the front of
    // lines. Fewer than count only when the file's first line is among them.
    void Backward(std::uint64_t limit, std::size_t count, std::vector<LineSpan>& lines);
    // A read failed at some time.
    bool Failed() const { return failed_; }
    // Asked before every read with the bytes read since the call of Forward or Backward began;
    // false stops the scan, which then leaves lines (and *next) as they were.
    using ScanWatch = bool (*)(void* context, std::uint64_t bytesRead);
    void Watch(ScanWatch watch, void* context) {
        watch_ = watch;
        watchContext_ = context;
    }
    // The last call was stopped by the watch.
    bool Stopped() const { return stopped_; }
    // Bytes read from the byte source so far.
    std::uint64_t BytesRead() const { return bytesRead_; }

    static constexpr std::uint64_t kNone = ~std::uint64_t{0};
    static constexpr std::uint64_t kEnd = ~std::uint64_t{0};
    // Scans read 4 KB first and twice as much each time after, up to 60 KB.
    static constexpr std::uint32_t kFirstReadBytes = 4096;
    static constexpr std::uint32_t kScanBytes = 61440;

    // Where a scan stands between two bytes.
    enum class Scan : std::uint8_t { LineStart, InLine, AfterCr, AfterLf, InZeros };
    struct Scanner {
        Scan state = Scan::LineStart;
        std::uint64_t lineStart = 0;  // of the line being read (state InLine)
        std::uint64_t lineLength = 0;
        bool startKnown = true;       // false for a line that began before the scan
    };

private:
    bool ReadAt(std::uint64_t position, std::uint32_t count, std::uint32_t* got);

    ByteReader read_;
    ByteSizer size_;
    void* context_;
    std::vector<std::uint8_t> buffer_;
    bool failed_ = false;
    std::uint64_t bytesRead_ = 0;
    ScanWatch watch_ = nullptr;
    void* watchContext_ = nullptr;
    std::uint64_t callStart_ = 0;  // bytesRead_ when the call began
    bool stopped_ = false;
};

// The two chunk buffers of the text viewer; data points at 2 x kChunkSize bytes.
struct ChunkCache {
    std::uint8_t* data = nullptr;
    std::int64_t chunk[2] = {-1, -1};  // the chunk each buffer holds, -1 for none
    std::uint16_t bytes[2] = {0, 0};   // bytes that the read delivered
    int lastUsed = 1;
};
// Copies the first bytes of one line (at most maxBytes, which is no more than a chunk) into
// line; returns how many it could get (fewer when the file has shrunk since the scan).
std::uint16_t ChunkCacheLine(ChunkCache& cache, ByteReader read, void* context,
                             const LineSpan& span, std::uint8_t* line,
                             std::uint16_t maxBytes = kMaxLineLength);

// Expands tabs to the next multiple of tabWidth; expanded has room for 255 characters.
// Returns the expanded length.
std::uint16_t TabExpand(const std::uint8_t* line, std::uint16_t length, std::uint8_t tabWidth,
                        char* expanded);

// ASCII view: 0, or non-zero after a failure with its text copied into message (at most
// capacity characters) when capacity is not 0.
Result AsciiView(const char* path, char* message, std::uint16_t capacity);

// Hex viewer.
constexpr std::uint16_t kHexBlockSize = 1024;
constexpr std::uint16_t kHexPageSize = 256;
constexpr std::uint16_t kHexLastPage = 768;
constexpr std::uint8_t kHexFill = 0x3F;

struct HexBlock {
    bool inUse = false;                         // the current buffer
    std::uint64_t number = ~std::uint64_t{0};   // block held (none at first)
    std::uint16_t lastPage = 0;                 // offset of the last page that holds data
    std::uint16_t bytesRead = 0;
    std::uint64_t position = 0;                 // file position of the block
    std::uint8_t data[kHexBlockSize];
};

struct HexBuffers {
    HexBlock block[2];
    std::uint64_t currentBlock = 0;
    std::uint16_t pageOffset = 0;
    std::uint64_t lastBlock = 0;
    HexBlock& Current() { return block[block[0].inUse ? 0 : 1]; }
};
// The block that holds the file's last byte (0 for an empty file).
std::uint64_t HexLastBlock(std::uint64_t size);
// Makes the block current, reading it into the other buffer unless that already holds it;
// bytes past the data read become 0x3F. A failed read counts as no bytes.
void HexLoadBlock(HexBuffers& buffers, std::uint64_t number, ByteReader read, void* context);
// The 80 characters of one data row: offset, 16 bytes in hex and as characters. The offset
// takes six hex digits in columns 3 to 8; one that needs more grows over the blanks and the
// frame line beside it, up to ten digits in columns 0 to 9 (files of 1 TB).
void HexFormatRow(const std::uint8_t* bytes, std::uint64_t offset, char* row);

// Hex view: 0, non-zero when the file cannot be opened, or kHexFatal in a graphics mode.
constexpr int kHexFatal = -1;
// size is the entry's size from the list; a size clamped to 32 bits is asked of the file.
int HexView(const char* path, std::uint32_t size);

}  // namespace zk
