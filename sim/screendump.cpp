/*
 * Turns a cell screen into text: a header with number, kind and cursor, then the characters as
 * UTF-8, then the attributes in hex, row by row in the same order.
 */
#include "sim/screendump.h"

#include <cstdio>

#include "host/cp437.h"

namespace vv::sim {

std::string screen_dump(const Screen& screen, int number, const char* kind) {
    std::string out = "@screen " + std::to_string(number) + " " + kind + " cursor=" +
                      std::to_string(screen.cursor_row) + "," +
                      std::to_string(screen.cursor_col) + "\n";
    for (const auto& row : screen.cells) {
        for (const Cell& cell : row) host::append_utf8(out, host::cp437_to_unicode(cell.ch));
        out += '\n';
    }
    out += "@attrs\n";
    // Two hex digits and the terminating zero.
    char hex[3];
    for (const auto& row : screen.cells) {
        for (const Cell& cell : row) {
            std::snprintf(hex, sizeof hex, "%02X", cell.attr);
            out += hex;
        }
        out += '\n';
    }
    return out;
}

}  // namespace vv::sim
