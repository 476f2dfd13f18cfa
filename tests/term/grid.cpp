/*
 * Turns two kinds of screen text into cells that tests can compare. A capture is read byte by byte
 * with a pen that SGR sequences change and each character copies. A dump is read by line position:
 * the wanted snapshot's header is found first, then its text and attribute rows at fixed offsets
 * from it.
 */
#include "term/grid.h"

#include "support/text.h"

#include <sstream>
#include <stdexcept>

namespace vv::test {
namespace {

// One SGR sequence's parameters applied to the pen.
void apply_sgr(const std::string& params, GridCell* pen) {
    std::vector<int> p;
    std::stringstream ss(params);
    std::string item;
    while (std::getline(ss, item, ';')) p.push_back(item.empty() ? 0 : std::stoi(item));
    // A sequence without parameters is a reset, the same as 0.
    if (p.empty()) p.push_back(0);
    for (size_t k = 0; k < p.size(); ++k) {
        const int v = p[k];
        if (v == 0) {
            *pen = GridCell{};
        } else if (v == 1) {
            pen->bold = true;
        } else if (v == 22) {
            pen->bold = false;
        } else if (v >= 30 && v <= 37) {
            pen->fg = v - 30;
        } else if (v == 39) {
            pen->fg = -1;
        } else if (v >= 40 && v <= 47) {
            pen->bg = v - 40;
        } else if (v == 49) {
            pen->bg = -1;
        } else if (v >= 90 && v <= 97) {
            // Bright colours follow the eight normal ones: 91 gives 9.
            pen->fg = v - 90 + 8;
        } else if (v >= 100 && v <= 107) {
            pen->bg = v - 100 + 8;
        } else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
            (v == 38 ? pen->fg : pen->bg) = p[k + 2];
            // Skips the two values just used. In 38;5;1 the 1 is a colour number and must not be
            // read again as bold.
            k += 2;
        }
    }
}

}  // namespace

Grid parse_capture(const std::string& capture) {
    Grid grid;
    GridCell pen;
    std::vector<GridCell> row;
    for (size_t k = 0; k < capture.size();) {
        const char c = capture[k];
        if (c == '\n') {
            // The pen is not reset here, so colours carry over into the next row.
            grid.push_back(row);
            row.clear();
            ++k;
        } else if (c == '\x1b' && k + 1 < capture.size() && capture[k + 1] == '[') {
            const size_t end = capture.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", k + 2);
            // A sequence cut off at the end stops the parse; the row read so far is still added
            // below.
            if (end == std::string::npos) break;
            // Other sequences are skipped and leave no cell.
            if (capture[end] == 'm') apply_sgr(capture.substr(k + 2, end - k - 2), &pen);
            k = end + 1;
        } else {
            const auto b = static_cast<unsigned char>(c);
            const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            GridCell cell = pen;
            cell.text = capture.substr(k, n);
            row.push_back(cell);
            k += n;
        }
    }
    // Keeps a last row that has no newline after it.
    if (!row.empty()) grid.push_back(row);
    return grid;
}

CellScreen parse_screen_dump(const std::string& dump, size_t index) {
    std::vector<std::string> lines;
    std::stringstream ss(dump);
    std::string line;
    while (std::getline(ss, line)) lines.push_back(line);
    size_t at = 0;
    for (size_t seen = 0;; ++at) {
        if (at >= lines.size()) throw std::runtime_error("screen dump: snapshot missing");
        // The counter moves only on header lines, because the prefix test comes first.
        if (lines[at].rfind("@screen ", 0) == 0 && seen++ == index) break;
    }
    // A snapshot takes 52 lines: the header, 25 of text, one between, and 25 of attributes.
    if (at + 52 > lines.size()) throw std::runtime_error("screen dump: snapshot cut short");
    CellScreen s;
    const size_t cursor = lines[at].find("cursor=");
    if (cursor != std::string::npos) {
        s.cursor_row = std::stoi(lines[at].substr(cursor + 7));
        // Row and column are split by a comma, and stoi stops there: "cursor=3,14" gives row 3,
        // column 14.
        s.cursor_col = std::stoi(lines[at].substr(lines[at].find(',', cursor) + 1));
    }
    for (size_t r = 0; r < 25; ++r) s.text.push_back(utf8_characters(lines[at + 1 + r]));
    for (size_t r = 0; r < 25; ++r) {
        const std::string& hex = lines[at + 27 + r];
        std::vector<int> row;
        // Two hex digits per cell: "1E07" gives 30 and 7.
        for (size_t c = 0; c + 1 < hex.size(); c += 2) row.push_back(std::stoi(hex.substr(c, 2), nullptr, 16));
        s.attrs.push_back(row);
    }
    return s;
}

}  // namespace vv::test
