// One-line entry of a file name inside the standard dialog box.
#pragma once
#include <cstdint>

#include "ui/console.h"

namespace vv {

constexpr int kInputMax = 33;  // characters the field takes

// The BIOS key word as its two bytes.
struct CHAR {
    uint8_t al;  // character code
    uint8_t ah;  // scan code
};
union INKEY {
    uint16_t ax;
    CHAR p;
};

// 0: a line of 1 to 33 characters stands in buf, NUL-terminated.
// 1: ESC; buf may hold what was typed, unterminated.
uint8_t INPUT(Console& con, char* buf);

}  // namespace vv
