// The text viewer's line index, line fetch and tab expansion; the hex viewer's blocks and
// rows; both viewers run from the list against the memory console.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/zkd/zkd_fixture.h"
#include "toolkit/keys.h"
#include "platform/console.h"
#include "zkd/search.h"
#include "zkd/utf8text.h"
#include "zkd/viewers.h"

namespace zk::test {
namespace {

// The high byte is the keyboard scan code and the low byte the character, so 0x1E61 is the A key
// giving 'a' (0x61). The tests below also send 0x1E41, the same key giving 'A'.
constexpr std::uint16_t kKeyA = 0x1E61, kKeyH = 0x2368;

// The heap in use (0 where the allocator does not report to mallinfo).
std::size_t HeapInUse() {
    // glibc counts blocks it took from mmap apart from those in its arenas, so both fields are
    // added; large buffers would otherwise be missing from the figure.
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Plays the file behind a reader callback. The tests fill it by position, as in Memory{"text\n",
// 0, true}, so the order of the fields matters.
struct Memory {
    std::string bytes;
    int reads = 0;
    bool fail = false;
};

// Has the signature the index, the chunk cache and the hex buffers take for their reader; context
// carries the Memory. The end of the data is reported as success with a short or zero count, apart
// from a real failure.
Result ReadMemory(void* context, std::uint64_t position, std::uint8_t* buffer,
                  std::uint32_t count, std::uint32_t* got) {
    auto* memory = static_cast<Memory*>(context);
    // Counted before the failure check, so a failing call counts as a read too.
    ++memory->reads;
    *got = 0;
    if (memory->fail) return kErrReadFault;
    // A position at or past the end succeeds with *got left at 0. The return also keeps the
    // unsigned subtraction below from wrapping round.
    if (position >= memory->bytes.size()) return 0;
    std::size_t n = std::min<std::size_t>(count, memory->bytes.size() - position);
    std::memcpy(buffer, memory->bytes.data() + position, n);
    *got = static_cast<std::uint32_t>(n);
    return 0;
}

Result SizeMemory(void* context, std::uint64_t* size) {
    auto* memory = static_cast<Memory*>(context);
    if (memory->fail) return kErrReadFault;
    *size = memory->bytes.size();
    return 0;
}

constexpr std::size_t kAll = ~std::size_t{0};

// Every line of a file as the finder finds it from the start.
std::vector<LineSpan> Spans(Memory& memory) {
    LineFinder finder(ReadMemory, SizeMemory, &memory);
    std::vector<LineSpan> spans;
    std::uint64_t next = 0;
    finder.Forward(0, kAll, spans, &next);
    EXPECT_EQ(next, LineFinder::kNone);
    return spans;
}

// The lines of a text as the viewer finds and fetches them.
std::vector<std::string> Lines(Memory& memory) {
    std::vector<LineSpan> spans = Spans(memory);
    // Room for two chunks. The cache holds a bare pointer into this vector, so the vector has to
    // live, and keep its size, as long as the cache is used.
    std::vector<std::uint8_t> chunks(2u * kChunkSize);
    ChunkCache cache;
    cache.data = chunks.data();
    std::vector<std::string> lines;
    for (const LineSpan& span : spans) {
        std::uint8_t line[kMaxLineLength + 1];
        std::uint16_t length = ChunkCacheLine(cache, ReadMemory, &memory, span, line);
        // The text is built from the returned length and not from a terminator.
        lines.emplace_back(reinterpret_cast<const char*>(line), length);
    }
    return lines;
}

// Gives the text a named Memory, because the overload above takes a non-const reference and would
// not bind to a temporary.
std::vector<std::string> Lines(const std::string& text) {
    Memory memory{text};
    return Lines(memory);
}

using Strings = std::vector<std::string>;

TEST(ZkdLineFinder, LineEnds) {
    struct EndCase {
        std::string text;
        Strings lines;
    };
    const EndCase cases[] = {
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\ntwo\n", {"one", "two"}},
        {"one\n\rtwo\n\r", {"one", "two"}},
        {"one\rtwo", {"one", "two"}},
        {"one\r\rtwo", {"one", "", "two"}},
        {"one\n\ntwo", {"one", "", "two"}},
        {"one\r\n\r\ntwo", {"one", "", "two"}},
        {"last line without end", {"last line without end"}},
        {"\n", {""}},
        {"a\n\r\n", {"a", ""}},
        {std::string("one\0\0\0two", 9), {"one", "two"}},
        {std::string("\0\0one", 5), {"", "one"}},
        {std::string("one\r\0two", 8), {"one", "", "two"}},
        {std::string("a\x01\x1b\x7f\xff", 5), {"a\x01\x1b\x7f\xff"}},
        {"tab\there", {"tab\there"}},
    };
    for (const EndCase& c : cases) EXPECT_EQ(Lines(c.text), c.lines) << testing::PrintToString(c.text);
}

TEST(ZkdLineFinder, EmptyFileAndReadErrorGiveNoLines) {
    EXPECT_TRUE(Lines("").empty());
    Memory failing{"text\n", 0, true};
    EXPECT_TRUE(Lines(failing).empty());
}

TEST(ZkdLineFinder, LongLinesAreCutAt255) {
    std::string text = std::string(300, 'x') + "\r\n" + "short" + "\r\n" + std::string(255, 'y');
    Strings lines = Lines(text);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(255, 'x'));
    EXPECT_EQ(lines[1], "short");
    EXPECT_EQ(lines[2], std::string(255, 'y'));
}

TEST(ZkdLineFinder, ChunkBoundaries) {
    // A line across the boundary, a CR LF split by it, an LF CR split by it, zeros across it.
    struct BoundaryCase {
        std::string around;  // the bytes from kChunkSize - 4 on
        Strings tail;        // the lines after the filler line
    };
    const BoundaryCase cases[] = {
        {"\nabcdefgh\n", {"abcdefgh"}},            // starts 3 before, ends 5 after
        {"\nab\r\ncd", {"ab", "cd"}},              // CR is the chunk's last byte, LF the next
        {"\nab\n\rcd", {"ab", "cd"}},
        {"\nabc\r\ncd", {"abc", "cd"}},            // the boundary right after the pair
        {"\nab\r\rcd", {"ab", "", "cd"}},
        {std::string("\nab\0\0\0\0cd", 10), {"ab", "cd"}},
        {"\nabc\ndefg", {"abc", "defg"}},          // a line that starts at the next chunk
    };
    for (const BoundaryCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.around));
        std::string text = std::string(kChunkSize - 4, 'f') + c.around;
        Strings lines = Lines(text);
        Strings expected = {std::string(255, 'f')};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(lines, expected);
    }
    // A long line that runs over the boundary is fetched whole from both chunk buffers.
    std::string text = std::string(kChunkSize - 100, 'a') + "\n" +
                       std::string(99, 'b') + std::string(100, 'c') + "\nend";
    Strings lines = Lines(text);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], std::string(99, 'b') + std::string(100, 'c'));
    EXPECT_EQ(lines[2], "end");
}

TEST(ZkdLineFinder, AnyNumberOfLinesAndChunks) {
    // Past the 16,380 lines and the 255 chunks that a fixed index would hold.
    EXPECT_EQ(Lines(std::string(17000, '\n')).size(), 17000u);
    std::string line = std::string(16363, 'x') + "\n";  // one line per chunk
    std::string big;
    for (int i = 0; i < 257; ++i) big += line;
    big += "last";
    Strings lines = Lines(big);
    ASSERT_EQ(lines.size(), 258u);
    EXPECT_EQ(lines.back(), "last");
}

// The lines as the rules say them, one byte at a time, for comparison.
std::vector<LineSpan> ReferenceSpans(const std::string& text) {
    std::vector<LineSpan> spans;
    // Start means that the next byte opens a line; Cr, Lf and Zeros mean that a line has just
    // ended and the end may still grow by the next byte.
    enum { Start, In, Cr, Lf, Zeros } state = Start;
    for (std::size_t at = 0; at < text.size(); ++at) {
        unsigned char byte = static_cast<unsigned char>(text[at]);
        if ((state == Cr && byte == '\n') || (state == Lf && byte == '\r') ||
            (state == Zeros && byte == 0)) {
            // The second half of a pair completes it, so a third end character opens a new line.
            // Zeros stays as it is, because a run of zeros may go on: in "\n\r\n" the LF CR is one
            // end and the last LF another.
            if (state != Zeros) state = Start;
            continue;
        }
        // The first byte after an end opens a span even when it is an end character itself; that
        // is how empty lines arise. For "a\n\n" the second LF gives a span at 2 with length 0.
        if (state != In) {
            spans.push_back(LineSpan{at, 0});
            state = In;
        }
        if (byte == '\r') state = Cr;
        else if (byte == '\n') state = Lf;
        else if (byte == 0) state = Zeros;
        else ++spans.back().length;
    }
    return spans;
}

void ExpectSameSpans(const std::vector<LineSpan>& got, const std::vector<LineSpan>& expected,
                     std::size_t from, const char* what) {
    ASSERT_EQ(got.size(), expected.size() - from) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].start, expected[from + i].start) << what << " line " << from + i;
        ASSERT_EQ(got[i].length, expected[from + i].length) << what << " line " << from + i;
    }
}

// Every way of reading a text's lines gives the lines of the forward rules: from the start,
// all at once from the end, page by page backward from the end, and forward and backward
// from line starts in the middle.
void ExpectEveryWayMatches(const std::string& text) {
    SCOPED_TRACE(testing::PrintToString(text.substr(0, 40)) + " ... " + std::to_string(text.size()));
    const std::vector<LineSpan> expected = ReferenceSpans(text);
    Memory memory{text};
    LineFinder finder(ReadMemory, SizeMemory, &memory);
    std::vector<LineSpan> lines;
    std::uint64_t next = 0;
    finder.Forward(0, kAll, lines, &next);
    ExpectSameSpans(lines, expected, 0, "forward");
    lines.clear();
    finder.Backward(LineFinder::kEnd, kAll, lines);
    ExpectSameSpans(lines, expected, 0, "backward");
    // Page by page from the end, as PgUp goes.
    lines.clear();
    finder.Backward(LineFinder::kEnd, 25, lines);
    while (!lines.empty() && lines.front().start != 0) {
        std::size_t had = lines.size();
        finder.Backward(lines.front().start, 25, lines);
        ASSERT_GT(lines.size(), had);
    }
    ExpectSameSpans(lines, expected, 0, "paged backward");
    for (std::size_t n : {expected.size() / 3, expected.size() / 2, expected.size() - 1}) {
        if (n >= expected.size() || n == 0) continue;
        std::vector<LineSpan> before;
        finder.Backward(expected[n].start, 7, before);
        std::size_t first = n >= 7 ? n - 7 : 0;
        std::vector<LineSpan> want(expected.begin() + static_cast<std::ptrdiff_t>(first),
                                   expected.begin() + static_cast<std::ptrdiff_t>(n));
        ExpectSameSpans(before, want, 0, "backward from the middle");
        std::vector<LineSpan> after;
        finder.Forward(expected[n].start, 3, after, &next);
        std::size_t last = std::min(expected.size(), n + 3);
        want.assign(expected.begin() + static_cast<std::ptrdiff_t>(n),
                    expected.begin() + static_cast<std::ptrdiff_t>(last));
        ExpectSameSpans(after, want, 0, "forward from the middle");
        EXPECT_EQ(next, last < expected.size() ? expected[last].start : LineFinder::kNone);
    }
}

TEST(ZkdLineFinder, EveryLineEndBackwardAsForward) {
    const std::string cases[] = {
        "one\r\ntwo\r\n", "one\n\rtwo\n\r", "one\r\rtwo", "\n", "\r\n\r\n\r",
        "a\n\r\n", std::string("\0\0one", 5), std::string("one\r\0two", 8),
        std::string("one\0\0\0", 6), "\r\n\r\n\r\n\r\nx", "x", "",
        // Runs of CR and LF longer than the place the backward scan first looks at.
        "head" + std::string(300, '\r') + "tail", std::string(301, '\n') + "x\r\n",
        "a" + std::string(5000, '\r') + std::string(5001, '\n') + "b",
        // Lines longer than a page, than a read and than the backward scan's first reach.
        std::string(300, 'x') + "\r\n" + std::string(70000, 'y') + "\n" + std::string(200000, 'z'),
        std::string(100000, 'q') + "\r",
    };
    for (const std::string& text : cases) ExpectEveryWayMatches(text);
}

TEST(ZkdLineFinder, RandomTextsBackwardAsForward) {
    // Runs of ordinary bytes of every length around the sixteen-byte steps, mixed with every
    // kind of line end, zero runs and tabs, across several reads; some rounds mostly line
    // ends, some with long lines.
    const char ends[] = {'\r', '\n', '\0', '\t'};
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 24; ++round) {
        const std::size_t runs[] = {20, 400, 3, 20000};
        const std::size_t maxRun = runs[round % 4];
        std::string text;
        while (text.size() < 150000) {
            std::size_t run = next() % maxRun;
            for (std::size_t i = 0; i < run; ++i) text += static_cast<char>('a' + next() % 26);
            std::size_t endLength = 1 + next() % (round % 3 == 0 ? 90 : 3);
            for (std::size_t i = 0; i < endLength; ++i) text += ends[next() % (round % 2 == 0 ? 4 : 2)];
        }
        ExpectEveryWayMatches(text);
    }
}

TEST(ZkdLineFinder, ReadsOnlyNearTheLinesAsked) {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "line " + std::to_string(i) + "\r\n";  // 2.7 MB
    Memory memory{text};
    LineFinder finder(ReadMemory, SizeMemory, &memory);
    std::vector<LineSpan> lines;
    std::uint64_t next = 0;
    finder.Forward(0, 25, lines, &next);
    EXPECT_EQ(memory.reads, 1);  // the first page comes from the first read
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(text.substr(lines[24].start, lines[24].length), "line 24");
    EXPECT_EQ(text.substr(next, 7), "line 25");
    // The last page comes from the end, not through the file.
    lines.clear();
    const std::uint64_t before = finder.BytesRead();
    finder.Backward(LineFinder::kEnd, 25, lines);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(text.substr(lines[0].start, lines[0].length), "line 199975");
    EXPECT_EQ(text.substr(lines[24].start, lines[24].length), "line 199999");
    EXPECT_LT(finder.BytesRead() - before, 8192u);
}

// A file of a terabyte, made up as it is read: line n is "line" and n in 11 digits.
struct Terabyte {
    static constexpr std::uint64_t kLine = 16;
    static constexpr std::uint64_t kSize = 1ull << 40;
    std::uint64_t bytesRead = 0;
    static char At(std::uint64_t position) {
        std::uint64_t column = position % kLine;
        if (column == kLine - 1) return '\n';
        if (column < 4) return "line"[column];
        std::uint64_t n = position / kLine;
        for (std::uint64_t i = column; i < kLine - 2; ++i) n /= 10;
        return static_cast<char>('0' + n % 10);
    }
};

Result ReadTerabyte(void* context, std::uint64_t position, std::uint8_t* buffer,
                    std::uint32_t count, std::uint32_t* got) {
    auto* file = static_cast<Terabyte*>(context);
    *got = 0;
    for (; *got < count && position + *got < Terabyte::kSize; ++*got) {
        buffer[*got] = static_cast<std::uint8_t>(Terabyte::At(position + *got));
    }
    file->bytesRead += *got;
    return 0;
}

Result SizeTerabyte(void*, std::uint64_t* size) {
    *size = Terabyte::kSize;
    return 0;
}

TEST(ZkdLineFinder, TheLastPageOfATerabyteCostsAFewReads) {
    Terabyte file;
    LineFinder finder(ReadTerabyte, SizeTerabyte, &file);
    std::vector<LineSpan> lines;
    finder.Backward(LineFinder::kEnd, 25, lines);
    ASSERT_EQ(lines.size(), 25u);
    const std::uint64_t lineCount = Terabyte::kSize / Terabyte::kLine;
    for (std::uint64_t i = 0; i < 25; ++i) {
        EXPECT_EQ(lines[i].start, (lineCount - 25 + i) * Terabyte::kLine);
        EXPECT_EQ(lines[i].length, Terabyte::kLine - 1);
    }
    EXPECT_LT(file.bytesRead, 8192u);
    // Up from there reads backward as well.
    finder.Backward(lines.front().start, 25, lines);
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines.front().start, (lineCount - 50) * Terabyte::kLine);
    EXPECT_LT(file.bytesRead, 16384u);
}

// A watch that lets a number of reads through, then stops the scan.
struct Allowance {
    int reads = 0;
    std::uint64_t lastSeen = 0;
};
bool Allow(void* context, std::uint64_t bytesRead) {
    auto* allowance = static_cast<Allowance*>(context);
    allowance->lastSeen = bytesRead;
    return allowance->reads-- > 0;
}

TEST(ZkdLineFinder, AStoppedScanLeavesTheLinesAsTheyWere) {
    // One line of 1 MB between short ones: reading past it takes many reads.
    Memory memory{"one\ntwo\n" + std::string(1u << 20, 'x') + "\nthree\nfour\n"};
    LineFinder finder(ReadMemory, SizeMemory, &memory);
    Allowance allowance;
    finder.Watch(Allow, &allowance);
    std::vector<LineSpan> lines = {LineSpan{7, 7}};
    std::uint64_t next = 0;
    allowance.reads = 3;
    finder.Forward(0, 4, lines, &next);
    EXPECT_TRUE(finder.Stopped());
    EXPECT_FALSE(finder.Failed());
    ASSERT_EQ(lines.size(), 1u);  // the lines handed in, and nothing else
    EXPECT_EQ(lines[0].start, 7u);
    EXPECT_EQ(next, 0u);          // the scan can start again where it was asked to
    EXPECT_EQ(allowance.lastSeen, 4096u + 8192u + 16384u);  // bytes read by this call
    lines.clear();
    finder.Backward(LineFinder::kEnd, 4, lines);
    EXPECT_TRUE(finder.Stopped());
    EXPECT_TRUE(lines.empty());
    // Let through, the same calls find what a finder without a watch finds.
    allowance.reads = 1000;
    finder.Forward(0, 4, lines, &next);
    EXPECT_FALSE(finder.Stopped());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].length, 1u << 20);
    lines.clear();
    finder.Backward(LineFinder::kEnd, 4, lines);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].start, 4u);
    EXPECT_EQ(lines[3].length, 4u);
}

TEST(ZkdLineFinder, TwoBuffersServeNeighbouringChunksWithoutRereading) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\r\n";  // ~3 chunks
    Memory memory{text};
    std::vector<LineSpan> spans = Spans(memory);
    ASSERT_EQ(spans.size(), 3000u);
    std::vector<std::uint8_t> chunks(2u * kChunkSize);
    ChunkCache cache;
    cache.data = chunks.data();
    std::uint8_t line[kMaxLineLength + 1];
    memory.reads = 0;
    // Walk to and fro over the first boundary: two reads in all.
    std::size_t boundary = 0;
    while (spans[boundary].start < kChunkSize) ++boundary;
    for (int pass = 0; pass < 3; ++pass) {
        for (std::size_t i = boundary - 5; i < boundary + 5; ++i) {
            std::uint16_t length = ChunkCacheLine(cache, ReadMemory, &memory, spans[i], line);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(line), length),
                      "line " + std::to_string(i));
        }
    }
    EXPECT_EQ(memory.reads, 2);
}

TEST(ZkdTabs, Expansion) {
    struct TabCase {
        std::string line;
        std::uint8_t width;
        std::string expanded;
    };
    // A tab fills up to the next multiple of the width and gives at least one blank. With width 4,
    // "ab" needs two blanks to reach column 4, while "abcd" already stands on a stop and gets
    // four.
    const TabCase cases[] = {
        {"\tx", 8, std::string(8, ' ') + "x"},
        {"ab\tc", 4, "ab  c"},
        {"abcd\tc", 4, "abcd    c"},
        {"a\t\tb", 4, "a       b"},
        {"\t\t", 1, "  "},
        {"a\tb\tc", 1, "a b c"},
        {"12345678\t9", 9, "12345678 9"},
        {"x", 8, "x"},
    };
    for (const TabCase& c : cases) {
        char out[kMaxLineLength + 1];
        std::uint16_t length =
            TabExpand(reinterpret_cast<const std::uint8_t*>(c.line.data()),
                      static_cast<std::uint16_t>(c.line.size()), c.width, out);
        EXPECT_EQ(std::string(out, length), c.expanded) << testing::PrintToString(c.line);
    }
    // The expansion stops at 255 characters.
    std::string tabs(40, '\t');
    char out[kMaxLineLength + 1];
    // 40 tabs of 8 would make 320 blanks, so the limit falls inside a tab, which must be cut short
    // to stay within the buffer.
    EXPECT_EQ(TabExpand(reinterpret_cast<const std::uint8_t*>(tabs.data()), 40, 8, out), 255);
    std::string letters(255, 'q');
    EXPECT_EQ(TabExpand(reinterpret_cast<const std::uint8_t*>(letters.data()), 255, 8, out), 255);
}

TEST(ZkdHex, RowLayout) {
    std::uint8_t bytes[16];
    // Zero and 'A' go in the first two places, and the rest are 0xF2 to 0xFF. The values differ,
    // so a byte shown in the wrong column is noticed, and they include ones that are not plain
    // text.
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>(i == 0 ? 0 : 0xF0 + i);
    bytes[1] = 'A';
    char row[80];
    HexFormatRow(bytes, 0x0B00, row);
    // The row is exactly 80 characters, so the length is given and no terminator is looked for.
    std::string text(row, 80);
    EXPECT_EQ(text.substr(0, 12), " \xB3 000B00 \xB3 ");
    // Three columns a byte and one extra blank after the eighth: 16 * 3 + 1 = 49.
    EXPECT_EQ(text.substr(12, 49), "00 41 F2 F3 F4 F5 F6 F7  F8 F9 FA FB FC FD FE FF ");
    EXPECT_EQ(text.substr(60, 2), " \xB3");
    // The character column holds the bytes as they are, even the zero, so the expected string
    // needs its length as well.
    EXPECT_EQ(text.substr(62, 16), std::string("\0A\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF", 16));
    EXPECT_EQ(text.substr(78, 2), "\xB3 ");
    // Offsets past six digits show whole, over the blanks and then the frame line.
    struct OffsetCase {
        std::uint64_t offset;
        const char* columns0to10;
    };
    // The digits keep their right end at column 8 up to seven digits, the seventh taking the blank
    // in column 2. Eight digits also take column 9, nine cover the frame line in column 1 and ten
    // start at column 0. The frame in column 10 and the bytes after it stay where they are.
    const OffsetCase cases[] = {
        {0xFFFFF0, " \xB3 FFFFF0 \xB3"},
        {0x1000000, " \xB3" "1000000 \xB3"},
        {0x12345678, " \xB3" "12345678\xB3"},
        {0x140000000, " 140000000\xB3"},  // 5 GB
        {0xFFFFFFFFF0, "FFFFFFFFF0\xB3"},
    };
    for (const OffsetCase& c : cases) {
        HexFormatRow(bytes, c.offset, row);
        EXPECT_EQ(std::string(row, 11), c.columns0to10) << std::hex << c.offset;
        EXPECT_EQ(std::string(row + 11, 13), " 00 41 F2 F3 ");
    }
}

TEST(ZkdHex, BlocksFillAndTwoBuffers) {
    // A size that is an exact multiple of 1024 must not open one more, empty block; an empty file
    // still has block 0.
    EXPECT_EQ(HexLastBlock(0), 0u);
    EXPECT_EQ(HexLastBlock(1024), 0u);
    EXPECT_EQ(HexLastBlock(1025), 1u);
    EXPECT_EQ(HexLastBlock(3000), 2u);

    std::string data(3000, '\0');
    // The pattern repeats every 251 bytes, which does not divide 1024, so the blocks start
    // differently and one mistaken for another is noticed.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
    Memory memory{data};
    HexBuffers buffers;
    buffers.lastBlock = HexLastBlock(3000);
    HexLoadBlock(buffers, 0, ReadMemory, &memory);
    EXPECT_EQ(buffers.Current().lastPage, kHexLastPage);
    HexLoadBlock(buffers, 1, ReadMemory, &memory);
    HexLoadBlock(buffers, 0, ReadMemory, &memory);
    HexLoadBlock(buffers, 1, ReadMemory, &memory);
    EXPECT_EQ(memory.reads, 2);  // to and fro across a boundary reads nothing again
    // Stands on the last page of a full block before going to a block that is only partly filled.
    buffers.pageOffset = kHexLastPage;
    HexLoadBlock(buffers, 2, ReadMemory, &memory);
    HexBlock& last = buffers.Current();
    EXPECT_EQ(last.bytesRead, 952);
    EXPECT_EQ(last.position, 2048u);
    // The 952 bytes are 3000 - 2048. Byte 951, the last real one, lies in the fourth page of 256
    // bytes, which starts at 768.
    EXPECT_EQ(last.lastPage, 768);
    EXPECT_EQ(last.data[951], static_cast<std::uint8_t>(2999 % 251));
    for (int i = 952; i < 1024; ++i) EXPECT_EQ(last.data[i], kHexFill) << i;

    Memory empty{""};
    HexBuffers none;
    none.pageOffset = 512;
    // An empty block has page 0 alone, so loading pulls the page offset back from 512. Without
    // that the view would stay on a page past the data.
    HexLoadBlock(none, 0, ReadMemory, &empty);
    EXPECT_EQ(none.Current().bytesRead, 0);
    EXPECT_EQ(none.Current().lastPage, 0);
    EXPECT_EQ(none.pageOffset, 0);
    EXPECT_EQ(none.Current().data[0], kHexFill);

    Memory failing{"abc", 0, true};
    HexBuffers broken;
    HexLoadBlock(broken, 0, ReadMemory, &failing);
    EXPECT_EQ(broken.Current().bytesRead, 0);  // a failed read shows the fill
}

// A file of `size` bytes that holds head at its start and tail at its end, with a hole of
// zeros between (sparse where the file system allows it).
void WriteSparse(const std::string& path, const std::string& head, const std::string& tail,
                 long long size) {
    int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), size - static_cast<long long>(tail.size())),
              static_cast<ssize_t>(tail.size()));
    close(fd);
}

class ZkdViewers : public ZkdTest {};

TEST_F(ZkdViewers, AsciiViewPagesScrollsAndReturnsToTheList) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + "\r\n";
    // Starts the tab at column 70, where widths 8, 5 and 1 give two, five and one blanks. The line
    // is also over 255 characters, so it reaches the cut.
    text += std::string(70, 'w') + "\tTAB" + std::string(200, 'z') + "\r\n";
    File("a.txt", text);
    File("b.txt", "b");
    ScriptConsole& console = Console();
    console.Keys({kKeyDown, kKeyUp, 0x1E41, kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyUp, kKeyHome,
                  kKeyEnd, 0x0635, kKeyUp, 0x0231});
    for (int i = 0; i < 90; ++i) console.Key(kKeyRight);
    console.Key(0x0B30);  // 0 is no tab width
    console.Keys({kKeyEsc, kKeyDown});
    ASSERT_EQ(Run({"/n"}), 0);
    // Snapshot n shows the screen after n keys, so 0 is the list before the first key. The third
    // key opens the viewer, and the expectations below follow the script from there.
    const auto& shots = console.Snapshots();
    const Snapshot& first = shots[3];
    EXPECT_EQ(first.Row(0).substr(0, 7), "line 0 ");
    EXPECT_EQ(first.Row(24).substr(0, 8), "line 24 ");
    EXPECT_EQ(first.cursorRow, 0);
    EXPECT_EQ(first.cursorCol, 0);
    EXPECT_EQ(shots[4].Row(0).substr(0, 8), "line 25 ");
    EXPECT_EQ(shots[5].Row(0).substr(0, 8), "line 36 ");  // clamped: 61 lines - 25
    EXPECT_EQ(shots[6].text, shots[5].text);              // PgDn at the end: nothing
    EXPECT_EQ(shots[7].Row(0).substr(0, 8), "line 35 ");  // Up at row 0 scrolls
    EXPECT_EQ(shots[8].Row(0).substr(0, 7), "line 0 ");   // Home
    const Snapshot& end = shots[9];
    EXPECT_EQ(end.Row(0).substr(0, 8), "line 36 ");
    EXPECT_EQ(end.Row(24).substr(0, 70), std::string(70, 'w'));
    EXPECT_EQ(end.Row(24).substr(70, 10), std::string(2, ' ') + "TAB" + "zzzzz");
    EXPECT_EQ(end.cursorRow, 24);
    EXPECT_EQ(shots[10].Row(24).substr(70, 10), "     TABzz");  // width 5: 70 -> 75
    EXPECT_EQ(shots[11].cursorRow, 23);                       // Up: cursor only
    EXPECT_EQ(shots[11].text, shots[10].text);
    EXPECT_EQ(shots[12].Row(24).substr(70, 10), " TABzzzzzz");  // width 1
    // Right: 79 moves of the cursor, then the offset grows to at most 175.
    const Snapshot& scrolled = shots[12 + 90];
    // Of the 90 presses, 79 take the cursor to the last column and the other 11 move the text, so
    // 70 - 11 = 59 of the w's are left on the screen.
    EXPECT_EQ(scrolled.cursorCol, 79);
    EXPECT_EQ(scrolled.Row(24).substr(0, 70), std::string(70 - 11, 'w') + " TABzzzzzzz");
    EXPECT_EQ(shots[12 + 90 + 1].text, scrolled.text);  // the 0 key: nothing
    // Back in the list: redrawn, the bar where it was.
    const Snapshot& list = shots[12 + 90 + 2];
    EXPECT_EQ(list.Row(0).substr(29, 22), " Zk directory display ");
    EXPECT_EQ(list.Attr(2, 1), 0x71);
    EXPECT_EQ(console.Bells(), 0);
}

TEST_F(ZkdViewers, AsciiViewHorizontalOffsetStopsAt175) {
    std::string letters;
    // Neighbouring letters differ, so a screen that is off by a single column does not match.
    for (int i = 0; i < 300; ++i) letters += static_cast<char>('A' + i % 26);
    File("wide.txt", letters.substr(0, 255) + "\n" + letters);
    ScriptConsole& console = Console();
    console.Key(kKeyA);
    // 79 presses bring the cursor to the edge and 200 more try to scroll. The offset stops at 255
    // - 80 = 175, so the last 25 must change nothing.
    for (int i = 0; i < 79 + 200; ++i) console.Key(kKeyRight);
    ASSERT_EQ(Run(), 0);
    const auto& shots = console.Snapshots();
    EXPECT_EQ(shots[1 + 79].Row(0), letters.substr(0, 80));  // the cursor moved, no scroll
    EXPECT_EQ(shots[1 + 79].cursorCol, 79);
    EXPECT_EQ(shots[1 + 79 + 174].Row(0), letters.substr(174, 80));
    // At offset 175 the screen shows the end of the 255 characters, and stays there.
    const Snapshot& last = shots[1 + 79 + 175];
    EXPECT_EQ(last.Row(0), letters.substr(175, 80));
    EXPECT_EQ(last.Row(1), letters.substr(175, 80));  // the longer line is cut at 255 too
    EXPECT_EQ(shots[1 + 79 + 200].text, last.text);
}

TEST_F(ZkdViewers, AsciiViewShowsEveryByteAndHidesZeros) {
    // Six bytes shown as they are, three zeros that together end the line, then B, a CR and C:
    // three rows, and the fourth is blank.
    File("bin", std::string("A\x01\x02\x1b\xb3\xff\0\0\0B\rC", 12));
    ScriptConsole& console = Console();
    console.Key(kKeyA);
    ASSERT_EQ(Run(), 0);
    const Snapshot& shot = console.Snapshots()[1];
    EXPECT_EQ(shot.Row(0).substr(0, 7), "A\x01\x02\x1b\xb3\xff ");
    EXPECT_EQ(shot.Row(1).substr(0, 2), "B ");
    EXPECT_EQ(shot.Row(2).substr(0, 2), "C ");
    EXPECT_EQ(shot.Row(3), std::string(80, ' '));
}

TEST_F(ZkdViewers, AsciiViewFailuresOnlyBeep) {
    File("empty.txt", "");
    File("gone.txt", "x");
    ScriptConsole& console = Console();
    console.Keys({kKeyA, kKeyDown, kKeyA});
    // Runs when the third key is asked for, so the file is still in the list under the bar but can
    // no longer be opened when that key is handled.
    console.OnRead(2, [this] { std::remove(Host("gone.txt").c_str()); });
    ASSERT_EQ(Run({"/n"}), 0);
    // An empty file, then a file that vanished: a beep each, and the list again.
    EXPECT_EQ(console.Bells(), 2);
    EXPECT_EQ(console.Snapshots()[1].Row(1).substr(69, 10), "files    2");
    // The list was read again after the viewer: the vanished file is gone from it.
    EXPECT_EQ(console.Snapshots()[3].Row(1).substr(69, 10), "files    1");
    EXPECT_EQ(console.Snapshots()[3].Row(2).substr(1, 5), "EMPTY");
    EXPECT_EQ(console.Snapshots()[3].Attr(3, 1), 0x71);
}

TEST_F(ZkdViewers, AsciiViewFailureTexts) {
    File("empty.txt", "");
    // Sets up a console for the viewer, which is called directly here without the list around it.
    Console();
    char message[81] = "";
    EXPECT_NE(AsciiView("C:\\WORK\\NOPE.TXT", message, 80), 0);
    EXPECT_STREQ(message, "Open Failed");
    EXPECT_EQ(AsciiView("C:\\WORK\\EMPTY.TXT", message, 80), 1);
    EXPECT_STREQ(message, "Error during scan");
    // The last argument is the number of characters allowed without the terminator: 5 gives "Open
    // " and its end, so a caller's buffer needs one byte more. With 0, as below, not even a
    // terminator is written.
    EXPECT_NE(AsciiView("C:\\WORK\\NOPE.TXT", message, 5), 0);
    EXPECT_STREQ(message, "Open ");
    std::strcpy(message, "untouched");
    EXPECT_NE(AsciiView("C:\\WORK\\NOPE.TXT", message, 0), 0);
    EXPECT_STREQ(message, "untouched");
    PlatSetConsole(nullptr);
    // The file is there but empty, so this message rather than the scan error shows that the
    // console is asked for its mode before the file is scanned.
    EXPECT_NE(AsciiView("C:\\WORK\\EMPTY.TXT", message, 80), 0);
    EXPECT_STREQ(message, "VioGetMode failed");
}

TEST_F(ZkdViewers, AsciiViewTypedAheadKeysAreDiscarded) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "row " + std::to_string(i) + "\n";
    File("t", text);
    ScriptConsole& console = Console();
    console.Keys({kKeyA, kKeyPgDn});
    // Held PgDn: the repeats that wait when the page has been drawn are thrown away.
    console.TypeAheadAt(1, kKeyPgDn);
    console.TypeAheadAt(1, kKeyPgDn);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(console.Snapshots()[2].Row(0).substr(0, 7), "row 25 ");
    EXPECT_GE(console.Flushes(), 1);
}

TEST_F(ZkdViewers, AsciiViewEndAndTheLinesAboveItInALargeFile) {
    // 300,000 lines with every kind of line end: End, then Up, PgUp, Down and PgDn from
    // there show the lines that paging from the start would show.
    const char* ends[] = {"\r\n", "\n", "\n\r", "\r"};
    std::string text;
    for (int i = 0; i < 300000; ++i) text += "line " + std::to_string(i) + ends[i % 4];
    File("big.txt", text);
    ScriptConsole& console = Console();
    console.Keys({kKeyA, kKeyEnd});
    for (int i = 0; i < 26; ++i) console.Key(kKeyUp);
    console.Keys({kKeyPgUp, kKeyPgUp, kKeyDown, kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyHome});
    ASSERT_EQ(Run(), 0);
    const auto& shots = console.Snapshots();
    auto top = [&shots](std::size_t shot) { return shots[shot].Row(0).substr(0, 12); };
    EXPECT_EQ(top(2), "line 299975 ");  // End
    EXPECT_EQ(shots[2].Row(24).substr(0, 12), "line 299999 ");
    EXPECT_EQ(shots[2].cursorRow, 24);
    EXPECT_EQ(top(2 + 24), "line 299975 ");  // Up moves the cursor to row 0 first
    EXPECT_EQ(shots[2 + 24].cursorRow, 0);
    EXPECT_EQ(top(2 + 26), "line 299973 ");  // then scrolls
    EXPECT_EQ(top(29), "line 299948 ");      // PgUp
    EXPECT_EQ(top(30), "line 299923 ");
    EXPECT_EQ(shots[31].text, shots[30].text);  // Down moves the cursor only
    EXPECT_EQ(top(32), "line 299948 ");         // PgDn
    EXPECT_EQ(top(33), "line 299973 ");
    EXPECT_EQ(top(34), "line 299975 ");         // clamped at the last page
    EXPECT_EQ(top(35), "line 0      ");         // Home
    EXPECT_EQ(console.Bells(), 0);
}

TEST_F(ZkdViewers, AsciiViewOfAFileThatShrinks) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";
    File("s.txt", text);
    ScriptConsole& console = Console();
    console.Keys({kKeyA, kKeyEnd, kKeyPgUp, kKeyHome});
    console.OnRead(1, [this] { ASSERT_EQ(truncate(Host("s.txt").c_str(), 20), 0); });
    ASSERT_EQ(Run(), 0);
    const auto& shots = console.Snapshots();
    // The first page was read before; End shows the lines that are left, no crash.
    EXPECT_EQ(shots[1].Row(0).substr(0, 7), "line 0 ");
    EXPECT_EQ(shots[2].Row(0).substr(0, 7), "line 0 ");
    EXPECT_EQ(shots[2].Row(2).substr(0, 7), "line 2 ");
    EXPECT_EQ(shots[2].Row(3), std::string(80, ' '));
    EXPECT_EQ(shots[4].Row(0).substr(0, 7), "line 0 ");
}

TEST_F(ZkdViewers, AsciiViewOfAOneGigabyteSparseFile) {
    // A hundred lines, a hole of zeros (one line end, its zeros skipped) and a last line.
    const long long size = 1ll << 30;
    std::string head;
    for (int i = 0; i < 100; ++i) head += "line " + std::to_string(i) + "\r\n";
    const std::string tail = "the last line\r\n";
    WriteSparse(Host("big.txt"), head, tail, size);
    ScriptConsole& console = Console();
    console.Keys({kKeyA, kKeyEnd, kKeyPgUp, kKeyHome});
    std::size_t heapAtList = 0;
    std::size_t heapAtEnd = 0;
    console.OnRead(0, [&] { heapAtList = HeapInUse(); });
    console.OnRead(2, [&] { heapAtEnd = HeapInUse(); });
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(console.Bells(), 0);
    const auto& shots = console.Snapshots();
    EXPECT_EQ(shots[1].Row(0).substr(0, 7), "line 0 ");
    EXPECT_EQ(shots[1].Row(24).substr(0, 8), "line 24 ");
    // End reaches the last line: 102 lines, the last page from line 77.
    const Snapshot& end = shots[2];
    EXPECT_EQ(end.Row(0).substr(0, 8), "line 77 ");
    EXPECT_EQ(end.Row(22).substr(0, 8), "line 99 ");
    EXPECT_EQ(end.Row(23), std::string(80, ' '));
    EXPECT_EQ(end.Row(24).substr(0, 14), "the last line ");
    EXPECT_EQ(end.cursorRow, 24);
    EXPECT_EQ(shots[3].Row(0).substr(0, 8), "line 52 ");  // PgUp
    EXPECT_EQ(shots[4].Row(0).substr(0, 7), "line 0 ");   // Home
    // The viewer's memory for the whole file: far below 16 MB (the sanitizers' allocator
    // reports nothing to mallinfo).
    if (heapAtList != 0) {
        EXPECT_LT(heapAtEnd, heapAtList + (16u << 20));
    }
}

// The pattern search: the first (or last) match, in either case for a pattern without capitals,
// checked against a plain search over random texts and at every piece boundary.
TEST(ZkdSearch, FindInBytesAgainstAPlainSearch) {
    struct FindCase {
        std::string text, pattern;
        bool fold;
        std::size_t at;
    };
    const FindCase cases[] = {
        {"hello world", "world", false, 6},
        {"hello WORLD", "world", true, 6},
        {"hello WORLD", "world", false, 11},
        {"hello WoRlD", "WoRlD", false, 6},
        {"a@b `b", "`b", true, 4},          // bit 0x20 folds letters only
        {"x[y {y", "{y", true, 4},
        {"\xc1\xe1 a", "a", true, 3},     // bytes above 127 never fold
        {"abc", "abcd", true, 3},
        {"", "a", true, 0},
        {std::string(40, 'a') + "b", "ab", false, 39},
        {std::string(33, 'z') + "Q", "q", true, 33},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(FindInBytes(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size(),
                              c.pattern, c.fold),
                  c.at)
            << c.text << " / " << c.pattern;
    }
    std::uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 2000; ++round) {
        std::string text(next() % 200, ' ');  // past the 32 places compared at once
        for (char& c : text) c = "abAB\t-"[next() % 6];
        std::string pattern(1 + next() % 4, ' ');
        for (char& c : pattern) c = "abAB-"[next() % 5];
        bool fold = next() % 2 == 0;
        if (fold) std::transform(pattern.begin(), pattern.end(), pattern.begin(), ::tolower);
        std::string folded = text;
        if (fold) std::transform(folded.begin(), folded.end(), folded.begin(), ::tolower);
        std::size_t plain = folded.find(pattern);
        EXPECT_EQ(FindInBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), pattern, fold),
                  plain == std::string::npos ? text.size() : plain)
            << text << " / " << pattern;
    }
}

TEST(ZkdSearch, SearchBytesAcrossPiecesBothWays) {
    // Matches astride the pieces read, at the ends and limited by from and to.
    const std::uint64_t piece = kSearchBlock;
    Memory memory{std::string(3 * piece, '.')};
    const std::uint64_t places[] = {0, piece - 3, 2 * piece - 8, 2 * piece + 2, 3 * piece - 6};
    for (std::uint64_t place : places) memory.bytes.replace(place, 6, "needle");
    const std::uint64_t size = memory.bytes.size();
    std::vector<std::uint64_t> forward;
    for (std::uint64_t at = 0; (at = SearchBytes(ReadMemory, &memory, at, size, "needle", true, false,
                                                 nullptr)) != kNoMatch;
         ++at) {
        forward.push_back(at);
    }
    EXPECT_EQ(forward, std::vector<std::uint64_t>(std::begin(places), std::end(places)));
    // Capitals are matched exactly.
    EXPECT_EQ(SearchBytes(ReadMemory, &memory, 0, size, "NEEDLE", false, true, nullptr), kNoMatch);
    std::vector<std::uint64_t> backward;
    for (std::uint64_t to = size;;) {
        std::uint64_t at = SearchBytes(ReadMemory, &memory, 0, to, "needle", true, true, nullptr);
        if (at == kNoMatch) break;
        backward.insert(backward.begin(), at);
        to = at + 5;  // a match must end before to
    }
    EXPECT_EQ(backward, forward);
    // A match cut by the limits is no match; a read error ends the search.
    EXPECT_EQ(SearchBytes(ReadMemory, &memory, 1, piece + 2, "needle", true, false, nullptr), kNoMatch);
    memory.fail = true;
    EXPECT_EQ(SearchBytes(ReadMemory, &memory, 0, size, "needle", true, false, nullptr), kNoMatch);
}

// Every comparison width the processor has gives what a plain search gives: texts long
// enough for the two-at-once loops, the single ones and the byte tail, with the candidates
// (the first and last bytes) frequent and the whole pattern placed around the 16, 32, 64 and
// 128 places that each width compares at once.
TEST(ZkdSearch, EveryWidthFindsWhatAPlainSearchFinds) {
    const FindWidth widths[] = {FindWidth::k1, FindWidth::k16, FindWidth::k32, FindWidth::k64};
    std::uint32_t seed = 11;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    auto plain = [](std::string text, const std::string& pattern, bool fold) {
        if (fold) std::transform(text.begin(), text.end(), text.begin(), ::tolower);
        std::size_t at = text.find(pattern);
        return at == std::string::npos ? text.size() : at;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string text(next() % 700, ' ');
        for (char& c : text) c = "xyXY1 \r\n"[next() % 8];
        std::string pattern(1 + next() % 9, ' ');
        for (char& c : pattern) c = "xyXY1 "[next() % 6];
        const bool fold = next() % 2 == 0;
        if (fold) std::transform(pattern.begin(), pattern.end(), pattern.begin(), ::tolower);
        // Half the texts hold the pattern just before, at or after a multiple of 16.
        if (round % 2 == 0 && text.size() >= pattern.size() + 130) {
            const std::size_t block = std::size_t{16} << (next() % 4);
            std::size_t at = block * (1 + next() % (text.size() / block)) + next() % 5 - 2;
            at = std::min(at, text.size() - pattern.size());
            text.replace(at, pattern.size(), pattern);
        }
        const std::size_t expected = plain(text, pattern, fold);
        for (FindWidth width : widths) {
            EXPECT_EQ(FindInBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), pattern,
                                  fold, width),
                      expected)
                << "width " << static_cast<int>(width) << ": " << text << " / " << pattern;
        }
    }
    // The widths a processor lacks fall back to narrower ones; one is always there.
    EXPECT_EQ(FindWidthAtMost(FindWidth::k1), FindWidth::k1);
    EXPECT_LE(FindWidthAtMost(FindWidth::k64), FindWidth::k64);
}

// A source that records its reads and can cut one read short, as a file cut under the search
// gives.
struct RecordedMemory {
    explicit RecordedMemory(std::string text) : bytes(std::move(text)) {}
    std::string bytes;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> reads;  // position, bytes given
    std::uint64_t shortAt = ~std::uint64_t{0};  // a read from here gives only shortBytes
    std::uint32_t shortBytes = 0;
};

Result ReadRecorded(void* context, std::uint64_t position, std::uint8_t* buffer, std::uint32_t count,
                    std::uint32_t* got) {
    auto* memory = static_cast<RecordedMemory*>(context);
    *got = 0;
    if (position < memory->bytes.size()) {
        std::size_t n = std::min<std::size_t>(count, memory->bytes.size() - position);
        if (position == memory->shortAt) n = std::min<std::size_t>(n, memory->shortBytes);
        std::memcpy(buffer, memory->bytes.data() + position, n);
        *got = static_cast<std::uint32_t>(n);
    }
    memory->reads.emplace_back(position, *got);
    return 0;
}

TEST(ZkdSearch, SearchBytesReadsEachByteOnce) {
    // Three pieces and a bit, a match astride every boundary in turn.
    const std::uint64_t piece = kSearchBlock;
    const std::uint64_t size = 3 * piece + 100;
    for (std::uint64_t boundary : {piece, 2 * piece, 3 * piece}) {
        for (bool backward : {false, true}) {
            RecordedMemory memory{std::string(size, '.')};
            memory.bytes.replace(boundary - 4, 9, "some Text");
            const std::uint64_t at = SearchBytes(ReadRecorded, &memory, 0, size, "some text", true, backward, nullptr);
            EXPECT_EQ(at, boundary - 4) << boundary << (backward ? " backward" : " forward");
            // Forward, each read starts where the one before ended; backward, it ends where the
            // one before started; no byte is read twice.
            std::uint64_t total = 0;
            for (std::size_t i = 1; i < memory.reads.size(); ++i) {
                const auto& [position, got] = memory.reads[i];
                const auto& [before, gotBefore] = memory.reads[i - 1];
                if (backward) {
                    EXPECT_EQ(position + got, before);
                } else {
                    EXPECT_EQ(position, before + gotBefore);
                }
            }
            for (const auto& read : memory.reads) total += read.second;
            EXPECT_LE(total, size);
        }
    }
    // From and to inside the file: the reads stay within them, the whole range is searched.
    RecordedMemory memory{std::string(size, '.')};
    memory.bytes.replace(piece + 10, 6, "needle");
    memory.bytes.replace(2 * piece + 3, 6, "needle");
    EXPECT_EQ(SearchBytes(ReadRecorded, &memory, 7, 2 * piece + 9, "needle", true, false, nullptr), piece + 10);
    EXPECT_EQ(SearchBytes(ReadRecorded, &memory, 7, 2 * piece + 9, "needle", true, true, nullptr), 2 * piece + 3);
    EXPECT_EQ(SearchBytes(ReadRecorded, &memory, piece + 11, 2 * piece + 8, "needle", true, true, nullptr),
              kNoMatch);
    for (const auto& [position, got] : memory.reads) {
        EXPECT_GE(position, 7u);
        EXPECT_LE(position + got, 2 * piece + 9);
    }
}

TEST(ZkdSearch, AReadCutShortJoinsNoBytesThatAreApart) {
    const std::uint64_t piece = kSearchBlock;
    const std::uint64_t size = 3 * piece;
    // Forward: a short read ends the search after the bytes it gave; a match in them is found,
    // one in the bytes after the cut is not.
    {
        RecordedMemory memory{std::string(size, '.')};
        memory.bytes.replace(piece + 50, 6, "needle");
        memory.shortAt = piece;
        memory.shortBytes = 100;
        EXPECT_EQ(SearchBytes(ReadRecorded, &memory, 0, size, "needle", true, false, nullptr), piece + 50);
        memory.bytes.replace(piece + 50, 6, "......");
        memory.bytes.replace(piece + 200, 6, "needle");
        memory.reads.clear();
        EXPECT_EQ(SearchBytes(ReadRecorded, &memory, 0, size, "needle", true, false, nullptr), kNoMatch);
        EXPECT_EQ(memory.reads.size(), 2u);
    }
    // Backward: the piece below the top one is cut short after "nee", the top one starts with
    // "dle": the two are not joined into a match, and the pieces below are still searched.
    {
        RecordedMemory memory{std::string(size, '.')};
        const std::uint64_t lower = size - 2 * piece;  // the second piece read
        memory.shortAt = lower;
        memory.shortBytes = 1000;
        memory.bytes.replace(lower + 1000 - 3, 3, "nee");
        memory.bytes.replace(size - piece, 3, "dle");
        EXPECT_EQ(SearchBytes(ReadRecorded, &memory, 0, size, "needle", true, true, nullptr), kNoMatch);
        memory.bytes.replace(lower + 10, 6, "needle");
        memory.bytes.replace(20, 6, "needle");
        EXPECT_EQ(SearchBytes(ReadRecorded, &memory, 0, size, "needle", true, true, nullptr), lower + 10);
        memory.bytes.replace(lower + 10, 6, "......");
        EXPECT_EQ(SearchBytes(ReadRecorded, &memory, 0, size, "needle", true, true, nullptr), 20u);
    }
}

// The line of a match as the search tells it from the bytes it read is the line the forward
// index gives: texts of every line end (CR LF, LF CR, lone CR and LF, zeros, runs of them),
// lines over 255 bytes and lines across the pieces read, searched both ways.
TEST(ZkdSearch, TheLineOfAMatchIsTheLineOfTheForwardIndex) {
    std::uint32_t seed = 5;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    const std::string ends[] = {"\r\n", "\n\r", "\r", "\n", std::string(1, '\0'), "\r\n\r\n", "\n\n\r",
                                std::string(4, '\0')};
    std::size_t told = 0;
    std::size_t matches = 0;
    for (int round = 0; round < 12; ++round) {
        Memory memory{""};
        // Lines of up to 600 bytes, some with the pattern, around two pieces of search.
        while (memory.bytes.size() < kSearchBlock + 3000 * static_cast<std::size_t>(round % 3)) {
            std::string line(next() % 600, 'a');
            for (char& c : line) c = "ab c"[next() % 4];
            if (next() % 3 == 0) line.replace(next() % (line.size() + 1), 0, "xyz");
            memory.bytes += line;
            memory.bytes += ends[next() % 8];
        }
        // A line end split over the pieces' boundary, a match right after it.
        memory.bytes.replace(kSearchBlock - 1, 5, "\r\nxyz");
        const std::vector<LineSpan> spans = Spans(memory);
        auto lineOf = [&spans](std::uint64_t at) {
            auto after = std::upper_bound(spans.begin(), spans.end(), at,
                                          [](std::uint64_t a, const LineSpan& l) { return a < l.start; });
            return after == spans.begin() ? ~std::uint64_t{0} : std::prev(after)->start;
        };
        const std::uint64_t size = memory.bytes.size();
        for (bool backward : {false, true}) {
            std::uint64_t from = 0;
            std::uint64_t to = size;
            for (;;) {
                std::uint64_t start = 0;
                const std::uint64_t at = SearchBytes(ReadMemory, &memory, from, to, "xyz", false, backward, nullptr, &start);
                if (at == kNoMatch) break;
                ++matches;
                if (start != kNoMatch) {
                    ++told;
                    EXPECT_EQ(start, lineOf(at)) << "match at " << at << (backward ? " backward" : " forward");
                }
                if (backward) to = at + 2;
                else from = at + 1;
            }
        }
    }
    EXPECT_GT(matches, 100u);
    EXPECT_GT(told, matches * 9 / 10);  // the bytes read almost always show the line
    // A pattern that holds a line end tells no line.
    Memory memory{"ab\ncd\nef"};
    std::uint64_t start = 0;
    EXPECT_EQ(SearchBytes(ReadMemory, &memory, 0, 8, "d\ne", false, false, nullptr, &start), 4u);
    EXPECT_EQ(start, kNoMatch);
    EXPECT_EQ(SearchBytes(ReadMemory, &memory, 0, 8, "cd", false, false, nullptr, &start), 3u);
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(SearchBytes(ReadMemory, &memory, 0, 8, "ab", false, false, nullptr, &start), 0u);
    EXPECT_EQ(start, kNoMatch);  // nothing before it: the finder tells
}

constexpr std::uint16_t kKeySlash = 0x352F, kKeyQuestion = 0x353F, kKeyN = 0x316E, kKeyShiftN = 0x314E;

// Types a text as keys.
void Type(ScriptConsole& console, const std::string& text) {
    for (char c : text) console.Key(static_cast<std::uint16_t>(0x1000 | static_cast<std::uint8_t>(c)));
}

class ZkdViewerSearch : public ZkdTest {};

TEST_F(ZkdViewerSearch, SlashQuestionNAndTheMark) {
    std::string text;
    for (int i = 0; i < 100; ++i) {
        text += (i % 10 == 3 ? "\tan Apple " : "line ") + std::to_string(i) + "\r\n";
    }
    File("s.txt", text);
    ScriptConsole& console = Console();
    console.Keys({kKeyA, kKeySlash});
    Type(console, "apple");
    console.Keys({kKeyEnter, kKeyN, kKeyN, kKeyN, kKeyShiftN, kKeyQuestion, kKeyEnter, kKeySlash});
    Type(console, "Apple");
    console.Keys({kKeyEnter, kKeySlash});
    Type(console, "APPLE");
    console.Keys({kKeyEnter, kKeyDown, kKeySlash});
    Type(console, "nothing");
    console.Keys({kKeyEsc, kKeyDown});
    ASSERT_EQ(Run(), 0);
    const auto& shots = console.Snapshots();
    // The snapshot before key i of the script (the list's A is key 0). The prompt on the
    // bottom row while the pattern is typed; the page above stays.
    const Snapshot& prompt = shots[7];
    EXPECT_EQ(prompt.Row(24).substr(0, 8), "/apple  ");
    EXPECT_EQ(prompt.Row(0).substr(0, 7), "line 0 ");
    // The match on line 3 is on the page: the cursor moves to it, the page stays.
    const Snapshot& first = shots[8];
    EXPECT_EQ(first.Row(0).substr(0, 7), "line 0 ");
    EXPECT_EQ(first.Row(24).substr(0, 8), "line 24 ");
    EXPECT_EQ(first.cursorRow, 3);
    EXPECT_EQ(first.cursorCol, 11);
    const std::uint8_t list = first.Attr(0, 0);
    const auto mark = static_cast<std::uint8_t>(list << 4 | list >> 4);
    for (int col = 10; col < 17; ++col) EXPECT_EQ(first.Attr(3, col), col >= 11 && col < 16 ? mark : list) << col;
    // n: the lines below the cursor's; a match off the page comes to the top.
    EXPECT_EQ(shots[9].cursorRow, 13);
    EXPECT_EQ(shots[10].Row(0), first.Row(0));
    EXPECT_EQ(shots[10].cursorRow, 23);
    EXPECT_EQ(shots[10].Attr(23, 11), mark);
    EXPECT_EQ(shots[10].Attr(13, 11), list);  // the mark before is gone
    EXPECT_EQ(shots[11].Row(0).substr(0, 20), "        an Apple 33 ");
    EXPECT_EQ(shots[11].cursorRow, 0);
    EXPECT_EQ(shots[12].Row(0).substr(0, 20), "        an Apple 23 ");  // N: back
    // ? with an empty pattern: the last one, backward.
    EXPECT_EQ(shots[14].Row(0).substr(0, 20), "        an Apple 13 ");
    EXPECT_EQ(shots[14].cursorRow, 0);
    // A capital makes the search exact: Apple matches, APPLE does not.
    EXPECT_EQ(shots[21].Row(0), shots[14].Row(0));
    EXPECT_EQ(shots[21].cursorRow, 10);
    const Snapshot& none = shots[28];
    EXPECT_EQ(none.Row(24), "Pattern not found" + std::string(63, ' '));
    EXPECT_EQ(none.Row(0), shots[21].Row(0));
    // The next key takes the message away; Esc in the prompt leaves the view as it was.
    const Snapshot& after = shots[29];
    EXPECT_EQ(after.Row(24).substr(0, 20), "line 37" + std::string(13, ' '));
    EXPECT_EQ(after.cursorRow, 11);
    EXPECT_EQ(shots[37].Row(24).substr(0, 9), "/nothing ");
    EXPECT_EQ(shots[38].text, after.text);
    EXPECT_EQ(console.Bells(), 0);
}

TEST_F(ZkdViewerSearch, AOneGigabyteFileIsSearchedWithoutIndexingIt) {
    const long long size = 1ll << 30;
    std::string head;
    for (int i = 0; i < 100; ++i) head += "line " + std::to_string(i) + "\n";
    const std::string tail = "\nbefore\nthe last line holds a Needle\n";
    WriteSparse(Host("big.txt"), head, tail, size);
    ScriptConsole& console = Console();
    console.Keys({kKeyA, kKeySlash});
    Type(console, "needle");
    console.Keys({kKeyEnter, kKeyQuestion});
    Type(console, "line 7");
    console.Keys({kKeyEnter, kKeyHome, kKeySlash});
    Type(console, "needle");
    console.Key(kKeyEnter);
    // The third search is stopped by an Esc typed while it runs: the view stays at the start.
    console.TypeAheadAt(25, kKeyEsc);
    std::size_t heapAtList = 0;
    std::size_t heapAtMatch = 0;
    console.OnRead(0, [&] { heapAtList = HeapInUse(); });
    console.OnRead(9, [&] { heapAtMatch = HeapInUse(); });
    ASSERT_EQ(Run(), 0);
    const auto& shots = console.Snapshots();
    // 104 lines: the hole of zeros and the line end after it end two empty lines.
    const Snapshot& found = shots[9];
    EXPECT_EQ(found.Row(24).substr(0, 29), "the last line holds a Needle ");
    EXPECT_EQ(found.Row(23).substr(0, 7), "before ");
    EXPECT_EQ(found.cursorRow, 24);
    EXPECT_EQ(found.cursorCol, 22);
    EXPECT_EQ(found.Row(0).substr(0, 8), "line 79 ");  // the last page, as End shows it
    // Backward from there: line 79 is the last line before that holds "line 7".
    const Snapshot& back = shots[17];
    EXPECT_EQ(back.text, found.text);
    EXPECT_EQ(back.cursorRow, 0);
    EXPECT_EQ(back.cursorCol, 0);
    const Snapshot& stopped = shots[26];
    EXPECT_EQ(stopped.Row(0).substr(0, 7), "line 0 ");
    EXPECT_EQ(stopped.Row(24).substr(0, 8), "line 24 ");
    EXPECT_EQ(stopped.cursorRow, 0);
    if (heapAtList != 0) {
        EXPECT_LT(heapAtMatch, heapAtList + (16u << 20));
    }
}

TEST(ZkdUtf8, WhatLooksLikeUtf8) {
    struct Case {
        std::string bytes;
        bool cut;
        bool utf8;
    };
    const Case cases[] = {
        {"plain ASCII only", false, false},      // nothing beyond ASCII: the byte view
        {"caf\xc3\xa9", false, true},
        {"\xe6\x97\xa5\xe6\x9c\xac", false, true},
        {"caf\xe9", false, false},               // Latin-1
        {"\xc0\x80", false, false},              // an overlong zero
        {"\xed\xa0\x80", false, false},          // a surrogate
        {"\xf4\x90\x80\x80", false, false},      // above U+10FFFF
        {"\xc3\xa9 and \xe6\x97", true, true},   // cut at the probe's edge
        {"\xc3\xa9 and \xe6\x97", false, false}, // cut at the file's end
        {"\xe6\x97", true, false},               // a cut character alone is not enough
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LooksUtf8(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(), c.cut),
                  c.utf8)
            << c.bytes;
    }
    EXPECT_EQ(CharCells(U'a'), 1);
    EXPECT_EQ(CharCells(0x0301), 0);  // combining acute
    EXPECT_EQ(CharCells(0x65E5), 2);
    EXPECT_EQ(CharCells(0xFF21), 2);  // fullwidth A
    EXPECT_EQ(CharCells(0x2014), 1);
    EXPECT_EQ(CharCells(0x1F600), 2);
}

TEST(ZkdUtf8, DecodedCells) {
    struct Case {
        std::string bytes;
        std::string chr;                // the cp437 bytes or stand-ins
        std::vector<char32_t> codes;    // the code points, 0 where chr shows the character
    };
    constexpr char32_t R = kCellWideRest;
    const Case cases[] = {
        {"caf\xc3\xa9", "caf\x82", {0, 0, 0, 0}},
        {"\xe6\x97\xa5\xe6\x9c\xac", "? ? ", {0x65E5, R, 0x672C, R}},
        {"\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90", "\xda\xc4\xbf", {0, 0, 0}},  // box drawing
        {"e\xcc\x81!", "e!", {0, 0}},                                           // combining mark
        {"\xe6\x97\xa5\tX", "?       X", {0x65E5, R, 0, 0, 0, 0, 0, 0, 0}},     // tab after wide
        {"\xe2\x80\x94-", "?-", {0x2014, 0}},                                   // beyond cp437
        {"a\xff\xe9z", "a\xff\xe9z", {0, 0, 0, 0}},                             // invalid bytes
        {"\xc2\x85", "?", {0xFFFD}},                                            // a C1 control
    };
    for (const Case& c : cases) {
        std::uint8_t chr[kMaxLineLength];
        char32_t code[kMaxLineLength];
        const std::uint16_t cells = DecodeLine(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                               static_cast<std::uint16_t>(c.bytes.size()), 8, chr, code);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(chr), cells), c.chr) << c.bytes;
        EXPECT_EQ(std::vector<char32_t>(code, code + cells), c.codes) << c.bytes;
    }
    // 255 cells at most, counted in cells: 200 wide characters give 127 and no half.
    std::string wide;
    for (int i = 0; i < 200; ++i) wide += "\xe6\x97\xa5";
    std::uint8_t chr[kMaxLineLength];
    char32_t code[kMaxLineLength];
    EXPECT_EQ(DecodeLine(reinterpret_cast<const std::uint8_t*>(wide.data()), static_cast<std::uint16_t>(wide.size()),
                         8, chr, code),
              254);
}

class ZkdUtf8View : public ZkdTest {};

constexpr std::uint16_t kKeyU = 0x1655, kKeyLowerU = 0x1675;

TEST_F(ZkdUtf8View, DecodedPageLabelSwitchAndSearch) {
    File("u.txt",
         "caf\xc3\xa9\r\n"
         "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\r\n"
         "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90\r\n"
         "e\xcc\x81!\r\n"
         "\xe6\x97\xa5\tX\r\n"
         "\xe2\x80\x94 dash\r\n");
    ScriptConsole& console = Console();
    console.Keys({kKeyA, kKeyDown, kKeyU, kKeyDown, kKeyLowerU, kKeySlash});
    Type(console, "dash");
    console.Keys({kKeyEnter, kKeyU, kKeyEsc, kKeyEsc});
    ASSERT_EQ(Run(), 0);
    const auto& shots = console.Snapshots();
    const Snapshot& page = shots[1];
    EXPECT_EQ(page.Row(0).substr(0, 5), "caf\x82 ");
    EXPECT_EQ(page.unicode[0].substr(0, 6), "caf\xc3\xa9 ");
    EXPECT_EQ(page.Row(1).substr(0, 7), "? ? ?  ");  // the stand-ins of a console without them
    EXPECT_EQ(page.unicode[1].substr(0, 10), "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e ");
    EXPECT_EQ(page.codes[1][0], 0x65E5u);
    EXPECT_EQ(page.codes[1][1], kCellWideRest);
    EXPECT_EQ(page.Row(2).substr(0, 4), "\xda\xc4\xbf ");
    EXPECT_EQ(page.codes[2][0], 0u);  // a box-drawing character is its cp437 cell
    EXPECT_EQ(page.Row(3).substr(0, 3), "e! ");
    EXPECT_EQ(page.Row(4).substr(0, 10), "?       X ");
    EXPECT_EQ(page.unicode[5].substr(0, 9), "\xe2\x80\x94 dash ");
    // The view's name at the bottom row's end, in reverse, until the next key.
    const std::uint8_t plain = page.Attr(0, 0);
    const auto reverse = static_cast<std::uint8_t>(plain << 4 | plain >> 4);
    EXPECT_EQ(page.Row(24).substr(73), " UTF-8 ");
    EXPECT_EQ(page.Attr(24, 75), reverse);
    EXPECT_EQ(shots[2].Row(24), std::string(80, ' '));
    EXPECT_EQ(shots[2].Attr(24, 75), plain);
    // U: the bytes as the design shows them, the name for one key.
    const Snapshot& bytes = shots[3];
    EXPECT_EQ(bytes.Row(0).substr(0, 6), "caf\xc3\xa9 ");
    EXPECT_EQ(bytes.Row(1).substr(0, 10), "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e ");
    EXPECT_EQ(bytes.codes[1][0], 0u);
    EXPECT_EQ(bytes.Row(24).substr(73), " cp437 ");
    EXPECT_EQ(shots[4].Row(24), std::string(80, ' '));
    EXPECT_EQ(shots[4].cursorRow, 2);
    EXPECT_EQ(shots[5].Row(0).substr(0, 5), "caf\x82 ");  // u switches back
    // The match is marked on its cells: the dash takes one cell, not its three bytes.
    const Snapshot& found = shots[11];
    EXPECT_EQ(found.cursorRow, 5);
    for (int col = 0; col < 8; ++col) EXPECT_EQ(found.Attr(5, col), col >= 2 && col < 6 ? reverse : plain) << col;
    // In the byte view the same match lies four bytes in.
    const Snapshot& byteMatch = shots[12];
    for (int col = 0; col < 9; ++col) EXPECT_EQ(byteMatch.Attr(5, col), col >= 4 && col < 8 ? reverse : plain) << col;
    EXPECT_EQ(console.Bells(), 0);
}

TEST_F(ZkdUtf8View, WideCharactersCutByTheScreensEdges) {
    std::string wide;
    for (int i = 0; i < 100; ++i) wide += "\xe6\x97\xa5";
    File("w.txt", wide + "\n");
    ScriptConsole& console = Console();
    console.Key(kKeyA);
    for (int i = 0; i < 80; ++i) console.Key(kKeyRight);
    ASSERT_EQ(Run(), 0);
    const auto& shots = console.Snapshots();
    EXPECT_EQ(shots[1].codes[0][78], 0x65E5u);
    EXPECT_EQ(shots[1].codes[0][79], kCellWideRest);
    // Offset 1: the first cell is half a character, and so would the last be: both blank.
    const Snapshot& moved = shots[1 + 80];
    EXPECT_EQ(moved.Row(0)[0], ' ');
    EXPECT_EQ(moved.codes[0][0], 0u);
    EXPECT_EQ(moved.codes[0][1], 0x65E5u);
    EXPECT_EQ(moved.codes[0][78], kCellWideRest);
    EXPECT_EQ(moved.codes[0][79], 0u);
    EXPECT_EQ(moved.Row(0)[79], ' ');
}

TEST_F(ZkdUtf8View, OnlyTheFirst64KBDecideAndLaterBytesShowAsBytes) {
    std::string text = "caf\xc3\xa9\r\n";
    while (text.size() < kUtf8Probe + 1000) text += "plain line\r\n";
    text += "bad \xff\xe9 end \xc3\xa9\r\n";
    File("late.txt", text);
    File("latin1.txt", "caf\xe9\r\n");
    ScriptConsole& console = Console();
    console.Keys({kKeyA, kKeyEnd, kKeyEsc, kKeyDown, kKeyA, kKeyEsc});
    ASSERT_EQ(Run(), 0);
    const auto& shots = console.Snapshots();
    EXPECT_EQ(shots[1].Row(24).substr(73), " UTF-8 ");
    const Snapshot& end = shots[2];
    EXPECT_EQ(end.Row(24).substr(0, 13), "bad \xff\xe9 end \x82 ");
    for (int col = 0; col < 13; ++col) EXPECT_EQ(end.codes[24][static_cast<std::size_t>(col)], 0u);
    // A file that is not UTF-8 opens as designed, with no name shown.
    const Snapshot& latin = shots[5];
    EXPECT_EQ(latin.Row(0).substr(0, 5), "caf\xe9 ");
    EXPECT_EQ(latin.Row(24), std::string(80, ' '));
}

class ZkdHexView : public ZkdTest {
protected:
    // The six digits in columns 3 to 8. Larger offsets spread over the neighbouring columns, so
    // the test with the 5 GB file compares the start of the row itself.
    static std::string Offset(const Snapshot& shot, int row) {
        return shot.Row(static_cast<std::size_t>(row)).substr(3, 6);
    }
    // The 49 columns of the sixteen bytes, with the extra blank in the middle and the blank after
    // the last byte.
    static std::string Bytes(const Snapshot& shot, int row) {
        return shot.Row(static_cast<std::size_t>(row)).substr(12, 49);
    }
};

TEST_F(ZkdHexView, LayoutAndColours) {
    // 19 bytes: one full row and three bytes of the second, so both data and fill are on the page.
    File("abc.bin", "0123456789ABCDEFxyz");
    ScriptConsole& console = Console();
    console.Key(kKeyH);
    ASSERT_EQ(Run(), 0);
    const Snapshot& shot = console.Snapshots()[1];
    std::string title = " File: C:\\WORK\\ABC.BIN";
    EXPECT_EQ(shot.Row(0), title + std::string(80 - title.size(), ' '));
    EXPECT_EQ(shot.Row(1), std::string(80, ' '));
    // Box drawing characters of the PC code page. The widths add up to the full row: 1 + 1 + 8 + 1
    // + 50 + 1 + 16 + 1 + 1 = 80.
    EXPECT_EQ(shot.Row(3), " \xDA" + std::string(8, '\xC4') + "\xC2" + std::string(50, '\xC4') +
                               "\xC2" + std::string(16, '\xC4') + "\xBF ");
    EXPECT_EQ(shot.Row(4), " \xB3 Offset \xB3  0  1  2  3  4  5  6  7   8  9  A  B  C  D  E  F "
                           "\xB3     Ascii      \xB3 ");
    EXPECT_EQ(shot.Row(5), " \xC3" + std::string(8, '\xC4') + "\xC5" + std::string(50, '\xC4') +
                               "\xC5" + std::string(16, '\xC4') + "\xB4 ");
    EXPECT_EQ(shot.Row(22), " \xC0" + std::string(8, '\xC4') + "\xC1" + std::string(50, '\xC4') +
                                "\xC1" + std::string(16, '\xC4') + "\xD9 ");
    EXPECT_EQ(Bytes(shot, 6), "30 31 32 33 34 35 36 37  38 39 41 42 43 44 45 46 ");
    EXPECT_EQ(shot.Row(6).substr(62, 16), "0123456789ABCDEF");
    EXPECT_EQ(Bytes(shot, 7), "78 79 7A 3F 3F 3F 3F 3F  3F 3F 3F 3F 3F 3F 3F 3F ");
    EXPECT_EQ(shot.Row(7).substr(62, 16), "xyz?????????????");
    EXPECT_EQ(Offset(shot, 21), "0000F0");
    EXPECT_EQ(shot.Attr(0, 0), 0x1E);
    EXPECT_EQ(shot.Attr(6, 11), 0x1E);
    // The bytes and the characters, columns 12 to 59 and 62 to 77, have an attribute of their own;
    // the frame, the title and the empty rows share the other. The pairs of columns checked here
    // lie on either side of the edges.
    EXPECT_EQ(shot.Attr(6, 12), 0x1F);
    EXPECT_EQ(shot.Attr(6, 59), 0x1F);
    EXPECT_EQ(shot.Attr(6, 60), 0x1E);
    EXPECT_EQ(shot.Attr(21, 77), 0x1F);
    EXPECT_EQ(shot.Attr(22, 20), 0x1E);
    EXPECT_EQ(shot.Attr(24, 0), 0x1E);
    EXPECT_EQ(shot.Attr(6, 62), 0x1F);
    EXPECT_EQ(console.Snapshots()[2].Row(0).substr(29, 22), " Zk directory display ");
    EXPECT_EQ(console.Cursor().attr, 0);
}

TEST_F(ZkdHexView, CursorHiddenWhileShown) {
    File("x", "x");
    ScriptConsole& console = Console();
    console.Key(kKeyH);
    std::uint16_t during = 0;
    // Runs while the viewer waits for its key, the one moment when the cursor of the open view can
    // be seen; after the run it must have its old attribute again.
    console.OnRead(1, [&] { during = console.Cursor().attr; });
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(during, 0xFFFF);
    EXPECT_EQ(console.Cursor().attr, 0);
}

TEST_F(ZkdHexView, MonochromeUsesThePlainAttribute) {
    File("x", "x");
    ScriptConsole& console = Console(25, false);
    console.Key(kKeyH);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(console.Snapshots()[1].Attr(0, 0), 0x07);
    EXPECT_EQ(console.Snapshots()[1].Attr(6, 12), 0x07);
}

TEST_F(ZkdHexView, PagingThrough3000Bytes) {
    std::string data(3000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
    File("big.bin", data);
    ScriptConsole& console = Console();
    console.Keys({kKeyH, kKeyEnd, kKeyPgDn, kKeyPgUp, kKeyHome, kKeyPgUp});
    for (int i = 0; i < 4; ++i) console.Key(kKeyPgDn);
    // With NumLock on, the keypad keys carry the digits '9' and '3' in the low byte but keep the
    // scan codes of PgUp and PgDn, and they must page all the same.
    console.Keys({0x4939, 0x5133, 0x5133, kKeyHome, kKeyHome});  // NumLock keypad 9 and 3
    console.Key(0x2E03);  // Ctrl+C leaves
    console.Key(kKeyDown);
    ASSERT_EQ(Run(), 0);
    const auto& shots = console.Snapshots();
    EXPECT_EQ(Offset(shots[1], 6), "000000");
    const Snapshot& end = shots[2];
    // The last block starts at 2048 and its last page at 768 within it: 2816, or 0xB00.
    EXPECT_EQ(Offset(end, 6), "000B00");
    // 184 real bytes: 11 rows and 8 bytes, then the fill.
    EXPECT_EQ(end.Row(16).substr(62, 16), data.substr(2816 + 160, 16));
    EXPECT_EQ(end.Row(17).substr(62, 16), data.substr(2992, 8) + "????????");
    // Row 17 is the twelfth row of the page and starts at 2816 + 11 * 16 = 2992. 2992 % 26 is 2,
    // hence 'c' or 0x63.
    EXPECT_EQ(Bytes(end, 17).substr(0, 3), "63 ");  // 'c', byte 2992
    EXPECT_EQ(Bytes(end, 17).substr(24), " 3F 3F 3F 3F 3F 3F 3F 3F ");
    EXPECT_EQ(Bytes(end, 21), "3F 3F 3F 3F 3F 3F 3F 3F  3F 3F 3F 3F 3F 3F 3F 3F ");
    EXPECT_EQ(Offset(end, 21), "000BF0");
    EXPECT_EQ(shots[3].text, end.text);                  // PgDn at the end: nothing
    EXPECT_EQ(Offset(shots[4], 6), "000A00");             // PgUp
    EXPECT_EQ(Offset(shots[5], 6), "000000");             // Home
    EXPECT_EQ(shots[6].text, shots[5].text);              // PgUp at the start: nothing
    EXPECT_EQ(Offset(shots[7], 6), "000100");
    EXPECT_EQ(Offset(shots[10], 6), "000400");            // into block 1
    EXPECT_EQ(Offset(shots[11], 6), "000300");            // keypad 9 back into block 0
    EXPECT_EQ(Offset(shots[12], 6), "000400");            // keypad 3
    EXPECT_EQ(Offset(shots[13], 6), "000500");
    EXPECT_EQ(Offset(shots[14], 6), "000000");            // Home from block 1
    EXPECT_EQ(shots[15].text, shots[14].text);            // Home again: nothing
    EXPECT_EQ(shots[16].Row(0).substr(29, 22), " Zk directory display ");
}

TEST_F(ZkdHexView, PagesThroughAFiveGigabyteSparseFile) {
    const long long size = 5ll << 30;
    {
        int fd = open(Host("huge.bin").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "start", 5, 0), 5);
        ASSERT_EQ(pwrite(fd, "past four", 9, (1ll << 32) + 0x100), 9);
        // The last four bytes of the file, so the mark stands at the end of the last row only if
        // the position is kept in more than 32 bits.
        ASSERT_EQ(pwrite(fd, "END!", 4, size - 4), 4);
        close(fd);
    }
    ScriptConsole& console = Console();
    console.Keys({kKeyH, kKeyEnd, kKeyPgUp, kKeyHome});
    ASSERT_EQ(Run(), 0);
    const auto& shots = console.Snapshots();
    EXPECT_EQ(shots[1].Row(6).substr(62, 5), "start");
    // End: the last page of the 5 GB, its offsets in nine digits over the frame line.
    const Snapshot& end = shots[2];
    // The size is 0x140000000, a multiple of 256, so the last page starts 0x100 before it.
    EXPECT_EQ(end.Row(6).substr(0, 11), " 13FFFFF00\xB3");
    EXPECT_EQ(end.Row(21).substr(0, 11), " 13FFFFFF0\xB3");
    EXPECT_EQ(end.Row(21).substr(74, 4), "END!");
    // Byte 12 of the row starts at 12 * 3 + 1 = 37, the 1 being the gap after the eighth byte.
    EXPECT_EQ(Bytes(end, 21).substr(37), "45 4E 44 21 ");
    EXPECT_EQ(end.Row(21).substr(78, 1), "\xB3");
    EXPECT_EQ(shots[3].Row(6).substr(0, 11), " 13FFFFE00\xB3");  // PgUp
    EXPECT_EQ(Offset(shots[4], 6), "000000");                     // Home
}

TEST_F(ZkdHexView, EmptyAndSmallFiles) {
    struct SmallCase {
        const char* name;
        std::size_t size;
    };
    for (const SmallCase& c : {SmallCase{"empty", 0}, SmallCase{"hundred", 100}}) {
        SCOPED_TRACE(c.name);
        // Gives each size a fresh fixture inside one test. The framework has already called SetUp
        // once and will call TearDown at the end, so the order here keeps the calls in pairs.
        TearDown();
        SetUp();
        File(c.name, std::string(c.size, 'k'));
        ScriptConsole& console = Console();
        console.Keys({kKeyH, kKeyPgDn, kKeyEnd, kKeyPgUp});
        ASSERT_EQ(Run(), 0);
        const auto& shots = console.Snapshots();
        const Snapshot& page = shots[1];
        EXPECT_EQ(Offset(page, 6), "000000");
        EXPECT_EQ(Offset(page, 21), "0000F0");
        std::size_t full = c.size / 16;
        for (std::size_t row = 0; row < 16; ++row) {
            std::string ascii = page.Row(6 + row).substr(62, 16);
            // For 100 bytes: six full rows, four bytes in row 6 and none after it. For size 0, row
            // 0 is the partial row with no bytes.
            std::size_t real = row < full ? 16 : row == full ? c.size % 16 : 0;
            EXPECT_EQ(ascii, std::string(real, 'k') + std::string(16 - real, '?')) << row;
        }
        // Both files fit on one page of 256 bytes, so PgDn, End and PgUp have nowhere to go.
        for (std::size_t i = 2; i <= 4; ++i) EXPECT_EQ(shots[i].text, page.text) << i;
    }
}

TEST_F(ZkdHexView, FileThatShrinksShowsTheFill) {
    File("s.bin", std::string(5000, 's'));
    ScriptConsole& console = Console();
    console.Keys({kKeyH, kKeyEnd, kKeyHome});
    console.OnRead(1, [this] { ASSERT_EQ(truncate(Host("s.bin").c_str(), 10), 0); });
    ASSERT_EQ(Run(), 0);
    const auto& shots = console.Snapshots();
    // The last block no longer holds data: one page of the fill.
    EXPECT_EQ(Offset(shots[2], 6), "001000");
    EXPECT_EQ(shots[2].Row(6).substr(62, 16), std::string(16, '?'));
    // Block 0 is still in the other buffer, as it was read.
    EXPECT_EQ(shots[3].Row(6).substr(62, 16), std::string(16, 's'));
}

TEST_F(ZkdHexView, FileThatCannotBeOpenedBeeps) {
    File("gone");
    ScriptConsole& console = Console();
    console.Key(kKeyH);
    // The file goes after the list has been read but before the key is handled, so the list still
    // offers it and the open fails.
    console.OnRead(0, [this] { std::remove(Host("gone").c_str()); });
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(console.Bells(), 1);
    EXPECT_EQ(console.Snapshots()[1].Row(0).substr(29, 22), " Zk directory display ");
}

}  // namespace
}  // namespace zk::test
