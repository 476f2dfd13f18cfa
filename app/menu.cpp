#include "app/menu.h"

#include "app/dialogs.h"
#include "app/exit_codes.h"
#include "app/operations.h"
#include "app/verovave.h"
#include "ui/format.h"
#include "ui/window.h"

namespace vv {
namespace {

struct PanelRow {
    int row;
    const char* text;
};

constexpr PanelRow kMenuRows[] = {
    {3, "\xBA      TALVERO QUARN 66       \xBA"},
    {5, "\xBA Flash Memory Utility v1.04  \xBA"},
    {7, "\xCC\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
        "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB9"},
    {9, "\xBA  1. Backup BIOS To File     \xBA"},
    {10, "\xBA                             \xBA"},
    {12, "\xBA  2. Update BIOS From File   \xBA"},
    {13, "\xBA                             \xBA"},
    {15, "\xBA  3. Exit                    \xBA"},
    {19, "\xBA                             \xBA"},
    {20, "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD Please Select:  \xCD\xCD\xCD\xCD\xCD\xBC"},
};

constexpr int kSelectRow = 20;
constexpr int kSelectCol = 24;

// What the program found, before the technician touches anything.
void draw_notices(Run& run) {
    Console& con = run.con;
    char line[40];
    format(line, sizeof line, "Card %d of %d, ID %X", run.cards.Card_Index + 1,
           run.cards.DeviceCount, static_cast<uint16_t>(run.cards.DeviceID));
    con.settextposition(3, 5);
    con.cprintf("%-23s", line);
    const ChipFamily* family = family_for(run.ROM_NUMBER);
    format(line, sizeof line, "Flash: %s", family != nullptr ? family->name : "unknown");
    con.settextposition(5, 5);
    con.cprintf("%-23s", line);
    format(line, sizeof line, "ROM size limit: %d KB", run.fs.bios_size);
    con.settextposition(7, 5);
    con.cprintf("%-23s", line);
}

}  // namespace

void DISPLAY_M(Run& run) {
    Console& con = run.con;
    con.setbkcolor(colour::cyan);
    con.clearscreen(0);
    WINDOW_L(con, 3, 5, 22, 34, 7, 1, 0);
    draw_notices(run);
    WINDOW_L(con, 3, 45, 22, 75, 7, 1, 0);
    for (const PanelRow& r : kMenuRows) {
        con.settextposition(r.row, 1);
        con.cprintf("%s", r.text);
    }
    con.settextposition(kSelectRow, kSelectCol);
}

char menu_loop(Run& run) {
    for (;;) {
        DISPLAY_M(run);
        run.con.settextposition(kSelectRow, kSelectCol);
        const int choice = run.con.getche();
        if (choice == '1') {
            show_backup_result(run, backup_card(run));
        } else if (choice == '2') {
            show_update_result(run, update_card(run));
        } else if (choice == '3') {
            reset_screen(run.con);
            return main_end(run, kExitDone);
        } else {
            show_select_error(run);
        }
    }
}

}  // namespace vv
