// What the text viewer does beyond its keys of old: searching with / and ?, n and N, the match
// marked on screen, and progress with Esc to stop for work that reads much of the file.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "toolkit/keys.h"
#include "zkd/viewers.h"

namespace zk {

struct TextView;

// The search state of one text view.
struct ViewerExtras {
    std::string pattern;       // the pattern searched for last (empty: none yet)
    bool backward = false;     // the direction it was searched in
    bool found = false;        // a match is marked: the line that starts at line holds it
    std::uint64_t line = 0;
    std::uint64_t at = 0;      // the match's first byte in the file
    bool marked = false;       // attributes have been painted: a draw resets them to attr
    std::uint8_t attr = 0;     // the view's attribute before any mark
    bool stale = false;        // the bottom row shows a message: the next key redraws
    // The line finder's work for the key being handled: when it began, whether Esc stopped
    // it (every scan after that stops too, until the next key), whether progress was shown.
    std::chrono::steady_clock::time_point keyStart = std::chrono::steady_clock::now();
    bool stopped = false;
    bool progressShown = false;
    int percent = -1;

    // A key has been read: true when the page must be drawn again (a message is on it).
    bool KeyBegins() {
        keyStart = std::chrono::steady_clock::now();
        stopped = false;
        percent = -1;
        bool was = stale;
        stale = false;
        return was;
    }
    // The key has been handled: true when progress over the page must be drawn over.
    bool KeyEnds() {
        bool was = progressShown;
        progressShown = false;
        return was;
    }
};

// The line finder's watch (context: the TextView): after a quarter of a second of scanning
// for one key, the bottom row shows the share of the file read, and Esc stops the scan.
bool ViewerFinderWatch(void* context, std::uint64_t bytesRead);

// A key that the text viewer's own keys leave alone: true when it changed what the page shows.
bool ViewerExtraKey(TextView& view, KeyCode key);
// Marks the match on the page just drawn (nothing in a view that has not searched).
void ViewerExtraMarks(TextView& view);

// Progress of work over the file's bytes: after a quarter of a second the bottom row shows
// the share done as a percentage; Esc typed meanwhile asks the work to stop. The keyboard is
// looked at from the first step on, and then at most once a millisecond.
class ViewerProgress {
public:
    ViewerProgress(TextView& view, const char* what);
    // Records that done of total bytes have been read; false when Esc asks to stop.
    bool Step(std::uint64_t done, std::uint64_t total);
    bool Shown() const { return percent_ >= 0; }

private:
    TextView& view_;
    const char* what_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point looked_;  // when the keyboard was looked at last
    bool lookedOnce_ = false;
    int percent_ = -1;  // the percentage on the bottom row, -1 before it is shown
};

// Finds the pattern in the bytes [from, to) of a file, reading pieces of kSearchBlock bytes
// forward (or backward), each piece one after the other without a seek forward, with the
// pattern's first and last bytes compared at many places at once. fold: the pattern is lower
// case and letters match in either case. Returns the first (or, backward, the last) match's
// position, kNoMatch, or kStopped when progress asked to stop. *lineStart (when given) is the
// start of the line that holds the match, as the line finder gives it, when the bytes read
// show it (the pattern holds no line end, and one lies before the match in its piece);
// kNoMatch otherwise.
// Bytes a search reads at a time: pieces that stay in the processor's cache while scanned,
// each two of the file service's largest reads (65535 bytes).
constexpr std::uint32_t kSearchBlock = 2 * 0xFFFFu;
constexpr std::uint64_t kNoMatch = ~std::uint64_t{0};
constexpr std::uint64_t kStopped = ~std::uint64_t{0} - 1;
std::uint64_t SearchBytes(ByteReader read, void* context, std::uint64_t from, std::uint64_t to,
                          const std::string& pattern, bool fold, bool backward,
                          ViewerProgress* progress, std::uint64_t* lineStart = nullptr);
// How many places FindInBytes compares at once: 64 with AVX-512 for bytes, 32 with AVX2, 16
// with SSE2, or one. FindWidthAtMost gives the widest of them up to width that the processor
// has.
enum class FindWidth : std::uint8_t { k1, k16, k32, k64 };
FindWidth FindWidthAtMost(FindWidth width);
// The first match of pattern in bytes[0, count), or count when there is none; width limits
// the comparison (the processor's widest by default).
std::size_t FindInBytes(const std::uint8_t* bytes, std::size_t count, const std::string& pattern,
                        bool fold, FindWidth width = FindWidth::k64);

}  // namespace zk
