#include "tests/pictures/svg.h"

#include <map>
#include <sstream>
#include <vector>

#include "platform/cp437.h"

namespace zk::pictures {
namespace {

constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;

constexpr const char* kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// The lines of a box-drawing character from the cell's centre: up, down, left, right, each 0
// (none), 1 (single) or 2 (double). Code page 437's 0xB3 to 0xDA.
struct Box {
    std::uint8_t up, down, left, right;
};
constexpr Box kBoxes[0xDA - 0xB3 + 1] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0},
    {2, 2, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0},
    {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1},
    {1, 1, 1, 1}, {1, 1, 0, 2}, {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2},
    {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1},
    {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 0, 1},
    {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},
};

bool IsBox(std::uint8_t chr) { return chr >= 0xB3 && chr <= 0xDA; }

// The block characters: full, lower half, left half, right half, upper half, and the three
// shades, as a rectangle of the cell (in cell units of 1/2) and an opacity.
bool Block(std::uint8_t chr, int& x, int& y, int& w, int& h, const char*& opacity) {
    x = 0, y = 0, w = 2, h = 2, opacity = nullptr;
    switch (chr) {
        case 0xDB: return true;
        case 0xDC: y = 1, h = 1; return true;
        case 0xDD: w = 1; return true;
        case 0xDE: x = 1, w = 1; return true;
        case 0xDF: h = 1; return true;
        case 0xB0: opacity = "0.25"; return true;
        case 0xB1: opacity = "0.5"; return true;
        case 0xB2: opacity = "0.75"; return true;
        default: return false;
    }
}

void Escaped(std::ostringstream& out, char32_t code) {
    switch (code) {
        case '<': out << "&lt;"; return;
        case '>': out << "&gt;"; return;
        case '&': out << "&amp;"; return;
        default: break;
    }
    char bytes[4];
    int length = 0;
    if (code < 0x80) {
        bytes[length++] = static_cast<char>(code);
    } else if (code < 0x800) {
        bytes[length++] = static_cast<char>(0xC0 | (code >> 6));
        bytes[length++] = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes[length++] = static_cast<char>(0xE0 | (code >> 12));
        bytes[length++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[length++] = static_cast<char>(0x80 | (code & 0x3F));
    }
    out.write(bytes, length);
}

// The segments of one box character at cell (row, col), appended to a path.
void BoxPath(std::ostringstream& path, const Box& box, int row, int col) {
    const int left = col * kCellWidth, top = row * kCellHeight;
    const int cx = left + kCellWidth / 2, cy = top + kCellHeight / 2;
    const int gap = 2;  // half the distance between the lines of a double stroke
    auto vertical = [&](int weight, int from, int to) {
        if (weight == 1) path << "M" << cx << "," << from << "V" << to;
        if (weight == 2) {
            path << "M" << cx - gap << "," << from << "V" << to;
            path << "M" << cx + gap << "," << from << "V" << to;
        }
    };
    auto horizontal = [&](int weight, int from, int to) {
        if (weight == 1) path << "M" << from << "," << cy << "H" << to;
        if (weight == 2) {
            path << "M" << from << "," << cy - gap << "H" << to;
            path << "M" << from << "," << cy + gap << "H" << to;
        }
    };
    // A stroke reaches past the centre by the other direction's double gap, so that corners
    // and junctions close.
    const int overV = (box.left == 2 || box.right == 2) ? gap : 0;
    const int overH = (box.up == 2 || box.down == 2) ? gap : 0;
    vertical(box.up, top, cy + overV);
    vertical(box.down, cy - overV, top + kCellHeight);
    horizontal(box.left, left, cx + overH);
    horizontal(box.right, cx - overH, left + kCellWidth);
}

}  // namespace

std::string ScreenSvg(const std::uint8_t* cells, int rows, int columns) {
    const int width = columns * kCellWidth, height = rows * kCellHeight;
    auto chr = [&](int row, int col) { return cells[2 * (row * columns + col)]; };
    auto attr = [&](int row, int col) { return cells[2 * (row * columns + col) + 1]; };

    std::ostringstream out;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\""
        << height << "\" viewBox=\"0 0 " << width << " " << height << "\">\n";
    out << "<rect width=\"" << width << "\" height=\"" << height << "\" fill=\"" << kPalette[0]
        << "\"/>\n";
    // Backgrounds: one rectangle per run of a colour in a row.
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < columns;) {
            int background = attr(row, col) >> 4;
            int end = col + 1;
            while (end < columns && (attr(row, end) >> 4) == background) ++end;
            if (background != 0) {
                out << "<rect x=\"" << col * kCellWidth << "\" y=\"" << row * kCellHeight
                    << "\" width=\"" << (end - col) * kCellWidth << "\" height=\"" << kCellHeight
                    << "\" fill=\"" << kPalette[background] << "\"/>\n";
            }
            col = end;
        }
    }
    // Blocks and shades: rectangles in the foreground colour.
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < columns; ++col) {
            int x, y, w, h;
            const char* opacity;
            if (!Block(chr(row, col), x, y, w, h, opacity)) continue;
            out << "<rect x=\"" << col * kCellWidth + x * kCellWidth / 2 << "\" y=\""
                << row * kCellHeight + y * kCellHeight / 2 << "\" width=\""
                << w * kCellWidth / 2 << "\" height=\"" << h * kCellHeight / 2 << "\" fill=\""
                << kPalette[attr(row, col) & 0x0F] << "\"";
            if (opacity != nullptr) out << " fill-opacity=\"" << opacity << "\"";
            out << "/>\n";
        }
    }
    // Frames: one path per colour.
    std::map<int, std::ostringstream> frames;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < columns; ++col) {
            if (IsBox(chr(row, col))) {
                BoxPath(frames[attr(row, col) & 0x0F], kBoxes[chr(row, col) - 0xB3], row, col);
            }
        }
    }
    for (auto& [colour, path] : frames) {
        out << "<path fill=\"none\" stroke=\"" << kPalette[colour]
            << "\" stroke-width=\"1.5\" d=\"" << path.str() << "\"/>\n";
    }
    // Text: one element per run of characters of a colour in a row, each run stretched to its
    // cells so that the columns line up in any monospaced font.
    out << "<g font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"16\" "
           "xml:space=\"preserve\">\n";
    auto shown = [&](int row, int col) {
        std::uint8_t c = chr(row, col);
        int x, y, w, h;
        const char* opacity;
        return c != 0 && c != ' ' && c != 0xFF && !IsBox(c) && !Block(c, x, y, w, h, opacity);
    };
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < columns;) {
            if (!shown(row, col)) {
                ++col;
                continue;
            }
            int foreground = attr(row, col) & 0x0F;
            int end = col + 1;
            // A run goes on over blanks between characters of its colour.
            while (end < columns) {
                int next = end;
                while (next < columns && !shown(row, next) && !IsBox(chr(row, next))) ++next;
                if (next >= columns || !shown(row, next) ||
                    (attr(row, next) & 0x0F) != foreground) {
                    break;
                }
                end = next + 1;
            }
            out << "<text x=\"" << col * kCellWidth << "\" y=\"" << row * kCellHeight + 15
                << "\" fill=\"" << kPalette[foreground] << "\" textLength=\""
                << (end - col) * kCellWidth << "\" lengthAdjust=\"spacingAndGlyphs\">";
            for (int at = col; at < end; ++at) {
                Escaped(out, shown(row, at) ? kCp437Unicode[chr(row, at)] : U' ');
            }
            out << "</text>\n";
            col = end;
        }
    }
    out << "</g>\n</svg>\n";
    return out.str();
}

}  // namespace zk::pictures
