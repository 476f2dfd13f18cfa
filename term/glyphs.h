// Stand-ins for code page 437 glyphs on a terminal whose character set lacks
// them (a locale that is not UTF-8).
#pragma once
#include <cstdint>

namespace vv::term {

// The VT100 line-drawing character (its letter in terminfo's acsc) that
// comes closest to the glyph; 0 when none does. Double lines become single.
char line_drawing_for(uint8_t cp437);

}  // namespace vv::term
