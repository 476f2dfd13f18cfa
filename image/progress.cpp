#include "image/progress.h"

#include "ui/input.h"
#include "ui/window.h"

namespace vv {

void draw_wait_box(Console& con, char mark) {
    MSG_BOX(con);
    con.settextposition(1, 16);
    con.cprintf(" Message ");
    con.settextposition(3, 8);
    con.cprintf("Please , Wait a minute !!");
    con.settextposition(6, 17);
    put_mark(con, mark);
}

void put_mark(Console& con, char mark) { con.cprintf("%c ", mark); }

uint8_t ask_file_name(Console& con, const char* title, int title_col, const char* prompt,
                      char* name) {
    MSG_BOX(con);
    con.settextposition(1, title_col);
    con.cprintf("%s", title);
    con.settextposition(2, 3);
    con.cprintf("%s", prompt);
    con.settextposition(4, 4);
    con.cprintf("Ex:");
    con.settextposition(5, 4);
    con.cprintf("c:\\talvero\\kvx66.bin");
    return INPUT(con, name);
}

}  // namespace vv
