/*
 * Draws a grid of character cells with wide-character ncurses and gives the terminal back as it
 * was found. The constructor saves modes and locale, starts curses and prepares colours and one
 * glyph per byte value. After that show() stores the wanted screen, and draw_changes() puts only
 * the cells that differ from shown_, the copy of what was last drawn. redraw_all() drops that copy
 * and repaints; resizing, continuing and hiding the prompt go through it. suspend() and
 * continued() pair up around a stop, while restore() ends the session.
 */
#include "term/presenter.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <string>

#include "host/cp437.h"
#include "term/colours.h"
#include "term/glyphs.h"
#include "term/signals.h"
#include "term/size_message.h"

namespace vv::term {
namespace {

bool locale_is_utf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// Whether the user's environment names a character set. A bare C or POSIX
// locale usually means nobody chose one, on terminals that speak UTF-8.
bool locale_chosen() {
    // The first variable that is set and not empty decides, in the order setlocale itself uses:
    // LC_ALL=C with LANG=de_DE.UTF-8 returns false.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(name);
        if (v != nullptr && *v != '\0')
            return std::strcmp(v, "C") != 0 && std::strcmp(v, "POSIX") != 0;
    }
    return false;
}

std::string terminfo_string(const char* cap) {
    const char* s = tigetstr(cap);
    // tigetstr returns null for a capability the terminal lacks and -1 for a name that is no
    // string capability; both become an empty string.
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    return s;
}

}  // namespace

struct Presenter::Curses {
    SCREEN* screen = nullptr;
    ColourMode mode = ColourMode::none;
    std::string old_locale;
    // A glyph is a Unicode character the terminal can show in one column,
    // else a line-drawing or ASCII stand-in.
    struct Glyph {
        // Zero means that `narrow` is the one to draw.
        wchar_t wide;
        chtype narrow;
    };
    Glyph glyphs[256];

    // Must run after the locale is set and newterm has succeeded: wcwidth and wcrtomb follow the
    // current locale, and NCURSES_ACS reads a table that curses fills for the terminal.
    void build_glyphs() {
        const bool utf8 = locale_is_utf8();
        for (int b = 0; b < 256; ++b) {
            const auto w = static_cast<wchar_t>(host::cp437_to_unicode(static_cast<uint8_t>(b)));
            bool ok = wcwidth(w) == 1;
            // Outside UTF-8 a character can be one column wide and still have no bytes in the
            // locale's character set, so a trial conversion decides.
            if (ok && !utf8) {
                char bytes[MB_LEN_MAX];
                std::mbstate_t state{};
                ok = std::wcrtomb(bytes, w, &state) != static_cast<size_t>(-1);
            }
            const char acs = line_drawing_for(static_cast<uint8_t>(b));
            if (ok)
                glyphs[b] = {w, 0};
            else
                glyphs[b] = {0, acs != 0 ? NCURSES_ACS(acs) : static_cast<chtype>('?')};
        }
    }

    void start_colours() {
        if (has_colors()) start_color();
        // COLORS and COLOR_PAIRS hold the terminal's numbers only once start_color has run.
        mode = colour_mode(has_colors(), COLORS, COLOR_PAIRS);
        if (mode == ColourMode::none) return;
        // Pair 0 is black on black like every other pair: nothing is left to
        // the terminal's own default colours.
        assume_default_colors(COLOR_BLACK, COLOR_BLACK);
        for (int p = 1; p < pair_count(mode); ++p) {
            const PairColours c = pair_colours(mode, p);
            init_pair(static_cast<short>(p), c.fg, c.bg);
        }
    }

    attr_t attributes(const CellLook& look) const {
        attr_t a = A_NORMAL;
        if (look.bold) a |= A_BOLD;
        if (look.blink) a |= A_BLINK;
        if (look.reverse) a |= A_REVERSE;
        return a;
    }

    void put(int row, int col, Cell cell) const {
        const CellLook look = look_of(mode, cell.attr);
        const attr_t a = attributes(look);
        const Glyph& g = glyphs[cell.ch];
        if (g.wide != 0) {
            const wchar_t text[2] = {g.wide, 0};
            cchar_t cc;
            setcchar(&cc, text, a, static_cast<short>(look.pair), nullptr);
            mvadd_wch(row, col, &cc);
        } else {
            mvaddch(row, col, g.narrow | a | COLOR_PAIR(look.pair));
        }
    }
};

Presenter::Presenter(std::FILE* in, std::FILE* out)
    : out_(out), fd_(fileno(out)), curses_(std::make_unique<Curses>()) {
    // Read before curses changes anything, because found_ is what restore(), suspend() and the
    // crash handler put back.
    if (tcgetattr(fd_, &found_) != 0) throw std::runtime_error("cannot read the terminal's modes");
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0')
        throw std::runtime_error("TERM is not set; the terminal's type is needed to draw the screen");

    curses_->old_locale = std::setlocale(LC_CTYPE, nullptr);
    // Curses takes its output encoding from the locale, so this has to come before newterm.
    std::setlocale(LC_CTYPE, "");
    if (!locale_is_utf8() && !locale_chosen()) std::setlocale(LC_CTYPE, "C.UTF-8");

    // The window's real size, not a LINES or COLUMNS left in the environment.
    use_tioctl(TRUE);
    std::fflush(out);
    curses_->screen = newterm(nullptr, out, in);
    if (curses_->screen == nullptr) {
        std::setlocale(LC_CTYPE, curses_->old_locale.c_str());
        throw std::runtime_error(std::string("the terminal type \"") + term + "\" is not known");
    }
    // Set before the check below so that restore() does its work there: the destructor does not
    // run when a constructor throws.
    active_ = true;
    // A screen of cells needs a cursor that can go to any cell.
    if (terminfo_string("cup").empty()) {
        restore();
        throw std::runtime_error(std::string("the terminal type \"") + term +
                                 "\" cannot move the cursor; a full-screen terminal is needed");
    }

    cbreak();  // keeps ISIG: Ctrl-C still raises SIGINT
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);  // escape sequences are decoded by the front end
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    // Ctrl-S and Ctrl-Q are keys here, not flow control; Ctrl-V and Ctrl-O
    // are not the line discipline's either.
    termios modes;
    if (tcgetattr(fd_, &modes) == 0) {
        modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
        modes.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
        tcsetattr(fd_, TCSADRAIN, &modes);
    }
    // Records the modes set above, IXON and IEXTEN off included, as those that reset_prog_mode()
    // brings back in continued().
    def_prog_mode();
    curs_set(1);
    curses_->start_colours();
    curses_->build_glyphs();

    // Looked up now, since terminfo calls do not belong in a signal handler: attributes off,
    // cursor visible, alternate screen left.
    const std::string leave =
        terminfo_string("sgr0") + terminfo_string("cnorm") + terminfo_string("rmcup");
    arm_crash_restore(fd_, found_, leave);

    too_small_ = LINES < kNeededRows || COLS < kNeededCols;
    redraw_all();
}

Presenter::~Presenter() { restore(); }

// active_ makes a second call do nothing. endwin() needs the screen that delscreen() frees, and
// the found modes go back after the flush so that curses' last output is sent first.
void Presenter::restore() {
    if (!active_) return;
    active_ = false;
    disarm_crash_restore();
    endwin();
    delscreen(curses_->screen);
    curses_->screen = nullptr;
    std::fflush(out_);
    tcsetattr(fd_, TCSADRAIN, &found_);
    std::setlocale(LC_CTYPE, curses_->old_locale.c_str());
}

void Presenter::show(const Screen& screen) {
    wanted_ = screen;
    have_screen_ = true;
    if (!too_small_) draw_changes();
}

void Presenter::resized() {
    winsize ws{};
    // If the size cannot be read or is zero, curses keeps its own, and the repaint below still
    // happens.
    if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resize_term(ws.ws_row, ws.ws_col);
    too_small_ = LINES < kNeededRows || COLS < kNeededCols;
    redraw_all();
}

// The curses screen and active_ stay, so continued() can go on; the first refresh after endwin()
// returns to full-screen mode.
void Presenter::suspend() {
    if (!active_) return;
    endwin();
    std::fflush(out_);
    tcsetattr(fd_, TCSADRAIN, &found_);
}

void Presenter::continued() {
    if (!active_) return;
    reset_prog_mode();
    resized();
}

void Presenter::show_prompt(const std::string& text, int cursor) {
    const int row = LINES - 1;
    const CellLook look = look_of(curses_->mode, 0x70);  // black on light grey
    attrset(curses_->attributes(look) | COLOR_PAIR(look.pair));
    // Padding with COLS blanks and cutting at COLS overwrites the whole row: on 80 columns a
    // 10-character text is followed by 70 blanks.
    mvaddnstr(row, 0, (text + std::string(static_cast<size_t>(std::max(COLS, 1)), ' ')).c_str(), COLS);
    attrset(A_NORMAL);
    move(row, std::min(cursor, COLS - 1));
    refresh();
}

void Presenter::hide_prompt() { redraw_all(); }

void Presenter::redraw_all() {
    erase();
    clearok(curscr, TRUE);
    // erase() blanked the cells, so a comparison with shown_ would skip some that need drawing.
    shown_valid_ = false;
    // A larger terminal shows the screen in its middle, blank around it.
    top_ = too_small_ ? 0 : (LINES - kRows) / 2;
    // On 100 columns an 80-column screen starts at (100 - 80) / 2 = 10; an odd spare column ends
    // up on the right.
    left_ = too_small_ ? 0 : (COLS - kCols) / 2;
    if (too_small_) {
        draw_size_message();
    } else if (have_screen_) {
        draw_changes();
    } else {
        refresh();
    }
}

void Presenter::draw_size_message() {
    const std::vector<std::string> lines = size_message(COLS, LINES);
    const CellLook look = look_of(curses_->mode, 0x07);
    attrset(curses_->attributes(look) | COLOR_PAIR(look.pair));
    const int shown = std::min(static_cast<int>(lines.size()), LINES);
    for (int k = 0; k < shown; ++k) mvaddnstr(k, 0, lines[k].c_str(), COLS);
    attrset(A_NORMAL);
    move(std::min(shown, LINES - 1), 0);
    refresh();
}

void Presenter::draw_changes() {
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            const Cell& want = wanted_.cells[r][c];
            const Cell& have = shown_.cells[r][c];
            if (!shown_valid_ || want.ch != have.ch || want.attr != have.attr)
                curses_->put(top_ + r, left_ + c, want);
        }
    }
    shown_ = wanted_;
    shown_valid_ = true;
    // The wanted cursor counts from 1 and curses from 0. Clamping keeps it on the screen: row 0
    // becomes 1 and lands on top_.
    const int row = std::clamp(wanted_.cursor_row, 1, kRows);
    const int col = std::clamp(wanted_.cursor_col, 1, kCols);
    move(top_ + row - 1, left_ + col - 1);
    refresh();
}

}  // namespace vv::term
