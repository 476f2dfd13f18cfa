// Framed boxes with a drop shadow; the box stays the current text window.
#pragma once
#include <cstddef>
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

// A text at its (row, column) in a box.
struct BoxText {
    int8_t row;
    int8_t col;
    const char* text;
};

// MSG_BOX with its texts, printed in the order given.
void show_msg_box(Console& con, const BoxText* texts, size_t count);
template <size_t N>
void show_msg_box(Console& con, const BoxText (&texts)[N]) {
    show_msg_box(con, texts, N);
}

}  // namespace vv
