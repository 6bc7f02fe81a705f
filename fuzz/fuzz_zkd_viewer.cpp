// Arbitrary file bytes through the text viewer's line finder (forward, and backward as End
// and PgUp read), line fetch and tab expansion, its search (first and last match against a
// plain search, at every comparison width, and the line of a match), and through the hex
// viewer's blocks and rows. The first two input bytes place the rest just before a chunk
// boundary or the end of the finder's first read, so that short inputs
// reach the cross-chunk paths and line ends split over two reads.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "zkd/search.h"
#include "zkd/utf8text.h"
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

zk::Result Read(void* context, std::uint64_t position, std::uint8_t* buffer, std::uint32_t count,
                std::uint32_t* got) {
    const auto* file = static_cast<const VirtualFile*>(context);
    *got = 0;
    if (position >= file->Length()) return 0;
    std::size_t n = std::min<std::size_t>(count, file->Length() - position);
    for (std::size_t i = 0; i < n; ++i) buffer[i] = file->At(position + i);
    *got = static_cast<std::uint32_t>(n);
    return 0;
}

zk::Result Size(void* context, std::uint64_t* size) {
    *size = static_cast<const VirtualFile*>(context)->Length();
    return 0;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

// The lines by the rules, one byte at a time.
std::vector<zk::LineSpan> Reference(const VirtualFile& file) {
    std::vector<zk::LineSpan> lines;
    enum { Start, In, Cr, Lf, Zeros } state = Start;
    for (std::size_t at = 0; at < file.Length(); ++at) {
        std::uint8_t byte = file.At(at);
        if ((state == Cr && byte == '\n') || (state == Lf && byte == '\r') ||
            (state == Zeros && byte == 0)) {
            if (state != Zeros) state = Start;
            continue;
        }
        if (state != In) {
            lines.push_back(zk::LineSpan{at, 0});
            state = In;
        }
        if (byte == '\r') state = Cr;
        else if (byte == '\n') state = Lf;
        else if (byte == 0) state = Zeros;
        else ++lines.back().length;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::size_t back = (static_cast<std::size_t>(data[0]) << 8 | data[1]) % 600;
    std::size_t boundary = (data[0] & 0x40) != 0 ? zk::LineFinder::kFirstReadBytes : zk::kChunkSize;
    VirtualFile file{boundary - back, data + 2, size - 2};
    if (data[0] & 0x80) file.filler = 0;  // also from the file's first byte

    std::vector<zk::LineSpan> expected = Reference(file);
    zk::LineFinder finder(Read, Size, &file);
    auto same = [&expected](const std::vector<zk::LineSpan>& lines, std::size_t from) {
        Check(from + lines.size() <= expected.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Check(lines[i].start == expected[from + i].start && lines[i].length == expected[from + i].length);
        }
    };
    // Forward from the start, and from a line in the middle.
    std::vector<zk::LineSpan> lines;
    std::uint64_t next = 0;
    finder.Forward(0, ~std::size_t{0}, lines, &next);
    Check(lines.size() == expected.size() && next == zk::LineFinder::kNone);
    same(lines, 0);
    const std::size_t middle = expected.size() / 2;
    if (middle < expected.size()) {
        lines.clear();
        finder.Forward(expected[middle].start, 5, lines, &next);
        same(lines, middle);
        Check(lines.size() == std::min<std::size_t>(5, expected.size() - middle));
    }
    // Backward from the end a page at a time, as End and PgUp go, down to the first line;
    // and a few lines before the middle one.
    const std::size_t page = 1 + data[1] % 40;
    lines.clear();
    finder.Backward(zk::LineFinder::kEnd, page, lines);
    Check(lines.size() == std::min(page, expected.size()));
    while (!lines.empty() && lines.front().start != 0) {
        std::size_t had = lines.size();
        finder.Backward(lines.front().start, page, lines);
        Check(lines.size() > had);
    }
    Check(lines.size() == expected.size());
    same(lines, 0);
    if (middle > 0 && middle < expected.size()) {
        lines.clear();
        finder.Backward(expected[middle].start, 3, lines);
        std::size_t first = middle >= 3 ? middle - 3 : 0;
        Check(lines.size() == middle - first);
        same(lines, first);
    }
    Check(!finder.Failed());

    // The search: a pattern of up to four of the file's bytes, folded or exact.
    {
        const bool fold = (data[1] & 0x01) != 0;
        std::string pattern(reinterpret_cast<const char*>(data + 2), std::min<std::size_t>(size - 2, 1 + data[0] % 4));
        auto lower = [](std::uint8_t b) { return b >= 'A' && b <= 'Z' ? static_cast<std::uint8_t>(b | 0x20) : b; };
        if (fold) {
            for (char& c : pattern) c = static_cast<char>(lower(static_cast<std::uint8_t>(c)));
        }
        auto matchesAt = [&](std::size_t at) {
            for (std::size_t j = 0; j < pattern.size(); ++j) {
                std::uint8_t b = file.At(at + j);
                if ((fold ? lower(b) : b) != static_cast<std::uint8_t>(pattern[j])) return false;
            }
            return true;
        };
        std::uint64_t first = zk::kNoMatch;
        std::uint64_t last = zk::kNoMatch;
        for (std::size_t at = 0; !pattern.empty() && at + pattern.size() <= file.Length(); ++at) {
            if (!matchesAt(at)) continue;
            if (first == zk::kNoMatch) first = at;
            last = at;
        }
        Check(zk::SearchBytes(Read, &file, 0, file.Length(), pattern, fold, false, nullptr) == first);
        Check(zk::SearchBytes(Read, &file, 0, file.Length(), pattern, fold, true, nullptr) == last);
        // Every comparison width finds the same first match in the input's own bytes.
        {
            std::size_t plainFirst = file.size;
            for (std::size_t at = 0; !pattern.empty() && at + pattern.size() <= file.size; ++at) {
                if (matchesAt(file.filler + at)) {
                    plainFirst = at;
                    break;
                }
            }
            for (zk::FindWidth width : {zk::FindWidth::k1, zk::FindWidth::k16, zk::FindWidth::k32, zk::FindWidth::k64}) {
                Check(zk::FindInBytes(file.data, file.size, pattern, fold, width) == plainFirst);
            }
        }
        // The line of a match that holds no line end, as the viewer finds it.
        bool plain = !pattern.empty() && pattern.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
        if (plain && first != zk::kNoMatch) {
            std::vector<zk::LineSpan> holder;
            finder.Backward(first + 1, 1, holder);
            Check(holder.size() == 1);
            auto line = std::find_if(expected.begin(), expected.end(), [first](const zk::LineSpan& l) {
                return first >= l.start && first < l.start + l.length;
            });
            Check(line != expected.end() && holder.front().start == line->start);
            // The line the search tells from the bytes it read, when it tells one, both ways.
            std::uint64_t start = 0;
            Check(zk::SearchBytes(Read, &file, 0, file.Length(), pattern, fold, false, nullptr, &start) == first);
            Check(start == zk::kNoMatch || start == line->start);
            auto lastLine = std::find_if(expected.begin(), expected.end(), [last](const zk::LineSpan& l) {
                return last >= l.start && last < l.start + l.length;
            });
            Check(zk::SearchBytes(Read, &file, 0, file.Length(), pattern, fold, true, nullptr, &start) == last);
            Check(start == zk::kNoMatch || (lastLine != expected.end() && start == lastLine->start));
        }
    }

    static std::vector<std::uint8_t> chunks(2u * zk::kChunkSize);
    zk::ChunkCache cache;
    cache.data = chunks.data();
    std::uint8_t tabWidth = static_cast<std::uint8_t>(1 + data[1] % 9);
    for (const zk::LineSpan& span : expected) {
        std::uint8_t line[zk::kMaxLineLength + 1];
        std::uint16_t length = zk::ChunkCacheLine(cache, Read, &file, span, line);
        Check(length == std::min<std::uint64_t>(span.length, zk::kMaxLineLength));
        for (std::uint16_t j = 0; j < length; ++j) Check(line[j] == file.At(span.start + j));
        char expanded[zk::kMaxLineLength + 1];
        std::uint16_t shown = zk::TabExpand(line, length, tabWidth, expanded);
        Check(shown <= zk::kMaxLineLength);
        Check(shown >= std::min<std::uint16_t>(length, zk::kMaxLineLength));
        // The decoded view of the same line: at most 255 cells, each right half of a wide
        // character after its left one, and no C1 control.
        std::uint8_t wide[zk::kMaxLineBytes + 1];
        std::uint16_t bytes = zk::ChunkCacheLine(cache, Read, &file, span, wide, zk::kMaxLineBytes);
        Check(bytes == std::min<std::uint64_t>(span.length, zk::kMaxLineBytes));
        std::uint8_t chr[zk::kMaxLineLength];
        char32_t code[zk::kMaxLineLength];
        std::uint16_t cells = zk::DecodeLine(wide, bytes, tabWidth, chr, code);
        Check(cells <= zk::kMaxLineLength);
        for (std::uint16_t c = 0; c < cells; ++c) {
            if (code[c] == zk::kCellWideRest) {
                Check(c > 0 && code[c - 1] != 0 && code[c - 1] != zk::kCellWideRest);
            } else {
                Check(!(code[c] >= 0x80 && code[c] < 0xA0));
                Check(code[c] == 0 || zk::CharCells(code[c]) != 2 ||
                      (c + 1 < cells && code[c + 1] == zk::kCellWideRest));
            }
        }
    }

    zk::HexBuffers buffers;
    buffers.lastBlock = zk::HexLastBlock(file.Length());
    for (std::uint64_t block = 0; block <= buffers.lastBlock; ++block) {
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
    // Offsets past six digits show whole.
    char text[80];
    std::uint64_t far = (std::uint64_t{data[0]} << 32) | (std::uint64_t{data[1]} << 24);
    std::uint8_t sixteen[16] = {};
    zk::HexFormatRow(sixteen, far, text);
    std::uint64_t shown = 0;
    for (int column = 0; column < 10; ++column) {
        char c = text[column];
        if (c >= '0' && c <= '9') shown = shown * 16 + static_cast<std::uint64_t>(c - '0');
        else if (c >= 'A' && c <= 'F') shown = shown * 16 + static_cast<std::uint64_t>(c - 'A' + 10);
    }
    Check(shown == far);
    return 0;
}
