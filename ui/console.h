// The text console of a DOS C runtime over the cell screen: text window,
// cursor, colours taken from the last clear, cprintf through DOS direct
// console output, getche with its two-read extended keys, _bios_keybrd.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "seam/platform.h"
#include "seam/screen.h"

namespace vv {

// Key words of the BIOS keyboard service.
namespace key {
constexpr uint16_t enter = 0x1C0D;
constexpr uint16_t esc = 0x011B;
constexpr uint16_t backspace = 0x0E08;
}  // namespace key

class Console {
public:
    explicit Console(Platform& platform);

    void settextwindow(int top, int left, int bottom, int right);
    void settextposition(int row, int col);
    // The cursor relative to the text window, as settextposition takes it.
    int textrow() const { return screen_.cursor_row - top_ + 1; }
    int textcol() const { return screen_.cursor_col - left_ + 1; }
    void settextcolor(int colour);
    void setbkcolor(int colour);
    void clearscreen(int area);  // 0: whole screen, 2: current window
    void cprintf(const char* fmt, ...);
    void printf(const char* fmt, ...);
    // printf to standard error, which DOS also shows on the console.
    void eprintf(const char* fmt, ...);
    // From now on printf and cprintf write nothing: standard output is
    // another writer's (the results for scripts). Standard error stays.
    void quiet_stdout() { quiet_ = true; }
    int getche();
    uint16_t bios_keybrd(int service);

    const Screen& screen() const { return screen_; }

private:
    enum class Stream : uint8_t { out, err };
    void vcprintf(const char* fmt, va_list args);
    void vprint(Stream stream, const char* fmt, va_list args);
    void teletype(uint8_t c);
    void line_feed();
    void changed();

    Platform& pf_;
    Screen screen_;
    int top_ = 1, left_ = 1, bottom_ = kRows, right_ = kCols;
    uint8_t text_ = colour::light_grey;
    uint8_t back_ = colour::black;
    bool quiet_ = false;
    bool full_screen_ = false;  // set by the first clear; a plain stream before
    int pending_scan_ = -1;     // second half of an extended key for getche
};

// Shared sequences.
void reset_screen(Console& con);
void wait_enter(Console& con);
void wait_esc(Console& con);

}  // namespace vv
