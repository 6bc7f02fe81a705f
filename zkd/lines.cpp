// The text viewer's line finder: the line rules as a push scanner over the bytes read, run
// forward from a line start, or from a place before a given line that fixes the scan's state.
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "zkd/viewers.h"

namespace zk {

namespace {

using Scan = LineFinder::Scan;
using Scanner = LineFinder::Scanner;

bool EndsLine(std::uint8_t byte) { return byte == '\r' || byte == '\n' || byte == 0; }

// The first carriage return, line feed or zero byte from i on, or end when there is none.
// Sixteen bytes at a time: a text's lines are long runs of ordinary bytes.
std::uint32_t NextLineEnd(const std::uint8_t* bytes, std::uint32_t i, std::uint32_t end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= end) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                    _mm_cmpeq_epi8(v, zero));
        if (int mask = _mm_movemask_epi8(hits); mask != 0) {
            return i + static_cast<std::uint32_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
        i += 16;
    }
#endif
    while (i < end && !EndsLine(bytes[i])) ++i;
    return i;
}

// The first byte that is not zero from i on, or end: runs of zeros (a sparse file's holes)
// are skipped eight bytes at a time.
std::uint32_t NextNonZero(const std::uint8_t* bytes, std::uint32_t i, std::uint32_t end) {
    while (i + 8 <= end) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if (word != 0) break;
        i += 8;
    }
    while (i < end && bytes[i] == 0) ++i;
    return i;
}

// Feeds count bytes read at position through the scanner: onEnd(start, length, known) for
// every line that a line end ends (known is false for a line that began before the scan),
// onStart(start) before every line that starts in them, which stops the feed by returning
// false. Returns the bytes taken: count, or the place of the line start that stopped it.
template <typename OnStart, typename OnEnd>
std::uint32_t Feed(Scanner& scanner, const std::uint8_t* bytes, std::uint32_t count,
                   std::uint64_t position, OnStart onStart, OnEnd onEnd) {
    std::uint32_t i = 0;
    while (i < count) {
        if (scanner.state == Scan::InLine) {
            std::uint32_t end = NextLineEnd(bytes, i, count);
            scanner.lineLength += end - i;
            if (end == count) return count;
            const std::uint8_t byte = bytes[end];
            onEnd(scanner.lineStart, scanner.lineLength, scanner.startKnown);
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
            if (i == count) return count;
            scanner.state = Scan::LineStart;
        }
        // A line starts here; an empty one when its first byte already ends it.
        if (!onStart(position + i)) return i;
        scanner.lineStart = position + i;
        scanner.lineLength = 0;
        scanner.startKnown = true;
        scanner.state = Scan::InLine;
    }
    return count;
}

// At the end of the file the line being read ends too.
template <typename OnEnd>
void Finish(Scanner& scanner, OnEnd onEnd) {
    if (scanner.state == Scan::InLine) onEnd(scanner.lineStart, scanner.lineLength, scanner.startKnown);
    scanner.state = Scan::LineStart;
}

}  // namespace

LineFinder::LineFinder(ByteReader read, ByteSizer size, void* context)
    : read_(read), size_(size), context_(context), buffer_(kScanBytes) {}

bool LineFinder::ReadAt(std::uint64_t position, std::uint32_t count, std::uint32_t* got) {
    *got = 0;
    if (watch_ != nullptr && !watch_(watchContext_, bytesRead_ - callStart_)) {
        stopped_ = true;
        return false;
    }
    if (read_(context_, position, buffer_.data(), count, got) != 0) {
        failed_ = true;
        *got = 0;
        return false;
    }
    *got = std::min(*got, count);
    bytesRead_ += *got;
    return true;
}

void LineFinder::Forward(std::uint64_t start, std::size_t count, std::vector<LineSpan>& lines,
                         std::uint64_t* next) {
    *next = kNone;
    if (count == 0) return;
    callStart_ = bytesRead_;
    stopped_ = false;
    const std::size_t had = lines.size();
    std::size_t found = 0;
    bool stopped = false;
    Scanner scanner;
    auto onStart = [&](std::uint64_t at) {
        if (found < count) return true;
        *next = at;
        stopped = true;
        return false;
    };
    auto onEnd = [&](std::uint64_t at, std::uint64_t length, bool known) {
        if (known && found < count) {
            lines.push_back(LineSpan{at, length});
            ++found;
        }
    };
    std::uint64_t position = start;
    for (std::uint32_t size = kFirstReadBytes; !stopped; size = std::min(kScanBytes, size * 2)) {
        std::uint32_t got = 0;
        if (!ReadAt(position, size, &got) || got == 0) {
            if (stopped_) {
                lines.resize(had);
                *next = start;
                return;
            }
            Finish(scanner, onEnd);
            return;
        }
        Feed(scanner, buffer_.data(), got, position, onStart, onEnd);
        position += got;
    }
}

void LineFinder::Backward(std::uint64_t limit, std::size_t count, std::vector<LineSpan>& lines) {
    callStart_ = bytesRead_;
    stopped_ = false;
    const bool toEnd = limit == kEnd;
    if (toEnd) {
        if (size_(context_, &limit) != 0) {
            failed_ = true;
            return;
        }
    }
    // The lines found, latest region first; each region's lines in file order.
    std::vector<LineSpan> found;
    std::vector<LineSpan> region;
    std::size_t total = 0;
    // Bytes from the start of the last region to the end of the line that was under way
    // there (a line that began before that region's scan).
    std::uint64_t carry = 0;
    std::uint64_t regionEnd = limit;
    bool lastRegion = true;  // the region that ends at limit
    std::uint64_t reach = kFirstReadBytes;
    while (total < count && regionEnd > 0) {
        // Where to start: just after a byte that is not CR or LF, from where the scan's
        // state is known (a line under way after an ordinary byte, zeros being skipped after
        // a zero); at the file's start when the bytes back to it are all CR and LF.
        std::uint64_t from = 0;
        Scan state = Scan::LineStart;
        std::uint64_t back = regionEnd > reach ? regionEnd - reach : 0;
        while (back > 0) {
            std::uint32_t got = 0;
            std::uint32_t ask = static_cast<std::uint32_t>(std::min<std::uint64_t>(64, regionEnd - back));
            if (!ReadAt(back, ask, &got)) return;
            std::uint32_t i = 0;
            while (i < got && (buffer_[i] == '\r' || buffer_[i] == '\n')) ++i;
            if (i < got && back + i + 1 < regionEnd) {
                from = back + i + 1;
                state = buffer_[i] == 0 ? Scan::InZeros : Scan::InLine;
                break;
            }
            // Only CR and LF up to the region's end: look further back.
            reach *= 2;
            back = regionEnd > reach ? regionEnd - reach : 0;
        }
        Scanner scanner;
        scanner.state = state;
        scanner.startKnown = state != Scan::InLine;
        region.clear();
        bool underWayEnded = false;
        std::uint64_t underWayLength = 0;
        auto onEnd = [&](std::uint64_t at, std::uint64_t length, bool known) {
            if (known) {
                region.push_back(LineSpan{at, length});
            } else if (!underWayEnded) {
                underWayEnded = true;
                underWayLength = length;
            }
        };
        auto onStart = [](std::uint64_t) { return true; };
        std::uint64_t position = from;
        bool endOfFile = false;
        // The region is read up to its end; the one that ends at the end of the file ends
        // its last line there.
        const bool toFileEnd = toEnd && lastRegion;
        for (std::uint32_t size = kFirstReadBytes; position < regionEnd;
             size = std::min(kScanBytes, size * 2)) {
            std::uint32_t ask = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, regionEnd - position));
            std::uint32_t got = 0;
            if (!ReadAt(position, ask, &got)) return;
            if (got > 0) Feed(scanner, buffer_.data(), got, position, onStart, onEnd);
            position += got;
            if (got < ask) {
                endOfFile = true;  // the file has shrunk under the region
                break;
            }
        }
        if (endOfFile || toFileEnd) {
            Finish(scanner, onEnd);
        } else if (scanner.state == Scan::InLine) {
            // The line under way at the region's end goes on into the region after it.
            if (scanner.startKnown) {
                region.push_back(LineSpan{scanner.lineStart, scanner.lineLength + carry});
            } else if (!underWayEnded) {
                underWayEnded = true;
                underWayLength = scanner.lineLength + carry;
            }
        }
        carry = underWayEnded ? underWayLength : 0;
        found.insert(found.begin(), region.begin(), region.end());
        total = found.size();
        regionEnd = from;
        lastRegion = false;
        reach *= 2;
    }
    std::size_t skip = found.size() > count ? found.size() - count : 0;
    lines.insert(lines.begin(), found.begin() + static_cast<std::ptrdiff_t>(skip), found.end());
}

}  // namespace zk
