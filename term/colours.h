// How a cell's attribute byte looks on a terminal: the BIOS colour order
// (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light
// grey, 8-15 their bright forms) is not the terminal's (ANSI: red is 1,
// blue 4), and terminals differ in how many colours they offer.
#pragma once
#include <cstdint>

namespace vv::term {

enum class ColourMode : uint8_t {
    sixteen,  // every text colour as its own terminal colour
    eight,    // bright text as bold over the eight base colours
    none,     // no colours: bold and reverse video only
};

// The richest mode that the terminal's colour and colour-pair counts allow.
ColourMode colour_mode(bool has_colours, int colours, int pairs);

// Terminal (ANSI) colour number of a BIOS colour, 0-15.
int16_t ansi_colour(uint8_t bios);

// One colour pair per background and text colour that a cell can have;
// pair 0 is black on black. Number of pairs the mode uses:
int pair_count(ColourMode mode);

struct PairColours {
    int16_t fg;  // terminal colour numbers
    int16_t bg;
};
PairColours pair_colours(ColourMode mode, int pair);

struct CellLook {
    int pair;
    bool bold;
    bool blink;
    bool reverse;
};
CellLook look_of(ColourMode mode, uint8_t attr);

}  // namespace vv::term
