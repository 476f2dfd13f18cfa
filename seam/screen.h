// The 80x25 colour text screen as the video card holds it: a code page 437
// byte and an attribute byte per cell, plus the hardware cursor. Presenters
// and tests read it; only the console writes it.
#pragma once
#include <cstdint>

namespace vv {

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr uint32_t kAllRows = (1u << kRows) - 1;

struct Cell {
    uint8_t ch;
    uint8_t attr;  // background * 16 + text colour
};

struct Screen {
    Cell cells[kRows][kCols];
    int cursor_row;  // 1-based screen row
    int cursor_col;  // 1-based screen column
    // Bit r - 1 set: row r was written since the screen was last presented.
    // A presenter that keeps no copy of what it shows looks at those alone.
    uint32_t changed_rows;

    const Cell& at(int row, int col) const { return cells[row - 1][col - 1]; }
};

// Colour indices of the text palette that the program uses.
namespace colour {
constexpr uint8_t black = 0;
constexpr uint8_t blue = 1;
constexpr uint8_t cyan = 3;
constexpr uint8_t light_grey = 7;
constexpr uint8_t light_cyan = 11;
constexpr uint8_t yellow = 14;
}  // namespace colour

}  // namespace vv
