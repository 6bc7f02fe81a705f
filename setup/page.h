// A setting page as a record: its window, its help lines, and what it edits, built with a
// small builder so that every value says what it is:
//
//     const Page PageVideoZoom = ChoicePage(" video zoom ", kVideoZoomHelp)
//                                    .ChoiceAt(7, 52).Labels("Yes", "No").Stores(kTogVideoZoom);
//
// The kinds that share one body are the two-way choices, the light bars, the numbers and the
// directories; a page with a body of its own is a CustomPage whose body is its function
// (which gets the record: title, window, help lines). A page runs when called
// (PageVideoZoom()), and the main menu's sequences list the records.
#pragma once

#include <cstdint>

#include "setup/settings.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace zk {

struct Page;
using PageBody = KeyCode (*)(const Page&);
using PageCondition = bool (*)();
using PageDrawing = void (*)();

// How a two-way choice page reads and stores its field.
enum ChoiceStore : std::uint16_t {
    kStoreFirstAsOne,  // 1 for the first label, 0 for the second; a 0 starts on the second
    kStoreIndex,       // the chosen label's index; a 1 starts on the second
};

// Where the page's body stores a directory when the line is absent or empty.
enum DirectoryDefault : std::uint16_t {
    kDefaultZDirectory,  // <ZDirectory>
    kDefaultBakDirectory,  // <ZDirectory>\BAK
    kDefaultMacDirectory,  // <ZDirectory>\MAC
};

constexpr std::uint16_t kMostBarOptions = 4;

struct Page {
    // ---- every page
    const char* title = nullptr;  // the window title, as shown (" video zoom ")
    LineList help = nullptr;      // the help lines, from the window's first inside row
    std::uint16_t top = 2, left = 30, bottom = 19, right = 74;  // the window
    PageBody body = nullptr;      // what runs the page
    PageCondition skipped = nullptr;  // while this holds, the page is passed over
    PageDrawing draws = nullptr;      // draws more into the window, after the help lines

    // ---- the value: a TOG= field, or a fixed line of Z.ENV
    TogField field = kTogFields;
    FixedKey line = kFixedCount;

    // ---- two-way choice: the labels at (row, col); a prompt written at (row, 32)
    std::uint16_t row = 0, col = 0;
    const char* first = nullptr;
    const char* second = nullptr;
    const char* prompt = nullptr;
    ChoiceStore store = kStoreFirstAsOne;
    ChoiceUpDown upDown = kIgnoreUpDown;

    // ---- light bar: one option per row, the bar width cells from col, the cursor at
    // cursorCol; the text stored for each option; labels written in slot 7 when given
    std::uint16_t optionRows[kMostBarOptions] = {};
    const char* optionValues[kMostBarOptions] = {};
    const char* optionLabels[kMostBarOptions] = {};
    std::uint16_t options = 0;
    std::uint16_t width = 0, cursorCol = 0;
    SetupSlot restSlot = kSlotPage;     // the slot the bar leaves behind
    std::uint16_t initial = 0;          // the option for a value that is none of them
    bool readsFlag = false;             // the option is the field's flag (TogGetFlag), not its text

    // ---- number: the field at (row, col), width cells; the typed number kept in low..high
    const char* fallback = nullptr;  // shown for an empty field
    long low = 0, high = 0;
    bool clampShown = false;  // a stored value outside the range is shown clamped

    // ---- directory: the field at (row, 32); the check's dialog at checkRow
    std::uint16_t checkRow = 0;
    DirectoryDefault directoryDefault = kDefaultZDirectory;

    // ---- after the page: the title frame and the main menu are drawn again
    bool redrawsMenu = false;

    // Runs the page (LastKey unchanged and returned when it is skipped).
    KeyCode operator()() const;
    bool Skipped() const { return skipped != nullptr && skipped(); }

    // ---- the builder's steps: each returns the record with the values given
    template <typename T, typename V>
    constexpr Page With(T Page::*member, V value) const {
        Page p = *this;
        p.*member = static_cast<T>(value);
        return p;
    }
    constexpr Page Help(LineList lines) const { return With(&Page::help, lines); }
    constexpr Page Window(std::uint16_t t, std::uint16_t l, std::uint16_t b,
                          std::uint16_t r) const {
        return With(&Page::top, t).With(&Page::left, l).With(&Page::bottom, b).With(&Page::right, r);
    }
    constexpr Page Bottom(std::uint16_t b) const { return With(&Page::bottom, b); }
    constexpr Page Draws(PageDrawing drawing) const { return With(&Page::draws, drawing); }
    constexpr Page Stores(TogField f) const { return With(&Page::field, f); }
    constexpr Page Stores(FixedKey key) const { return With(&Page::line, key); }
    constexpr Page ChoiceAt(std::uint16_t r, std::uint16_t c) const {
        return With(&Page::row, r).With(&Page::col, c);
    }
    constexpr Page Labels(const char* a, const char* b) const {
        return With(&Page::first, a).With(&Page::second, b);
    }
    constexpr Page Prompt(const char* text) const { return With(&Page::prompt, text); }
    constexpr Page StoresIndex() const { return With(&Page::store, kStoreIndex); }
    constexpr Page LeavesOnUpDown() const { return With(&Page::upDown, kLeaveOnUpDown); }
    constexpr Page Option(std::uint16_t r, const char* value, const char* label = nullptr) const {
        Page p = *this;
        p.optionRows[p.options] = r;
        p.optionValues[p.options] = value;
        p.optionLabels[p.options] = label;
        ++p.options;
        return p;
    }
    constexpr Page Bar(std::uint16_t c, std::uint16_t w, std::uint16_t cursor,
                       SetupSlot rest) const {
        return With(&Page::col, c).With(&Page::width, w).With(&Page::cursorCol, cursor)
            .With(&Page::restSlot, rest);
    }
    constexpr Page Otherwise(std::uint16_t option) const { return With(&Page::initial, option); }
    constexpr Page ReadsFlag() const { return With(&Page::readsFlag, true); }
    constexpr Page FieldAt(std::uint16_t r, std::uint16_t c, std::uint16_t w) const {
        return With(&Page::row, r).With(&Page::col, c).With(&Page::width, w);
    }
    constexpr Page Range(long lowest, long highest) const {
        return With(&Page::low, lowest).With(&Page::high, highest);
    }
    constexpr Page ShowsEmptyAs(const char* text) const { return With(&Page::fallback, text); }
    constexpr Page ShowsClamped() const { return With(&Page::clampShown, true); }
    constexpr Page CheckAt(std::uint16_t r) const { return With(&Page::checkRow, r); }
    constexpr Page Offers(DirectoryDefault kind) const {
        return With(&Page::directoryDefault, kind);
    }
    constexpr Page RedrawsMenu() const { return With(&Page::redrawsMenu, true); }
    constexpr Page SkippedWhen(PageCondition condition) const {
        return With(&Page::skipped, condition);
    }
};

// Draws the page's window in the page slot: its frame, title and help lines, and the footer.
void DrawPageWindow(const Page& page, const char* footer);
// After the page: the title frame and the main menu drawn again when the record asks for it.
void EndPage(const Page& page);

// The bodies of the kinds.
KeyCode RunChoicePage(const Page& page);
KeyCode RunBarPage(const Page& page);
KeyCode RunNumberPage(const Page& page);
KeyCode RunDirectoryPage(const Page& page);

namespace page_detail {
constexpr Page Start(PageBody body, const char* title, LineList help) {
    Page p{};
    p.body = body;
    p.title = title;
    p.help = help;
    return p;
}
}  // namespace page_detail

// A two-way choice between two labels, stored in a TOG= flag.
constexpr Page ChoicePage(const char* title, LineList help) {
    return page_detail::Start(RunChoicePage, title, help);
}
// A light bar over up to four options, one per row, stored as the option's text.
constexpr Page BarPage(const char* title, LineList help) {
    return page_detail::Start(RunBarPage, title, help);
}
// A number typed into a field, clamped to its range, stored as decimal text.
constexpr Page NumberPage(const char* title, LineList help) {
    return page_detail::Start(RunNumberPage, title, help);
}
// A directory typed into a 40-cell field at column 32, checked (or created) before it is
// stored in a fixed line.
constexpr Page DirectoryPage(const char* title, LineList help) {
    return page_detail::Start(RunDirectoryPage, title, help);
}
// A page whose body is its own function; it draws its own window from the record.
constexpr Page CustomPage(const char* title, PageBody body) {
    return page_detail::Start(body, title, nullptr);
}

}  // namespace zk
