/*
 * Keeps a cell screen in memory with its cursor, colours and text window, and hands it to the
 * Platform. Callers give positions relative to the window, while screen_ holds the cursor in
 * absolute, 1-based screen positions. Formatted text goes through teletype into the cells, then
 * changed() presents the screen. Until the first clearscreen nothing is presented by changed(),
 * and cprintf writes to standard output instead. changed_rows gathers one bit for each touched row
 * between two presents.
 */
#include "ui/console.h"

#include "ui/format.h"

namespace vv {

Console::Console(Platform& platform) : pf_(platform) {
    for (auto& row : screen_.cells)
        for (auto& cell : row) cell = Cell{' ', 0x07};
    screen_.cursor_row = 1;
    screen_.cursor_col = 1;
    screen_.changed_rows = kAllRows;
}

void Console::settextwindow(int top, int left, int bottom, int right) {
    top_ = top;
    left_ = left;
    bottom_ = bottom;
    right_ = right;
    screen_.cursor_row = top_;
    screen_.cursor_col = left_;
    changed();
}

void Console::settextposition(int row, int col) {
    // Row 1 is the window's own top row: with top_ at 13, row 2 is screen row 14.
    screen_.cursor_row = top_ + row - 1;
    screen_.cursor_col = left_ + col - 1;
    changed();
}

void Console::settextcolor(int colour) { text_ = static_cast<uint8_t>(colour & 0x0F); }
void Console::setbkcolor(int colour) { back_ = static_cast<uint8_t>(colour & 0x07); }

void Console::clearscreen(int area) {
    // The colours reach the screen only here, since teletype leaves a cell's attribute alone.
    // Background 7 with text 14 gives 7 * 16 + 14 = 0x7E.
    const uint8_t attr = static_cast<uint8_t>(back_ * 16 + text_);
    const bool whole = area == 0;
    for (int r = whole ? 1 : top_; r <= (whole ? kRows : bottom_); ++r) {
        for (int c = whole ? 1 : left_; c <= (whole ? kCols : right_); ++c)
            screen_.cells[r - 1][c - 1] = Cell{' ', attr};
        screen_.changed_rows |= 1u << (r - 1);
    }
    screen_.cursor_row = top_;
    screen_.cursor_col = left_;
    // Must be set before changed(), or the first clear would not be presented. Nothing sets it
    // back.
    full_screen_ = true;
    changed();
}

void Console::changed() {
    // Leaving before the reset keeps the rows marked, so the first present still reports them.
    if (!full_screen_) return;
    pf_.present(screen_);
    screen_.changed_rows = 0;
}

// The BIOS teletype: only the character changes, the cell keeps its colours;
// the window does not limit it.
void Console::teletype(uint8_t c) {
    switch (c) {
    case '\r':
        // Column 1 of the screen, not the left edge of the window.
        screen_.cursor_col = 1;
        return;
    case '\n':
        line_feed();
        return;
    case '\b':
        if (screen_.cursor_col > 1) --screen_.cursor_col;
        return;
    case '\a':
        return;
    default:
        break;
    }
    screen_.cells[screen_.cursor_row - 1][screen_.cursor_col - 1].ch = c;
    screen_.changed_rows |= 1u << (screen_.cursor_row - 1);
    // The wrap comes as soon as the last column is filled, so a character in the bottom right cell
    // scrolls the screen.
    if (++screen_.cursor_col > kCols) {
        screen_.cursor_col = 1;
        line_feed();
    }
}

void Console::line_feed() {
    if (screen_.cursor_row < kRows) {
        ++screen_.cursor_row;
        return;
    }
    // The new bottom row takes the colours found under the cursor column, read before that row is
    // blanked. The cursor stays on the last row.
    const uint8_t attr = screen_.cells[kRows - 1][screen_.cursor_col - 1].attr;
    for (int r = 0; r < kRows - 1; ++r)
        for (int c = 0; c < kCols; ++c) screen_.cells[r][c] = screen_.cells[r + 1][c];
    for (int c = 0; c < kCols; ++c) screen_.cells[kRows - 1][c] = Cell{' ', attr};
    screen_.changed_rows = kAllRows;
}

void Console::vcprintf(const char* fmt, va_list args) {
    // In full-screen mode cprintf goes to the cells and not to standard output, so quiet does not
    // hold it back there.
    if (quiet_ && !full_screen_) return;
    char text[256];
    size_t n = vformat(text, sizeof text, fmt, args);
    for (size_t k = 0; k < n; ++k) teletype(static_cast<uint8_t>(text[k]));
    if (!full_screen_) pf_.write_stdout(text, n);
    changed();
}

void Console::cprintf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vcprintf(fmt, args);
    va_end(args);
}

void Console::vprint(Stream stream, const char* fmt, va_list args) {
    if (quiet_ && stream == Stream::out) return;
    char text[256];
    // At most 255 characters come back, so even if each were a line feed the doubled text, 510
    // bytes, fits in out.
    size_t n = vformat(text, sizeof text, fmt, args);
    // The C runtime's text mode: every line feed leaves as CR LF.
    char out[512];
    size_t m = 0;
    for (size_t k = 0; k < n; ++k) {
        if (text[k] == '\n') out[m++] = '\r';
        out[m++] = text[k];
    }
    for (size_t k = 0; k < m; ++k) teletype(static_cast<uint8_t>(out[k]));
    if (stream == Stream::out) pf_.write_stdout(out, m);
    else pf_.write_stderr(out, m);
    changed();
}

void Console::printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vprint(Stream::out, fmt, args);
    va_end(args);
}

void Console::eprintf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vprint(Stream::err, fmt, args);
    va_end(args);
}

int Console::getche() {
    int c;
    // An extended key has character code 0 and takes two calls: for the word 0x4800 the first
    // returns 0, the next returns 0x48 without reading a key. -1 marks that nothing is kept.
    if (pending_scan_ >= 0) {
        c = pending_scan_;
        pending_scan_ = -1;
    } else {
        uint16_t word = pf_.read_key(screen_, KeyWait::getche);
        c = word & 0xFF;
        if (c == 0) pending_scan_ = word >> 8;
    }
    teletype(static_cast<uint8_t>(c));
    changed();
    return c;
}

uint16_t Console::bios_keybrd(int /*service*/) {
    return pf_.read_key(screen_, KeyWait::bios_keybrd);
}

void reset_screen(Console& con) {
    // Window and colours come first, because clearscreen(2) fills just the current window with the
    // current colours.
    con.settextwindow(1, 1, 25, 80);
    con.setbkcolor(0);
    con.settextcolor(7);
    con.clearscreen(2);
}

void wait_enter(Console& con) {
    // The whole word is compared, so character 0x0D with another scan code does not end the wait;
    // other keys are dropped.
    while (con.bios_keybrd(0) != key::enter) {
    }
}

void wait_esc(Console& con) {
    while (con.bios_keybrd(0) != key::esc) {
    }
}

}  // namespace vv
