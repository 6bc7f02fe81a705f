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
// The byte source of an open file: context points at its HFile.
Result ViewerReadFile(void* context, std::uint64_t position, std::uint8_t* buffer,
                      std::uint32_t count, std::uint32_t* got);

// Text viewer.
constexpr std::uint16_t kChunkSize = 16364;
constexpr std::uint16_t kMaxLineLength = 255;
constexpr std::uint16_t kMaxHorizontalOffset = 175;

// One line of a file: where it starts and how many bytes it holds before its line end.
struct LineSpan {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
};

// The lines of a file, found by a scan that goes only as far as the viewer asks, so that the
// first page of any file comes at once. Lines run up to a carriage return, a line feed or a
// zero byte; CR LF and LF CR end one line, a line end split over two reads counts once, and
// the zero bytes after a zero are skipped. The index keeps a checkpoint (line number and
// start) every 64 lines and 4 KB at the least, and the spans of the lines around the last
// one asked for, which it finds again from the checkpoint before them: some 4 MB for a
// 1 GB file.
class LineIndex {
public:
    LineIndex(ByteReader read, void* context);

    // Scans on until line `line` has started, or to the end of the file.
    void Reach(std::uint64_t line);
    void ReachEnd() { Reach(~std::uint64_t{0}); }
    // The lines found so far; all of the file's lines once Complete().
    std::uint64_t Known() const { return lines_; }
    // The scan met the end of the file (or a read error, which ends it there).
    bool Complete() const { return complete_; }
    // A read failed before the first line was found.
    bool Failed() const { return failed_; }
    // The span of a line below Known(); an empty span at the end of the file when the file
    // has shrunk since that line was found.
    LineSpan Line(std::uint64_t line);
    std::size_t CheckpointCount() const { return checkpoints_.size(); }

    // The scan reads 4 KB first and twice as much each time after, up to 60 KB.
    static constexpr std::uint32_t kFirstReadBytes = 4096;
    static constexpr std::uint32_t kScanBytes = 61440;

    // Where a scan stands between two bytes.
    enum class Scan : std::uint8_t { LineStart, InLine, AfterCr, AfterLf, InZeros };
    struct Scanner {
        Scan state = Scan::LineStart;
        std::uint64_t lines = 0;       // lines started
        std::uint64_t lineStart = 0;   // of the line being read (state InLine)
        std::uint64_t lineLength = 0;
    };

private:
    struct Checkpoint {
        std::uint64_t line;
        std::uint64_t start;
    };
    ByteReader read_;
    void* context_;
    std::vector<std::uint8_t> buffer_;
    Scanner forward_;
    std::uint64_t position_ = 0;  // of the next byte the forward scan reads
    std::uint32_t readSize_ = kFirstReadBytes / 2;
    std::uint64_t lines_ = 0;
    bool complete_ = false;
    bool failed_ = false;
    std::vector<Checkpoint> checkpoints_;
    std::uint64_t windowFirst_ = 0;  // the line of window_[0]
    std::vector<LineSpan> window_;
};

// The two chunk buffers of the text viewer; data points at 2 x kChunkSize bytes.
struct ChunkCache {
    std::uint8_t* data = nullptr;
    std::int64_t chunk[2] = {-1, -1};  // the chunk each buffer holds, -1 for none
    std::uint16_t bytes[2] = {0, 0};   // bytes that the read delivered
    int lastUsed = 1;
};
// Copies the first bytes of one line (at most 255) into line; returns how many it could get
// (fewer when the file has shrunk since the scan).
std::uint16_t ChunkCacheLine(ChunkCache& cache, ByteReader read, void* context,
                             const LineSpan& span, std::uint8_t* line);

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
