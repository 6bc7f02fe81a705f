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

// Moves the view to the match at `at`: its line becomes the cursor row, on the page shown when
// it is there, and the horizontal offset is changed only when the match would be off screen.
bool GoTo(TextView& view, std::uint64_t at) {
    std::vector<LineSpan> holder;
    view.window->Finder().Backward(at + 1, 1, holder);
    if (holder.empty()) return false;
    const std::uint64_t start = holder.back().start;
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
    {
        ViewerProgress progress(view, "Searching");
        at = SearchBytes(ViewerReadFile, &view.file, from, to, SearchedBytes(view), fold, backward,
                         &progress);
    }
    if (at == kStopped) return true;  // the page is drawn again over the progress
    if (at == kNoMatch || !GoTo(view, at)) {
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

}  // namespace

#if defined(__x86_64__) && defined(__GNUC__)
// The same comparison 32 places at once, on processors that have AVX2. Returns the first
// match before the place where fewer than 32 places are left, or that place (at or below
// limit + 1) to go on from.
__attribute__((target("avx2"))) std::size_t FindWide(const std::uint8_t* bytes, std::size_t limit,
                                                     const std::string& pattern, bool fold,
                                                     bool* found) {
    const std::size_t m = pattern.size();
    const auto first = static_cast<std::uint8_t>(pattern.front());
    const auto last = static_cast<std::uint8_t>(pattern.back());
    const __m256i firstBytes = _mm256_set1_epi8(static_cast<char>(first));
    const __m256i lastBytes = _mm256_set1_epi8(static_cast<char>(last));
    const __m256i caseBit = _mm256_set1_epi8(0x20);
    const __m256i firstFold = fold && IsLower(first) ? caseBit : _mm256_setzero_si256();
    const __m256i lastFold = fold && IsLower(last) ? caseBit : _mm256_setzero_si256();
    std::size_t i = 0;
    *found = false;
    while (i + 32 <= limit + 1) {
        __m256i a = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i)), firstFold);
        __m256i b = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + m - 1)),
                                    lastFold);
        auto mask = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, firstBytes), _mm256_cmpeq_epi8(b, lastBytes))));
        while (mask != 0) {
            std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            if (Same(bytes + at, pattern, fold)) {
                *found = true;
                return at;
            }
            mask &= mask - 1;
        }
        i += 32;
    }
    return i;
}
#endif

std::size_t FindInBytes(const std::uint8_t* bytes, std::size_t count, const std::string& pattern,
                        bool fold) {
    const std::size_t m = pattern.size();
    if (m == 0 || count < m) return count;
    const auto first = static_cast<std::uint8_t>(pattern.front());
    const auto last = static_cast<std::uint8_t>(pattern.back());
    const std::size_t limit = count - m;  // the last place a match can start
    std::size_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool wide = PlatHasAvx2();
    if (wide) {
        bool found = false;
        i = FindWide(bytes, limit, pattern, fold, &found);
        if (found) return i;
    }
#endif
#if defined(__SSE2__)
    // The first and the last byte of the pattern, compared at sixteen places at once; a letter
    // of a folded pattern matches either case (its bit 0x20 set).
    const __m128i firstBytes = _mm_set1_epi8(static_cast<char>(first));
    const __m128i lastBytes = _mm_set1_epi8(static_cast<char>(last));
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i firstFold = fold && IsLower(first) ? caseBit : _mm_setzero_si128();
    const __m128i lastFold = fold && IsLower(last) ? caseBit : _mm_setzero_si128();
    while (i + 16 <= limit + 1) {
        __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)), firstFold);
        __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + m - 1)), lastFold);
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, firstBytes), _mm_cmpeq_epi8(b, lastBytes))));
        while (mask != 0) {
            std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            if (Same(bytes + at, pattern, fold)) return at;
            mask &= mask - 1;
        }
        i += 16;
    }
#endif
    for (; i <= limit; ++i) {
        if (Same(bytes + i, pattern, fold)) return i;
    }
    return count;
}

std::uint64_t SearchBytes(ByteReader read, void* context, std::uint64_t from, std::uint64_t to,
                          const std::string& pattern, bool fold, bool backward,
                          ViewerProgress* progress) {
    const std::size_t m = pattern.size();
    if (m == 0 || to <= from || to - from < m) return kNoMatch;
    std::vector<std::uint8_t> buffer(kSearchBlock);
    // Pieces overlap by the pattern's length less one, so a match across two is found.
    const std::uint64_t step = kSearchBlock - (m - 1);
    std::uint64_t start = backward ? (to - from > kSearchBlock ? to - kSearchBlock : from) : from;
    for (;;) {
        const std::uint64_t end = std::min<std::uint64_t>(to, start + kSearchBlock);
        std::uint32_t got = 0;
        if (read(context, start, buffer.data(), static_cast<std::uint32_t>(end - start), &got) != 0) {
            return kNoMatch;
        }
        got = std::min<std::uint32_t>(got, static_cast<std::uint32_t>(end - start));
        if (!backward) {
            std::size_t i = FindInBytes(buffer.data(), got, pattern, fold);
            if (i < got) return start + i;
            if (end == to || got < end - start) return kNoMatch;
            start += step;
            if (progress != nullptr && !progress->Step(start - from, to - from)) return kStopped;
        } else {
            // The last match in the piece.
            std::size_t best = got;
            for (std::size_t i = FindInBytes(buffer.data(), got, pattern, fold); i < got;
                 i = i + 1 + FindInBytes(buffer.data() + i + 1, got - i - 1, pattern, fold)) {
                best = i;
            }
            if (best < got) return start + best;
            if (start == from) return kNoMatch;
            start = start - from > step ? start - step : from;
            if (progress != nullptr && !progress->Step(to - start, to - from)) return kStopped;
        }
    }
}

ViewerProgress::ViewerProgress(TextView& view, const char* what)
    : view_(view), what_(what), start_(std::chrono::steady_clock::now()) {}

bool ViewerProgress::Step(std::uint64_t done, std::uint64_t total) {
    // Keys other than Esc typed during the work are dropped, as keys typed ahead of a page are.
    for (KeyCode key = KeyRead(1); key != 0; key = KeyRead(1)) {
        if (key == kKeyEsc) return false;
    }
    if (std::chrono::steady_clock::now() - start_ < kProgressDelay) return true;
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
