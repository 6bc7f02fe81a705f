// The text viewer's search: / and ? ask for a pattern on the bottom row, n and N repeat it,
// the file's bytes are read in large pieces from the cursor's line on, and the line of a match
// is found with the line finder's backward scan, so that a search through any size of file
// indexes no line it passes. Work that reads much of the file shows its progress and stops on
// Esc, the view left as it was.
#include "zkd/search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "platform/console.h"
#include "platform/cpu.h"
#include "toolkit/lineedit.h"
#include "toolkit/screen.h"
#include "zkd/textview.h"
#include "zkd/utf8text.h"
#include "zkd/zkd.h"

namespace zk {

namespace {

// Work shows its progress once it has taken this long.
constexpr auto kProgressDelay = std::chrono::milliseconds(250);
// Work that shows its progress looks at the keyboard this often.
constexpr auto kKeyLookInterval = std::chrono::milliseconds(1);

bool IsUpper(std::uint8_t byte) { return byte >= 'A' && byte <= 'Z'; }
bool IsLower(std::uint8_t byte) { return byte >= 'a' && byte <= 'z'; }

bool Same(const std::uint8_t* bytes, const std::string& pattern, bool fold) {
    for (std::size_t j = 0; j < pattern.size(); ++j) {
        std::uint8_t byte = bytes[j];
        if (fold && IsUpper(byte)) byte = static_cast<std::uint8_t>(byte | 0x20);
        if (byte != static_cast<std::uint8_t>(pattern[j])) return false;
    }
    return true;
}

// The bytes a pattern has in the file: in the decoded view the UTF-8 of its characters.
std::string SearchedBytes(const TextView& view) {
    return view.decoded ? Cp437ToUtf8(view.extras.pattern) : view.extras.pattern;
}

// Writes a text over the whole bottom row and shows it.
void BottomRow(TextView& view, const char* text) {
    const auto row = U16(view.rows - 1);
    ScrFillChar(" ", 80, row, 0, 0);
    ScrWriteChars(text, U16(std::min<std::size_t>(80, std::strlen(text))), row, 0, 0);
    ScrShow();
}

// The column at which byte k of a line starts once its tabs are expanded.
std::int64_t ColumnOf(const std::uint8_t* line, std::uint16_t k, std::uint8_t tabWidth) {
    if (tabWidth == 0) tabWidth = 1;
    std::int64_t column = 0;
    for (std::uint16_t i = 0; i < k && column < kMaxLineLength; ++i) {
        column = line[i] == '\t' ? column + tabWidth - column % tabWidth : column + 1;
    }
    return std::min<std::int64_t>(column, kMaxLineLength);
}

// The columns [first, end) of the match in a line, or false when it lies past what is shown.
bool MatchColumns(TextView& view, const LineSpan& span, std::uint64_t at, std::size_t length,
                  std::int64_t* first, std::int64_t* end) {
    std::uint8_t line[kMaxLineBytes + 1];
    std::uint16_t have = ChunkCacheLine(view.cache, ViewerReadFile, &view.file, span, line,
                                        view.decoded ? kMaxLineBytes : kMaxLineLength);
    if (at < span.start || at - span.start >= have) return false;
    const auto k = static_cast<std::uint16_t>(at - span.start);
    const auto e = static_cast<std::uint16_t>(std::min<std::uint64_t>(have, k + length));
    if (view.decoded) {
        // The cells of the characters before the match's first and after its last byte.
        std::uint8_t chr[kMaxLineLength];
        char32_t code[kMaxLineLength];
        *first = DecodeLine(line, have, view.tabWidth, chr, code, k);
        *end = DecodeLine(line, have, view.tabWidth, chr, code, e);
        return *end > *first;
    }
    *first = ColumnOf(line, k, view.tabWidth);
    *end = ColumnOf(line, e, view.tabWidth);
    return *end > *first;
}

// The line that holds the cursor, or the last line above it when it stands below the file's
// last line; nullptr for no line at all.
const LineSpan* CursorLine(TextView& view) {
    for (std::int64_t row = view.cursorRow; row >= 0; --row) {
        if (const LineSpan* span = view.window->Row(row)) return span;
    }
    return nullptr;
}

// Moves the view to the match at `at`, in the line that starts at start (kNoMatch when the
// search could not tell: the line finder's backward scan finds it): its line becomes the
// cursor row, on the page shown when it is there, and the horizontal offset is changed only
// when the match would be off screen.
bool GoTo(TextView& view, std::uint64_t at, std::uint64_t start) {
    if (start == kNoMatch) {
        std::vector<LineSpan> holder;
        view.window->Finder().Backward(at + 1, 1, holder);
        if (holder.empty()) return false;
        start = holder.back().start;
    }
    std::int64_t row = -1;
    for (std::int64_t r = 0; r < view.rows; ++r) {
        const LineSpan* span = view.window->Row(r);
        if (span == nullptr) break;
        if (span->start == start) {
            row = r;
            break;
        }
    }
    if (row < 0) row = view.window->JumpTo(start, view.rows);
    if (row < 0) return false;
    ViewerExtras& extras = view.extras;
    extras.found = true;
    extras.line = start;
    extras.at = at;
    view.cursorRow = row;
    std::int64_t first = 0;
    std::int64_t end = 0;
    if (const LineSpan* span = view.window->Row(row);
        span != nullptr && MatchColumns(view, *span, at, extras.pattern.size(), &first, &end)) {
        if (first < view.offset || end > view.offset + 80) {
            view.offset = std::clamp<std::int64_t>(end - 80, 0, kMaxHorizontalOffset);
            if (first < view.offset) view.offset = std::min<std::int64_t>(first, kMaxHorizontalOffset);
        }
        view.cursorColumn = std::clamp<std::int64_t>(first - view.offset, 0, 79);
    } else {
        view.cursorColumn = 0;
    }
    return true;
}

// Searches for the pattern in the given direction from the cursor's line.
bool Search(TextView& view, bool backward) {
    ViewerExtras& extras = view.extras;
    const LineSpan* line = CursorLine(view);
    if (line == nullptr || extras.pattern.empty()) return false;
    std::uint64_t size = 0;
    if (ViewerFileSize(&view.file, &size) != 0) size = 0;
    bool fold = std::none_of(extras.pattern.begin(), extras.pattern.end(),
                             [](char c) { return IsUpper(static_cast<std::uint8_t>(c)); });
    // A match never holds a line end, so the lines after the cursor's start at its line end.
    const std::uint64_t from = backward ? 0 : std::min(size, line->start + line->length);
    const std::uint64_t to = backward ? line->start : size;
    std::uint64_t at = kNoMatch;
    std::uint64_t start = kNoMatch;
    {
        ViewerProgress progress(view, "Searching");
        at = SearchBytes(ViewerReadFile, &view.file, from, to, SearchedBytes(view), fold, backward,
                         &progress, &start);
    }
    if (at == kStopped) return true;  // the page is drawn again over the progress
    if (at == kNoMatch || !GoTo(view, at, start)) {
        view.Draw();
        BottomRow(view, "Pattern not found");
        extras.stale = true;
        return false;
    }
    return true;
}

// The prompt: the key's character, then the pattern edited with the line editor. Returns
// false for Esc; an empty pattern repeats the last one.
bool Prompt(TextView& view, char key) {
    const auto row = U16(view.rows - 1);
    ScrFillChar(" ", 80, row, 0, 0);
    ScrWriteChars(&key, 1, row, 0, 0);
    EditBuffer[0] = '\0';
    const KeyCode exits[] = {kKeyEnter, kKeyEsc};
    EditLine(row, 1, 79, exits, 2, nullptr);
    if (LastKey == kKeyEsc) return false;
    if (EditBuffer[0] != '\0') {
        view.extras.pattern = EditBuffer;
        view.extras.found = false;  // the mark of the pattern before goes
    }
    return true;
}

// The places that the pattern's first and last bytes match, at 16, 32 or 64 places at a time:
// a letter of a folded pattern matches either case (the byte's bit 0x20 set before the
// comparison). Each routine returns the first match before the place where fewer places are
// left than it compares at once, or that place (at or below limit + 1) to go on from.

// The candidates of a mask (bit k: place at + k) that hold the whole pattern: the first one,
// or false.
template <typename Mask>
bool FirstSame(Mask mask, const std::uint8_t* bytes, std::size_t at, const std::string& pattern,
               bool fold, std::size_t* found) {
    while (mask != 0) {
        const std::size_t place = at + static_cast<std::size_t>(__builtin_ctzll(mask));
        if (Same(bytes + place, pattern, fold)) {
            *found = place;
            return true;
        }
        mask &= mask - 1;
    }
    return false;
}

#if defined(__SSE2__)
std::size_t Find16(const std::uint8_t* bytes, std::size_t i, std::size_t limit,
                   const std::string& pattern, bool fold, bool* found) {
    const std::size_t m = pattern.size();
    const auto first = static_cast<std::uint8_t>(pattern.front());
    const auto last = static_cast<std::uint8_t>(pattern.back());
    const __m128i firstBytes = _mm_set1_epi8(static_cast<char>(first));
    const __m128i lastBytes = _mm_set1_epi8(static_cast<char>(last));
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i firstFold = fold && IsLower(first) ? caseBit : _mm_setzero_si128();
    const __m128i lastFold = fold && IsLower(last) ? caseBit : _mm_setzero_si128();
    for (; i + 16 <= limit + 1; i += 16) {
        __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)), firstFold);
        __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + m - 1)), lastFold);
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, firstBytes), _mm_cmpeq_epi8(b, lastBytes))));
        std::size_t at = 0;
        if (FirstSame(mask, bytes, i, pattern, fold, &at)) {
            *found = true;
            return at;
        }
    }
    return i;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The pattern's first and last bytes, and the case bits that fold them, 32 and 64 times over.
struct Wide32 {
    __m256i first, last, firstFold, lastFold;
};
struct Wide64 {
    __m512i first, last, firstFold, lastFold;
};

// The candidates among the 32 places from at: bit k for place at + k.
__attribute__((target("avx2"), always_inline)) inline std::uint32_t Candidates32(
    const std::uint8_t* at, std::size_t m, const Wide32& wide) {
    __m256i a = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), wide.firstFold);
    __m256i b = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + m - 1)), wide.lastFold);
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, wide.first), _mm256_cmpeq_epi8(b, wide.last))));
}

// The same for 64 places, on processors that have AVX-512 for bytes: the comparisons give
// bit masks directly.
__attribute__((target("avx512bw"), always_inline)) inline std::uint64_t Candidates64(
    const std::uint8_t* at, std::size_t m, const Wide64& wide) {
    __m512i a = _mm512_or_si512(_mm512_loadu_si512(at), wide.firstFold);
    __m512i b = _mm512_or_si512(_mm512_loadu_si512(at + m - 1), wide.lastFold);
    return _mm512_cmpeq_epi8_mask(a, wide.first) & _mm512_cmpeq_epi8_mask(b, wide.last);
}

// 32 places at a time with AVX2, two such at once while there is room (a text has few
// candidates, and one test per 64 places keeps the loop short).
__attribute__((target("avx2"))) std::size_t Find32(const std::uint8_t* bytes, std::size_t i,
                                                   std::size_t limit, const std::string& pattern,
                                                   bool fold, bool* found) {
    const std::size_t m = pattern.size();
    const auto first = static_cast<std::uint8_t>(pattern.front());
    const auto last = static_cast<std::uint8_t>(pattern.back());
    const __m256i caseBit = _mm256_set1_epi8(0x20);
    const Wide32 wide{_mm256_set1_epi8(static_cast<char>(first)), _mm256_set1_epi8(static_cast<char>(last)),
                      fold && IsLower(first) ? caseBit : _mm256_setzero_si256(),
                      fold && IsLower(last) ? caseBit : _mm256_setzero_si256()};
    std::size_t at = 0;
    for (; i + 64 <= limit + 1; i += 64) {
        std::uint64_t mask = Candidates32(bytes + i, m, wide) |
                             std::uint64_t{Candidates32(bytes + i + 32, m, wide)} << 32;
        if (mask != 0 && FirstSame(mask, bytes, i, pattern, fold, &at)) {
            *found = true;
            return at;
        }
    }
    for (; i + 32 <= limit + 1; i += 32) {
        if (FirstSame(Candidates32(bytes + i, m, wide), bytes, i, pattern, fold, &at)) {
            *found = true;
            return at;
        }
    }
    return i;
}

// 64 places at a time with AVX-512 for bytes, two such at once while there is room.
__attribute__((target("avx512bw"))) std::size_t Find64(const std::uint8_t* bytes, std::size_t i,
                                                       std::size_t limit, const std::string& pattern,
                                                       bool fold, bool* found) {
    const std::size_t m = pattern.size();
    const auto first = static_cast<std::uint8_t>(pattern.front());
    const auto last = static_cast<std::uint8_t>(pattern.back());
    const __m512i caseBit = _mm512_set1_epi8(0x20);
    const Wide64 wide{_mm512_set1_epi8(static_cast<char>(first)), _mm512_set1_epi8(static_cast<char>(last)),
                      fold && IsLower(first) ? caseBit : _mm512_setzero_si512(),
                      fold && IsLower(last) ? caseBit : _mm512_setzero_si512()};
    std::size_t at = 0;
    for (; i + 128 <= limit + 1; i += 128) {
        std::uint64_t low = Candidates64(bytes + i, m, wide);
        std::uint64_t high = Candidates64(bytes + i + 64, m, wide);
        if ((low | high) == 0) continue;
        if (FirstSame(low, bytes, i, pattern, fold, &at) || FirstSame(high, bytes, i + 64, pattern, fold, &at)) {
            {
            *found = true;
            return at;
        }
        }
    }
    for (; i + 64 <= limit + 1; i += 64) {
        if (FirstSame(Candidates64(bytes + i, m, wide), bytes, i, pattern, fold, &at)) {
            *found = true;
            return at;
        }
    }
    return i;
}
#endif

// The widest comparison this processor has.
FindWidth BestWidth() {
#if defined(__x86_64__) && defined(__GNUC__)
    if (PlatHasAvx512Bw()) return FindWidth::k64;
    if (PlatHasAvx2()) return FindWidth::k32;
#endif
#if defined(__SSE2__)
    return FindWidth::k16;
#else
    return FindWidth::k1;
#endif
}

}  // namespace

FindWidth FindWidthAtMost(FindWidth width) {
    static const FindWidth best = BestWidth();
    return std::min(width, best);
}

std::size_t FindInBytes(const std::uint8_t* bytes, std::size_t count, const std::string& pattern,
                        bool fold, FindWidth width) {
    const std::size_t m = pattern.size();
    if (m == 0 || count < m) return count;
    width = FindWidthAtMost(width);
    const std::size_t limit = count - m;  // the last place a match can start
    std::size_t i = 0;
    bool found = false;
#if defined(__x86_64__) && defined(__GNUC__)
    if (width == FindWidth::k64) i = Find64(bytes, i, limit, pattern, fold, &found);
    if (!found && width >= FindWidth::k32) i = Find32(bytes, i, limit, pattern, fold, &found);
#endif
#if defined(__SSE2__)
    if (!found && width >= FindWidth::k16) i = Find16(bytes, i, limit, pattern, fold, &found);
#endif
    if (found) return i;
    for (; i <= limit; ++i) {
        if (Same(bytes + i, pattern, fold)) return i;
    }
    return count;
}

namespace {

// The start of the line that holds a match at bytes[at], for a pattern without a line end:
// the place after the last CR, LF or zero byte before it (the second byte of a CR LF or LF CR
// pair, and the zeros after a zero, belong to the line end before them, so the line starts
// after the last of them). False when there is none in the bytes.
bool LineStartBefore(const std::uint8_t* bytes, std::size_t at, std::size_t* start) {
    for (std::size_t i = at; i > 0; --i) {
        const std::uint8_t byte = bytes[i - 1];
        if (byte == '\r' || byte == '\n' || byte == 0) {
            *start = i;
            return true;
        }
    }
    return false;
}

}  // namespace

std::uint64_t SearchBytes(ByteReader read, void* context, std::uint64_t from, std::uint64_t to,
                          const std::string& pattern, bool fold, bool backward,
                          ViewerProgress* progress, std::uint64_t* lineStart) {
    const std::size_t m = pattern.size();
    std::uint64_t unused = 0;
    if (lineStart == nullptr) lineStart = &unused;
    *lineStart = kNoMatch;
    if (m == 0 || to <= from || to - from < m) return kNoMatch;
    // The line of a match is told from the bytes read only when the pattern holds no line end.
    const bool lines = pattern.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
    // The line start of a match at bytes[i] of a buffer whose first byte is at base.
    auto matchLine = [&](const std::uint8_t* bytes, std::size_t i, std::uint64_t base) {
        std::size_t start = 0;
        if (lines && LineStartBefore(bytes, i, &start)) *lineStart = base + start;
    };
    // The pattern's length less one bytes of the piece read before are kept beside the next
    // one, so that a match across two pieces is found and no byte is read twice: forward, the
    // reads follow one another (no seek between them).
    const std::size_t keep = m - 1;
    std::vector<std::uint8_t> buffer(kSearchBlock + keep);
    std::size_t held = 0;  // bytes kept from the piece before
    if (!backward) {
        for (std::uint64_t position = from;;) {
            const auto ask = static_cast<std::uint32_t>(std::min<std::uint64_t>(kSearchBlock, to - position));
            std::uint32_t got = 0;
            if (read(context, position, buffer.data() + held, ask, &got) != 0) return kNoMatch;
            got = std::min(got, ask);
            const std::size_t bytes = held + got;
            const std::size_t i = FindInBytes(buffer.data(), bytes, pattern, fold);
            if (i < bytes) {
                matchLine(buffer.data(), i, position - held);
                return position - held + i;
            }
            position += got;
            if (position == to || got < ask) return kNoMatch;
            if (progress != nullptr && !progress->Step(position - from, to - from)) return kStopped;
            const std::size_t next = std::min(keep, bytes);
            std::memmove(buffer.data(), buffer.data() + bytes - next, next);
            held = next;
        }
    }
    // Backward, each piece ends where the one before began; the first bytes of that one go
    // after it.
    std::vector<std::uint8_t> kept(keep);
    for (std::uint64_t end = to;;) {
        const std::uint64_t start = end - from > kSearchBlock ? end - kSearchBlock : from;
        const auto ask = static_cast<std::uint32_t>(end - start);
        std::uint32_t got = 0;
        if (read(context, start, buffer.data(), ask, &got) != 0) return kNoMatch;
        got = std::min(got, ask);
        // A piece cut short (the file shrank under it) is searched alone.
        std::size_t bytes = got;
        if (got == ask && held > 0) {
            std::memcpy(buffer.data() + got, kept.data(), held);
            bytes += held;
        }
        // The last match in the piece.
        std::size_t best = bytes;
        for (std::size_t i = FindInBytes(buffer.data(), bytes, pattern, fold); i < bytes;
             i = i + 1 + FindInBytes(buffer.data() + i + 1, bytes - i - 1, pattern, fold)) {
            best = i;
        }
        if (best < bytes) {
            matchLine(buffer.data(), best, start);
            return start + best;
        }
        if (start == from) return kNoMatch;
        held = std::min<std::size_t>(keep, got);
        std::memcpy(kept.data(), buffer.data(), held);
        end = start;
        if (progress != nullptr && !progress->Step(to - end, to - from)) return kStopped;
    }
}

ViewerProgress::ViewerProgress(TextView& view, const char* what)
    : view_(view), what_(what), start_(std::chrono::steady_clock::now()) {}

bool ViewerProgress::Step(std::uint64_t done, std::uint64_t total) {
    // A look at the keyboard is a call to the system, which costs as much as scanning a few
    // kilobytes: once a millisecond is as quick as a user can tell. Keys other than Esc typed
    // during the work are dropped, as keys typed ahead of a page are.
    const auto now = std::chrono::steady_clock::now();
    if (!lookedOnce_ || now - looked_ >= kKeyLookInterval) {
        lookedOnce_ = true;
        looked_ = now;
        for (KeyCode key = KeyRead(1); key != 0; key = KeyRead(1)) {
            if (key == kKeyEsc) return false;
        }
    }
    if (now - start_ < kProgressDelay) return true;
    const int percent = total == 0 ? 100 : static_cast<int>(std::min<std::uint64_t>(done, total) * 100 / total);
    if (percent != percent_) {
        percent_ = percent;
        char text[81];
        std::snprintf(text, sizeof text, "%s %3d%%   Esc stops", what_, percent);
        BottomRow(view_, text);
    }
    return true;
}

bool ViewerFinderWatch(void* context, std::uint64_t bytesRead) {
    auto& view = *static_cast<TextView*>(context);
    ViewerExtras& extras = view.extras;
    if (extras.stopped) return false;
    // Short work reads no key and shows nothing, as the viewer's keys always did.
    if (std::chrono::steady_clock::now() - extras.keyStart < kProgressDelay) return true;
    for (KeyCode key = KeyRead(1); key != 0; key = KeyRead(1)) {
        if (key == kKeyEsc) {
            extras.stopped = true;
            extras.progressShown = true;
            return false;
        }
    }
    std::uint64_t size = 0;
    if (ViewerFileSize(&view.file, &size) != 0 || size == 0) size = 1;
    const int percent = static_cast<int>(std::min<std::uint64_t>(bytesRead, size) * 100 / size);
    if (percent != extras.percent) {
        extras.percent = percent;
        extras.progressShown = true;
        char text[81];
        std::snprintf(text, sizeof text, "Reading %3d%%   Esc stops", percent);
        BottomRow(view, text);
    }
    return true;
}

bool ViewerExtraKey(TextView& view, KeyCode key) {
    const char chr = static_cast<char>(key & 0xFF);
    ViewerExtras& extras = view.extras;
    switch (chr) {
        case '/':
        case '?':
            if (!Prompt(view, chr)) return true;  // Esc: the page again, as it was
            extras.backward = chr == '?';
            return Search(view, extras.backward);
        case 'n': return Search(view, extras.backward);
        case 'N': return Search(view, !extras.backward);
        default: return false;
    }
}

void ViewerExtraMarks(TextView& view) {
    ViewerExtras& extras = view.extras;
    if (!extras.found && !extras.marked) return;
    std::uint8_t* copy = Screen().copy;
    if (copy == nullptr) return;
    if (!extras.marked) {
        extras.attr = copy[1];
        extras.marked = true;
    }
    ScrFillAttr(&extras.attr, U16(80 * view.rows), 0, 0, 0);
    if (!extras.found) return;
    const auto reverse = static_cast<std::uint8_t>(extras.attr << 4 | extras.attr >> 4);
    for (std::int64_t row = 0; row < view.rows; ++row) {
        const LineSpan* span = view.window->Row(row);
        if (span == nullptr) break;
        if (span->start != extras.line) continue;
        std::int64_t first = 0;
        std::int64_t end = 0;
        if (!MatchColumns(view, *span, extras.at, SearchedBytes(view).size(), &first, &end)) break;
        first = std::max(first, view.offset);
        end = std::min(end, view.offset + 80);
        if (end > first) ScrFillAttr(&reverse, U16(end - first), U16(row), U16(first - view.offset), 0);
        break;
    }
}

}  // namespace zk
