#include "image/progress.h"

#include "ui/input.h"

namespace vv {

void draw_wait_box(Console& con, char mark) {
    static constexpr BoxText kWaitBox[] = {
        {1, 16, " Message "},
        {3, 8, "Please , Wait a minute !!"},
    };
    show_msg_box(con, kWaitBox);
    con.settextposition(6, 17);
    put_mark(con, mark);
}

void put_mark(Console& con, char mark) { con.cprintf("%c ", mark); }

uint8_t ask_file_name(Console& con, const BoxText (&box)[4], char* name) {
    show_msg_box(con, box);
    return INPUT(con, name);
}

}  // namespace vv
