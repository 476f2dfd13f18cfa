#include "app/progress.h"

#include "app/texts.h"

namespace vv {
namespace {

constexpr int kMarkRow = 6;
constexpr int kMarkCol = 17;
// The box's right frame is its column 40: a mark and its blank end before it.
constexpr int kLastMarkCol = 38;

}  // namespace

void draw_wait_box(Console& con, char mark) {
    show_msg_box(con, text::wait_box);
    con.settextposition(kMarkRow, kMarkCol);
    put_mark(con, mark);
}

// Up to four blocks the marks fit on one row; longer operations go on in
// the row below rather than across the frame.
void put_mark(Console& con, char mark) {
    if (con.textcol() > kLastMarkCol) con.settextposition(con.textrow() + 1, kMarkCol);
    con.cprintf("%c ", mark);
}

}  // namespace vv
