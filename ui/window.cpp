/*
 * Draws a box by clearing two overlapping windows, shadow first, and then printing the frame into
 * the upper one. The frame needs no colours of its own, because printed characters keep those of
 * the clear. The box remains the text window, so show_msg_box places its texts relative to the
 * frame's corner.
 */
#include "ui/window.h"

namespace vv {

void WINDOW_L(Console& con, int8_t TOP, int8_t LEFT, int8_t BOTTOM, int8_t RIGHT,
              int8_t TEXTCOLOR, int8_t BKCOLOR, int8_t SHADOW) {
    const int H = BOTTOM - TOP + 1;
    const int W = RIGHT - LEFT + 1;

    // One row down and two columns right: a box at rows 13-20, columns 21-60 has its shadow at
    // 14-21, 23-62. The box then covers all but the edge.
    con.settextwindow(TOP + 1, LEFT + 2, BOTTOM + 1, RIGHT + 2);
    con.setbkcolor(SHADOW);
    con.clearscreen(2);

    con.settextwindow(TOP, LEFT, BOTTOM, RIGHT);
    con.settextcolor(TEXTCOLOR);
    con.setbkcolor(BKCOLOR);
    con.clearscreen(2);

    for (int row = 1; row <= H; ++row) {
        if (row == 1 || row == H) {
            for (int col = 1; col <= W; ++col) {
                con.settextposition(row, col);
                con.cprintf("%c", glyph::hline);
            }
        } else {
            con.settextposition(row, 1);
            con.cprintf("%c", glyph::vline);
            con.settextposition(row, W);
            con.cprintf("%c", glyph::vline);
        }
    }

    // The corners replace the line ends drawn by the loop, so they come after it.
    con.settextposition(1, 1);
    con.cprintf("%c", glyph::top_left);
    con.settextposition(1, W);
    con.cprintf("%c", glyph::top_right);
    con.settextposition(H, 1);
    con.cprintf("%c", glyph::bottom_left);
    con.settextposition(H, W);
    con.cprintf("%c", glyph::bottom_right);
}

void MSG_BOX(Console& con) { WINDOW_L(con, 13, 21, 20, 60, 14, 7, 0); }

void show_msg_box(Console& con, const BoxText* texts, size_t count) {
    MSG_BOX(con);
    for (size_t k = 0; k < count; ++k) {
        con.settextposition(texts[k].row, texts[k].col);
        con.cprintf("%s", texts[k].text);
    }
}

}  // namespace vv
