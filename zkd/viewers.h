// The file viewers: the text viewer with its line index over chunks of the file, and the hex
// viewer with its two block buffers. The index, the line fetch, the tab expansion and the hex
// rows are plain functions over a byte source, so that they run without a file.
#pragma once

#include <cstdint>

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
using ByteReader = Result (*)(void* context, std::uint32_t position, std::uint8_t* buffer,
                              std::uint16_t count, std::uint16_t* got);
// The byte source of an open file: context points at its HFile.
Result ViewerReadFile(void* context, std::uint32_t position, std::uint8_t* buffer,
                      std::uint16_t count, std::uint16_t* got);

// Text viewer.
constexpr std::uint16_t kChunkSize = 16364;
constexpr std::uint16_t kScanBufferSize = kChunkSize + 1;
constexpr std::uint16_t kMaxLines = 16380;
constexpr std::uint32_t kIndexBlockSize = 65536;
constexpr std::uint16_t kMaxChunks = 255;  // chunks 0 to 254 are indexed
constexpr std::uint16_t kMaxLineLength = 255;
constexpr std::uint16_t kMaxHorizontalOffset = 175;

// One line of the index.
struct LineEntry {
    std::uint8_t chunk;    // the chunk in which the line starts
    std::uint8_t length;   // its length in bytes, at most 255
    std::uint16_t offset;  // its start within that chunk
};
static_assert(sizeof(LineEntry) == 4, "index entries are 4 bytes");

// Builds the line index (room for kMaxLines entries) with a scan buffer of kScanBufferSize
// bytes. Returns the number of lines; 0 after a read error.
std::uint16_t LineIndexBuild(ByteReader read, void* context, LineEntry* index,
                             std::uint8_t* scanBuffer);

// The two chunk buffers of the text viewer; data points at 2 x kChunkSize bytes.
struct ChunkCache {
    std::uint8_t* data = nullptr;
    std::int32_t chunk[2] = {-1, -1};  // the chunk each buffer holds, -1 for none
    std::uint16_t bytes[2] = {0, 0};  // bytes that the read delivered
    int lastUsed = 1;
};
// Copies the bytes of one line (at most 255) into line; returns how many it could get (fewer
// when the file has shrunk since the scan).
std::uint16_t ChunkCacheLine(ChunkCache& cache, ByteReader read, void* context,
                             const LineEntry& entry, std::uint8_t* line);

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
    bool inUse = false;                  // the current buffer
    std::uint32_t number = 0xFFFFFFFF;   // block held (none at first)
    std::uint16_t lastPage = 0;          // offset of the last page that holds data
    std::uint16_t bytesRead = 0;
    std::uint32_t position = 0;          // file position of the block
    std::uint8_t data[kHexBlockSize];
};

struct HexBuffers {
    HexBlock block[2];
    std::uint32_t currentBlock = 0;
    std::uint16_t pageOffset = 0;
    std::uint32_t lastBlock = 0;
    HexBlock& Current() { return block[block[0].inUse ? 0 : 1]; }
};
// The block that holds the file's last byte (0 for an empty file).
std::uint32_t HexLastBlock(std::uint32_t size);
// Makes the block current, reading it into the other buffer unless that already holds it;
// bytes past the data read become 0x3F. A failed read counts as no bytes.
void HexLoadBlock(HexBuffers& buffers, std::uint32_t number, ByteReader read, void* context);
// The 80 characters of one data row: offset, 16 bytes in hex and as characters.
void HexFormatRow(const std::uint8_t* bytes, std::uint32_t offset, char* row);

// Hex view: 0, non-zero when the file cannot be opened, or kHexFatal in a graphics mode.
constexpr int kHexFatal = -1;
int HexView(const char* path, std::uint32_t size);

}  // namespace zk
