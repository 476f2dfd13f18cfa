/*
 * Maps PC attribute bytes to terminal colours. colour_mode picks a mode, pair_colours gives the
 * two colours of each pair number, and look_of turns an attribute into such a number, so both must
 * use the same numbering.
 */
#include "term/colours.h"

namespace vv::term {
namespace {

// Swaps bits 0 and 2, red and blue: BIOS 3 (cyan) becomes 6.
constexpr int16_t kAnsiOfBios[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr bool is_light_background(uint8_t bg) { return bg == 2 || bg == 3 || bg == 6 || bg == 7; }

}  // namespace

ColourMode colour_mode(bool has_colours, int colours, int pairs) {
    if (!has_colours) return ColourMode::none;
    // Both counts must suffice: 16 colours with only 64 pairs falls through to eight.
    if (colours >= 16 && pairs >= pair_count(ColourMode::sixteen)) return ColourMode::sixteen;
    if (colours >= 8 && pairs >= pair_count(ColourMode::eight)) return ColourMode::eight;
    return ColourMode::none;
}

int16_t ansi_colour(uint8_t bios) {
    return static_cast<int16_t>(kAnsiOfBios[bios & 7] + ((bios & 8) != 0 ? 8 : 0));
}

int pair_count(ColourMode mode) {
    switch (mode) {
    case ColourMode::sixteen: return 8 * 16;
    case ColourMode::eight: return 8 * 8;
    case ColourMode::none: return 0;
    }
    return 0;
}

PairColours pair_colours(ColourMode mode, int pair) {
    // Undoes look_of's background * 16 + text: pair 30 is text 14 on background 1.
    const int text_colours = mode == ColourMode::sixteen ? 16 : 8;
    return {ansi_colour(static_cast<uint8_t>(pair % text_colours)),
            ansi_colour(static_cast<uint8_t>(pair / text_colours))};
}

// Bit 7 is the blink bit of the PC's default text mode.
CellLook look_of(ColourMode mode, uint8_t attr) {
    const uint8_t fg = attr & 0x0F;
    const uint8_t bg = (attr >> 4) & 0x07;
    const bool blink = (attr & 0x80) != 0;
    switch (mode) {
    case ColourMode::sixteen: return {bg * 16 + fg, false, blink, false};
    // The bright bit moves into bold: 0x1E gives pair 14, bold.
    case ColourMode::eight: return {bg * 8 + (fg & 7), fg >= 8, blink, false};
    case ColourMode::none: return {0, fg >= 8, blink, is_light_background(bg)};
    }
    return {0, false, false, false};
}

}  // namespace vv::term
