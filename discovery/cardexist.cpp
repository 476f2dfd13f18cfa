#include "discovery/cardexist.h"

#include "discovery/texts.h"
#include "flash/flashsub.h"
#include "ui/window.h"

namespace vv {
namespace {

void print_rows(Console& con, int first_row, const char* const* rows, int count) {
    for (int k = 0; k < count; ++k) {
        con.settextposition(first_row + k, 1);
        con.cprintf("%s", rows[k]);
    }
}

uint8_t show_no_card(Run& run) {
    Console& con = run.con;
    con.setbkcolor(colour::cyan);
    con.clearscreen(0);
    WINDOW_L(con, 8, 25, 16, 54, 14, 1, 0);
    print_rows(con, 2, text::no_card, 7);
    wait_esc(con);
    reset_screen(con);
    return 1;
}

uint8_t select_card(Run& run, int16_t NUM) {
    Console& con = run.con;
    con.setbkcolor(colour::cyan);
    con.clearscreen(0);
    WINDOW_L(con, 7, 25, 17, 54, 14, 1, 0);
    print_rows(con, 2, text::select_head, 3);
    con.settextposition(5, 1);
    con.cprintf(text::select_count, NUM);
    print_rows(con, 6, text::select_tail, 5);
    con.settextposition(9, 24);
    for (;;) {
        const int16_t ret = static_cast<int16_t>(con.bios_keybrd(0));
        if (static_cast<uint16_t>(ret) == key::esc) {
            reset_screen(con);
            return 1;
        }
        const int c = ret & 0xFF;
        if (c >= 0x31 && c <= 0x30 + NUM) {
            run.Card_Index = static_cast<int16_t>(c - 0x31);
            flash_setup(run, static_cast<uint16_t>(run.DeviceID), static_cast<uint16_t>(c - 0x31));
            return 0;
        }
        con.settextposition(9, 24);
    }
}

// Counts the cards of one model, up to the first index not found. Each
// card found is set up in turn, so the last one stays selected.
int16_t count_cards(Run& run, uint16_t device) {
    int16_t num = 0;
    while (num < kMaxCards && flash_setup(run, device, static_cast<uint16_t>(num)) == 0) ++num;
    return num;
}

}  // namespace

uint8_t CARDEXIST(Run& run) {
    int16_t NUM = 0;
    for (uint16_t device = kDeviceK4; device <= kDeviceK6; device += 2) {
        const int16_t num = count_cards(run, device);
        if (NUM != 0 && num != 0) {
            run.con.printf("%s", text::both_models);
            return 1;
        }
        if (num != 0) {
            run.DeviceID = static_cast<int16_t>(device);
            NUM = num;
        }
    }

    if (run.Param_Mode != 0) {
        if (NUM == 0) {
            if (run.Verbose_Mode != 0) run.con.printf("%s", text::batch_no_card);
            return 1;
        }
        run.DeviceCount = NUM;
        return 0;
    }

    if (NUM == 0) return show_no_card(run);
    run.Card_Total = NUM;
    run.Card_Index = 0;
    if (NUM == 1) {
        flash_setup(run, static_cast<uint16_t>(run.DeviceID), 0);
        return 0;
    }
    return select_card(run, NUM);
}

}  // namespace vv
