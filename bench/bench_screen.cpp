// What the terminal console writes for typical screen updates, and how long ScrShow takes:
// (a) a 78-cell light bar moved one row down, (b) a full 80 x 25 repaint with a new colour
// for every window, (c) a repaint in which nothing changed. The bytes are checked against
// the smallest correct update; the program exits with 1 when a target is missed.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "platform/screen_writer.h"
#include "platform/terminal_console.h"
#include "tests/platform/terminal_pty.h"
#include "toolkit/toolkit.h"

namespace {

using namespace zk;

constexpr int kRows = 25;
constexpr int kColumns = 80;

// The shortest SGR that gives a cell this attribute's colours from any other colours.
std::size_t SgrBytes(std::uint8_t attr) {
    std::string full = SgrFor(LookOf(attr, true));  // ESC [ 0 ; fg ; bg m, or ESC [ m
    return attr == 0x07 ? full.size() : full.size() - 2;
}

std::size_t CupBytes(int row, int col) {
    return std::string("\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H").size();
}

// The UTF-8 text of cells [first, end) of the copy plus one colour change per run of equal
// attributes.
std::size_t TextAndRuns(const std::uint8_t* copy, int first, int end) {
    std::size_t bytes = 0;
    int previous = -1;
    for (int i = first; i < end; ++i) {
        bytes += Cp437Utf8(copy[2 * i]).length;
        if (copy[2 * i + 1] != previous) bytes += SgrBytes(copy[2 * i + 1]);
        previous = copy[2 * i + 1];
    }
    return bytes;
}

void DrawBox(int top, int left, int bottom, int right, std::uint8_t attr, const char* title) {
    std::uint8_t fill[2] = {' ', attr};
    ScrScrollUp(static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(left),
                static_cast<std::uint16_t>(bottom), static_cast<std::uint16_t>(right), 0xFFFF,
                fill, 0);
    std::string edge(static_cast<std::size_t>(right - left + 1), '\xCD');
    edge.front() = '\xC9';
    edge.back() = '\xBB';
    ScrWriteCharsAttr(edge.data(), static_cast<std::uint16_t>(edge.size()),
                      static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(left), &attr, 0);
    edge.front() = '\xC8';
    edge.back() = '\xBC';
    ScrWriteCharsAttr(edge.data(), static_cast<std::uint16_t>(edge.size()),
                      static_cast<std::uint16_t>(bottom), static_cast<std::uint16_t>(left), &attr,
                      0);
    for (int row = top + 1; row < bottom; ++row) {
        ScrWriteCharsAttr("\xBA", 1, static_cast<std::uint16_t>(row),
                          static_cast<std::uint16_t>(left), &attr, 0);
        ScrWriteCharsAttr("\xBA", 1, static_cast<std::uint16_t>(row),
                          static_cast<std::uint16_t>(right), &attr, 0);
    }
    std::string text = std::string(" ") + title + " ";
    ScrWriteCharsAttr(text.data(), static_cast<std::uint16_t>(text.size()),
                      static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(left + 2), &attr,
                      0);
    for (int row = top + 1; row < bottom; ++row) {
        std::string line = "line " + std::to_string(row) + " of the " + title + " window";
        line.resize(std::min<std::size_t>(line.size(), static_cast<std::size_t>(right - left - 3)));
        ScrWriteCharsAttr(line.data(), static_cast<std::uint16_t>(line.size()),
                          static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(left + 2),
                          &attr, 0);
    }
}

// A main screen and four windows, each in its own colour from the scheme.
void DrawWindows(const std::uint8_t scheme[5]) {
    DrawBox(0, 0, 24, 79, scheme[0], "main");
    DrawBox(2, 3, 12, 40, scheme[1], "files");
    DrawBox(3, 44, 10, 76, scheme[2], "details");
    DrawBox(14, 5, 22, 38, scheme[3], "help");
    DrawBox(13, 42, 21, 75, scheme[4], "choice");
}

struct Figure {
    const char* name;
    std::uint64_t bytes;
    double target;      // bytes allowed
    double microseconds;
};

}  // namespace

int main() {
    test::Pty pty(kRows, kColumns);
    if (!pty.Ok()) {
        std::fprintf(stderr, "bench_screen: no pseudo-terminal\n");
        return 2;
    }
    // The terminal side: reads and throws away what the console writes.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) pty.ReadQuiet(5, 50);
    });

    TerminalSettings settings;
    settings.term = "xterm-256color";
    settings.probeKeyboard = false;
    TerminalConsole console(pty.Slave(), pty.Slave(), 2, settings);
    PlatSetConsole(&console);
    std::uint8_t* copy = nullptr;
    std::uint16_t length = 0;
    if (ScrOpen(&copy, &length, 0) != 0 || length != kRows * kColumns * 2) {
        std::fprintf(stderr, "bench_screen: the screen cannot be opened\n");
        return 2;
    }
    CursorType hidden;
    VioGetCurType(&hidden, 0);
    hidden.attr = 0xFFFF;  // as the list programs keep it while the bar moves
    VioSetCurType(&hidden, 0);

    auto measure = [&](int repeats, auto&& change, std::uint64_t& firstBytes) {
        double total = 0;
        for (int i = 0; i < repeats; ++i) {
            change(i);
            std::uint64_t before = console.BytesWritten();
            auto start = std::chrono::steady_clock::now();
            ScrShow();
            total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() -
                                                               start)
                         .count();
            if (i == 0) firstBytes = console.BytesWritten() - before;
        }
        return total / repeats;
    };

    std::vector<Figure> figures;

    // (a) The light bar: a list of names on the main screen, the bar one row down.
    const std::uint8_t normal = 0x1F;
    const std::uint8_t bar = 0x70;
    DrawBox(0, 0, 24, 79, normal, "list");
    for (int row = 1; row < 24; ++row) {
        std::string entry = "FILE" + std::to_string(row) + ".TXT        1234  12-05-94  10:22";
        ScrWriteCharsAttr(entry.data(), static_cast<std::uint16_t>(entry.size()),
                          static_cast<std::uint16_t>(row), 2, &normal, 0);
    }
    ScrFillAttr(&bar, 78, 5, 1, 0);
    ScrShow();
    int barRow = 5;
    std::uint64_t barBytes = 0;
    double barTime = measure(
        1000,
        [&](int i) {
            int next = i % 2 == 0 ? barRow + 1 : barRow - 1;
            ScrFillAttr(&normal, 78, static_cast<std::uint16_t>(barRow), 1, 0);
            ScrFillAttr(&bar, 78, static_cast<std::uint16_t>(next), 1, 0);
            barRow = next;
        },
        barBytes);
    // The first measured move went from row 5 to row 6.
    std::size_t barMinimum = CupBytes(5, 1) + SgrBytes(normal) + CupBytes(6, 1) + SgrBytes(bar);
    for (int col = 1; col < 79; ++col) {
        barMinimum += Cp437Utf8(copy[2 * (5 * kColumns + col)]).length;
        barMinimum += Cp437Utf8(copy[2 * (6 * kColumns + col)]).length;
    }
    figures.push_back({"(a) light bar one row down", barBytes, 1.25 * double(barMinimum), barTime});

    // (b) Every window in a new colour: the whole screen changes.
    const std::uint8_t schemes[2][5] = {{0x1F, 0x30, 0x6F, 0x4E, 0x70},
                                        {0x17, 0x3F, 0x5E, 0x2F, 0x0E}};
    DrawWindows(schemes[0]);
    ScrShow();
    std::uint64_t repaintBytes = 0;
    std::size_t repaintMinimum = 0;
    double repaintTime = measure(
        200,
        [&](int i) {
            DrawWindows(schemes[(i + 1) % 2]);
            if (i == 0) repaintMinimum = TextAndRuns(copy, 0, kRows * kColumns);
        },
        repaintBytes);
    figures.push_back(
        {"(b) full repaint, new colour per window", repaintBytes, 1.25 * double(repaintMinimum),
         repaintTime});

    // (c) The whole screen marked as changed, nothing different.
    std::uint64_t sameBytes = 0;
    double sameTime = measure(
        5000, [&](int) { ScrMarkChanged(0, length, 0); }, sameBytes);
    figures.push_back({"(c) repaint, nothing changed", sameBytes, 0.0, sameTime});

    done = true;
    reader.join();
    console.Close();
    PlatSetConsole(nullptr);
    ToolkitReset();

    bool missed = false;
    std::printf("%-42s %8s %10s %12s\n", "update", "bytes", "target", "ScrShow us");
    for (const Figure& figure : figures) {
        bool ok = double(figure.bytes) <= figure.target;
        missed = missed || !ok;
        std::printf("%-42s %8llu %10.0f %12.2f  %s\n", figure.name,
                    static_cast<unsigned long long>(figure.bytes), figure.target,
                    figure.microseconds, ok ? "ok" : "MISSED");
    }
    // One ROW per figure against its floor, for the bench table.
    const std::size_t floors[] = {barMinimum, repaintMinimum, 0};
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const Figure& figure = figures[i];
        bool ok = double(figure.bytes) <= figure.target;
        if (floors[i] == 0) {
            std::printf("ROW|screen writer %s (bytes)|%llu bytes|floor|0 bytes|-|0 bytes|%s\n", figure.name + 4,
                        static_cast<unsigned long long>(figure.bytes), ok ? "yes" : "no");
        } else {
            std::printf("ROW|screen writer %s (bytes)|%llu bytes|floor|%zu bytes|%.2f|<= 1.25|%s\n",
                        figure.name + 4, static_cast<unsigned long long>(figure.bytes), floors[i],
                        double(figure.bytes) / double(floors[i]), ok ? "yes" : "no");
        }
    }
    std::printf("targets: (a) <= 1.25 x the two changed rows with their positioning and colour "
                "codes (%zu bytes); (b) <= 1.25 x the screen's UTF-8 text plus one colour change "
                "per run (%zu bytes); (c) nothing\n",
                barMinimum, repaintMinimum);
    return missed ? 1 : 0;
}
