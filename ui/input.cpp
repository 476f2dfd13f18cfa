/*
 * Reads a line in a one-row window, echoing each key itself, until Enter ends a line that is not
 * empty or ESC gives up.
 */
#include "ui/input.h"

namespace vv {

uint8_t INPUT(Console& con, char* buf) {
    con.settextwindow(19, 24, 19, 57);
    con.settextcolor(colour::light_cyan);
    con.setbkcolor(colour::black);
    con.clearscreen(2);

    int8_t i = 0;
    INKEY ret_key;
    for (;;) {
        con.settextposition(1, i + 1);
        ret_key.ax = con.bios_keybrd(0);
        if (ret_key.ax == key::enter || (ret_key.ax & 0xFF) == 0) {
            if (ret_key.ax == key::enter && i > 0) break;
            continue;
        }
        if (ret_key.ax == key::esc) return 1;
        if (ret_key.ax == key::backspace) {
            if (i > 0) {
                // The last character stands in column i, since columns count from 1.
                con.settextposition(1, i);
                con.cprintf(" ");
                --i;
                buf[i] = 0;
            }
            continue;
        }
        // Columns 24 to 57 are 34 cells: 33 characters and the cursor after them.
        if (i == kInputMax) continue;
        con.settextposition(1, i + 1);
        con.cprintf("%c", ret_key.ax & 0xFF);
        buf[i] = static_cast<char>(ret_key.ax & 0xFF);
        ++i;
    }
    buf[i] = 0;
    return 0;
}

}  // namespace vv
