// Framed boxes with a drop shadow; the box stays the current text window.
#pragma once
#include <cstdint>

#include "ui/console.h"

namespace vv {

// Code page 437 box characters.
namespace glyph {
constexpr char hline = '\xCD';        // ═
constexpr char vline = '\xBA';        // ║
constexpr char top_left = '\xC9';     // ╔
constexpr char top_right = '\xBB';    // ╗
constexpr char bottom_left = '\xC8';  // ╚
constexpr char bottom_right = '\xBC'; // ╝
}  // namespace glyph

void WINDOW_L(Console& con, int8_t TOP, int8_t LEFT, int8_t BOTTOM, int8_t RIGHT,
              int8_t TEXTCOLOR, int8_t BKCOLOR, int8_t SHADOW);

// The standard dialog box: rows 13-20, columns 21-60, yellow on light grey.
void MSG_BOX(Console& con);

}  // namespace vv
