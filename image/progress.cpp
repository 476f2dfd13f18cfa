#include "image/progress.h"

#include "ui/input.h"

namespace vv {

namespace {

constexpr int kMarkRow = 6;
constexpr int kMarkCol = 17;
// The box's right frame is its column 40: a mark and its blank end before it.
constexpr int kLastMarkCol = 38;

}  // namespace

void draw_wait_box(Console& con, char mark) {
    static constexpr BoxText kWaitBox[] = {
        {1, 16, " Message "},
        {3, 8, "Please , Wait a minute !!"},
    };
    show_msg_box(con, kWaitBox);
    con.settextposition(kMarkRow, kMarkCol);
    put_mark(con, mark);
}

// Up to four blocks the marks fit on one row; longer operations go on in
// the row below rather than across the frame.
void put_mark(Console& con, char mark) {
    if (con.textcol() > kLastMarkCol) con.settextposition(con.textrow() + 1, kMarkCol);
    con.cprintf("%c ", mark);
}

uint8_t ask_file_name(Console& con, const BoxText (&box)[4], char* name) {
    show_msg_box(con, box);
    return INPUT(con, name);
}

}  // namespace vv
