#include "app/interactive_report.h"

#include "app/progress.h"
#include "app/texts.h"
#include "ui/format.h"
#include "ui/input.h"

namespace vv {
namespace {

void print_rows(Console& con, int first_row, const char* const* rows, int count) {
    for (int k = 0; k < count; ++k) {
        con.settextposition(first_row + k, 1);
        con.cprintf("%s", rows[k]);
    }
}

// A warning box on the cyan screen, left with ESC: the heading and the
// warning line, the two rows that say what is wrong, the way out.
void show_warning(Console& con, int8_t left, const char* const (&rows)[2]) {
    con.setbkcolor(colour::cyan);
    con.clearscreen(0);
    WINDOW_L(con, 8, left, 16, static_cast<int8_t>(left + 29), 14, 1, 0);
    print_rows(con, 2, text::warning_head, 4);
    print_rows(con, 6, rows, 2);
    print_rows(con, 8, &text::esc_exit, 1);
    wait_esc(con);
    reset_screen(con);
}

// The width inside a warning box's double lines.
constexpr int kInnerWidth = 28;

// "║ text… ║": `text` (at most kInnerWidth - 2 characters) one column in.
void box_row(char* row, const char* text) {
    int k = 0;
    row[k++] = '\xBA';
    row[k++] = ' ';
    for (const char* t = text; *t != '\0' && k < kInnerWidth; ++t) row[k++] = *t;
    while (k < kInnerWidth + 1) row[k++] = ' ';
    row[k++] = '\xBA';
    row[k] = '\0';
}

char mark_of(Job job) { return job == Job::backup ? kBackupMark : kUpdateMark; }

}  // namespace

void InteractiveReport::no_card() { show_warning(con_, 25, text::no_card); }

void InteractiveReport::no_pci_bios() { show_warning(con_, 25, text::no_pci_bios); }

void InteractiveReport::no_io_ports() { show_warning(con_, 25, text::no_io_ports); }

void InteractiveReport::unconfigured(Unconfigured what) {
    show_warning(con_, 25, what == Unconfigured::no_window ? text::no_window : text::decoding_off);
}

// The card's place and its holder, each in a row of the box's width.
void InteractiveReport::card_in_use(int16_t, uint16_t location, uint32_t holder) {
    char where[32], by[32];
    format(where, sizeof where, text::in_use_where, location >> 8, (location >> 3) & 0x1F,
           location & 0x7);
    if (holder != 0)
        format(by, sizeof by, text::in_use_by, static_cast<unsigned long>(holder));
    else
        format(by, sizeof by, text::in_use_by_unknown);
    char rows[2][kInnerWidth + 3];
    box_row(rows[0], where);
    box_row(rows[1], by);
    const char* const lines[] = {rows[0], rows[1]};
    show_warning(con_, 25, lines);
}

void InteractiveReport::both_models() { con_.printf("%s", text::both_models); }

void InteractiveReport::config_failed(uint16_t reg, bool write) {
    char what[32];
    format(what, sizeof what, text::config_box_register, reg, write ? "written !!" : "read !!");
    const char* const rows[] = {text::config_box_head, what};
    show_warning(con_, 25, rows);
}

void InteractiveReport::unknown_chip() { show_warning(con_, 23, text::unknown_chip); }

int16_t InteractiveReport::choose_card(int16_t count) {
    if (count == 1) return 0;
    con_.setbkcolor(colour::cyan);
    con_.clearscreen(0);
    WINDOW_L(con_, 7, 25, 17, 54, 14, 1, 0);
    print_rows(con_, 2, text::select_head, 3);
    con_.settextposition(5, 1);
    con_.cprintf(text::select_count, count);
    print_rows(con_, 6, text::select_tail, 5);
    con_.settextposition(9, 24);
    for (;;) {
        const int16_t ret = static_cast<int16_t>(con_.bios_keybrd(0));
        if (static_cast<uint16_t>(ret) == key::esc) {
            reset_screen(con_);
            return kNoCard;
        }
        const int c = ret & 0xFF;
        if (c >= 0x31 && c <= 0x30 + count) return static_cast<int16_t>(c - 0x31);
        con_.settextposition(9, 24);
    }
}

NameAnswer InteractiveReport::ask_name(Job job, char* name) {
    show_msg_box(con_, job == Job::backup ? text::backup_name_box : text::update_name_box);
    return INPUT(con_, name) == 1 ? NameAnswer::cancelled : NameAnswer::given;
}

bool InteractiveReport::retry_disk(DiskPrompt prompt) {
    show_msg_box(con_, prompt == DiskPrompt::write_protected ? text::write_protect_prompt
                                                             : text::insert_prompt);
    for (;;) {
        con_.settextposition(8, 26);
        const int KEY = con_.getche();
        if (KEY == 'N' || KEY == 'n') return false;
        if (KEY == 'Y' || KEY == 'y') return true;
        con_.settextposition(8, 26);
        con_.cprintf(" ");
    }
}

void InteractiveReport::begin_wait(Job job) { draw_wait_box(con_, mark_of(job)); }

void InteractiveReport::step(Job job) { put_mark(con_, mark_of(job)); }

// Shown until ESC, before the result's dialog covers it.
void InteractiveReport::no_memory(Job, uint32_t) {
    show_msg_box(con_, text::no_memory_box);
    wait_esc(con_);
}

// Shown until ESC, before the result's dialog covers it.
void InteractiveReport::device_name(Job, const char*, const char*) {
    show_msg_box(con_, text::device_name_box);
    wait_esc(con_);
}

}  // namespace vv
