#include "discovery/romnum.h"

#include "discovery/texts.h"
#include "flash/drivers.h"
#include "flash/flashsub.h"
#include "ui/window.h"

namespace vv {
namespace {

// The order is the table's: the first family that answers wins.
char try_families(Run& run) {
    for (const ChipFamily& f : kChipFamilies)
        if (chip_check(run, f) == 0) return f.code;
    return ROM_UNKNOWN;
}

void show_unknown(Run& run) {
    Console& con = run.con;
    con.setbkcolor(colour::cyan);
    con.clearscreen(0);
    WINDOW_L(con, 8, 23, 16, 52, 14, 1, 0);
    for (int k = 0; k < 7; ++k) {
        con.settextposition(2 + k, 1);
        con.cprintf("%s", text::unknown_chip[k]);
    }
    wait_esc(con);
    reset_screen(con);
}

}  // namespace

char identify_chip(Run& run) {
    flash_enable_flash_memory_access(run);
    const char id = try_families(run);
    flash_disable_flash_memory_access(run);
    return id;
}

char DEF_ROMNUM(Run& run) {
    flash_enable_flash_memory_access(run);
    const int16_t id = try_families(run);
    if (id == ROM_UNKNOWN) {
        // No one waits at a batch run to press ESC.
        if (run.Param_Mode == 0)
            show_unknown(run);
        else if (run.Verbose_Mode != 0)
            run.con.printf("%s", text::batch_unknown_chip);
    }
    flash_disable_flash_memory_access(run);
    return static_cast<char>(id & 0xFF);
}

}  // namespace vv
