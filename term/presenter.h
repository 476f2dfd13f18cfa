// The cell screen drawn on a real terminal through ncursesw: full screen on
// the alternate screen, CP437 as Unicode, the 16 text colours, the hardware
// cursor. Only cells that changed since the last draw are sent.
#pragma once
#include <termios.h>

#include <cstdio>
#include <memory>
#include <string>

#include "seam/screen.h"

namespace vv::term {

class Presenter {
public:
    // Takes over the terminal on `in` and `out` (both the same terminal
    // device). Throws std::runtime_error when curses cannot start on it.
    Presenter(std::FILE* in, std::FILE* out);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Shows the screen, or keeps it for later while the terminal is too small.
    void show(const Screen& screen);
    // The window changed size: asks the terminal for it and draws again.
    void resized();
    // The program is about to stop itself: the terminal as it was found,
    // curses kept for continued().
    void suspend();
    // The program was stopped and continued: terminal modes and screen again.
    void continued();
    // One line of the host's own: below the 80x25 screen when the terminal
    // has a row to spare, else over its last row; the cursor at `cursor`.
    void show_prompt(const std::string& text, int cursor);
    // The prompt's row as it was.
    void hide_prompt();
    // The screen cannot be shown; the request for a larger window is.
    bool too_small() const { return too_small_; }

    // Leaves the terminal as it was found. Safe to call more than once.
    void restore();

private:
    struct Curses;

    void redraw_all();
    void draw_size_message();
    void draw_changes();

    std::FILE* out_;
    int fd_;
    termios found_{};
    bool active_ = false;
    bool too_small_ = false;
    bool have_screen_ = false;
    bool shown_valid_ = false;
    int top_ = 0;  // where the 80x25 screen starts on the terminal
    int left_ = 0;
    Screen wanted_{};
    Screen shown_{};
    std::unique_ptr<Curses> curses_;
};

}  // namespace vv::term
