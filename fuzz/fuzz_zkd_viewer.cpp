// Arbitrary file bytes through the text viewer's line index, line fetch and tab expansion,
// and through the hex viewer's blocks and rows. The first two input bytes place the rest
// just before a chunk boundary, so that short inputs reach the cross-chunk paths.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zkd/viewers.h"

namespace {

struct VirtualFile {
    std::size_t filler;        // bytes of 'f' in front of the data
    const std::uint8_t* data;
    std::size_t size;
    std::size_t Length() const { return filler + size; }
    std::uint8_t At(std::size_t position) const {
        return position < filler ? static_cast<std::uint8_t>('f') : data[position - filler];
    }
};

zk::Result Read(void* context, std::uint32_t position, std::uint8_t* buffer, std::uint16_t count,
                std::uint16_t* got) {
    const auto* file = static_cast<const VirtualFile*>(context);
    *got = 0;
    if (position >= file->Length()) return 0;
    std::size_t n = std::min<std::size_t>(count, file->Length() - position);
    for (std::size_t i = 0; i < n; ++i) buffer[i] = file->At(position + i);
    *got = static_cast<std::uint16_t>(n);
    return 0;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

// The index by the rules, one byte at a time.
std::vector<zk::LineEntry> Reference(const VirtualFile& file) {
    std::vector<zk::LineEntry> index;
    enum { Start, In, Cr, Lf, Zeros } state = Start;
    std::size_t limit = std::min<std::size_t>(file.Length(), std::size_t{zk::kMaxChunks} * zk::kChunkSize);
    for (std::size_t at = 0; at < limit; ++at) {
        std::uint8_t byte = file.At(at);
        if ((state == Cr && byte == '\n') || (state == Lf && byte == '\r') ||
            (state == Zeros && byte == 0)) {
            if (state != Zeros) state = Start;
            continue;
        }
        if (state != In) {
            if (index.size() == zk::kMaxLines) break;
            index.push_back(zk::LineEntry{static_cast<std::uint8_t>(at / zk::kChunkSize), 0,
                                          static_cast<std::uint16_t>(at % zk::kChunkSize)});
            state = In;
        }
        if (byte == '\r') state = Cr;
        else if (byte == '\n') state = Lf;
        else if (byte == 0) state = Zeros;
        else if (index.back().length < zk::kMaxLineLength) ++index.back().length;
    }
    return index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::size_t back = (static_cast<std::size_t>(data[0]) << 8 | data[1]) % 600;
    VirtualFile file{back <= zk::kChunkSize ? zk::kChunkSize - back : 0, data + 2, size - 2};
    if (data[0] & 0x80) file.filler = 0;  // also from the file's first byte

    static std::vector<zk::LineEntry> index(zk::kMaxLines);
    static std::vector<std::uint8_t> scan(zk::kScanBufferSize);
    std::uint16_t lines = zk::LineIndexBuild(Read, &file, index.data(), scan.data());
    std::vector<zk::LineEntry> expected = Reference(file);
    Check(lines == expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        Check(index[i].chunk == expected[i].chunk && index[i].offset == expected[i].offset &&
              index[i].length == expected[i].length);
    }

    static std::vector<std::uint8_t> chunks(2u * zk::kChunkSize);
    zk::ChunkCache cache;
    cache.data = chunks.data();
    std::uint8_t tabWidth = static_cast<std::uint8_t>(1 + data[1] % 9);
    for (std::uint16_t i = 0; i < lines; ++i) {
        std::uint8_t line[zk::kMaxLineLength + 1];
        std::uint16_t length = zk::ChunkCacheLine(cache, Read, &file, index[i], line);
        Check(length == index[i].length);
        std::size_t start = std::size_t{index[i].chunk} * zk::kChunkSize + index[i].offset;
        for (std::uint16_t j = 0; j < length; ++j) Check(line[j] == file.At(start + j));
        char expanded[zk::kMaxLineLength + 1];
        std::uint16_t shown = zk::TabExpand(line, length, tabWidth, expanded);
        Check(shown <= zk::kMaxLineLength);
        Check(shown >= std::min<std::uint16_t>(length, zk::kMaxLineLength));
    }

    zk::HexBuffers buffers;
    std::uint32_t fileSize = static_cast<std::uint32_t>(file.Length());
    buffers.lastBlock = zk::HexLastBlock(fileSize);
    for (std::uint32_t block = 0; block <= buffers.lastBlock; ++block) {
        buffers.pageOffset = zk::kHexLastPage;
        zk::HexLoadBlock(buffers, block, Read, &file);
        zk::HexBlock& current = buffers.Current();
        Check(current.number == block && current.position == block * zk::kHexBlockSize);
        Check(current.lastPage <= zk::kHexLastPage && buffers.pageOffset == current.lastPage);
        for (std::uint16_t at = 0; at < zk::kHexBlockSize; ++at) {
            std::size_t position = current.position + at;
            Check(current.data[at] == (position < file.Length() ? file.At(position) : zk::kHexFill));
        }
        for (std::uint16_t row = 0; row < 16; ++row) {
            char text[80];
            std::uint16_t at = static_cast<std::uint16_t>(buffers.pageOffset + 16 * row);
            zk::HexFormatRow(current.data + at, current.position + at, text);
            Check(text[1] == '\xB3' && text[10] == '\xB3' && text[61] == '\xB3' && text[78] == '\xB3');
        }
    }
    return 0;
}
