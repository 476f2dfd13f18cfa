// Screens as cells of text and colour: what tmux shows (capture-pane -e)
// and what the program's cell screen holds (verovave-sim's screen dumps).
#pragma once
#include <string>
#include <vector>

namespace vv::test {

struct GridCell {
    std::string text;  // one character, UTF-8
    int fg = -1;       // terminal colour number; -1 is the terminal's default
    int bg = -1;
    bool bold = false;
};

using Grid = std::vector<std::vector<GridCell>>;

// The output of `capture-pane -p -e -N`: one row per line.
Grid parse_capture(const std::string& capture);

struct CellScreen {
    std::vector<std::vector<std::string>> text;  // 25 rows of 80 characters
    std::vector<std::vector<int>> attrs;         // attribute byte per cell
    int cursor_row = 0;                          // 1-based
    int cursor_col = 0;
};

// Snapshot number `index` (0 = first) of a screen dump or screen log.
CellScreen parse_screen_dump(const std::string& dump, size_t index = 0);

// UTF-8 split into characters.

}  // namespace vv::test
