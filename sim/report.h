// verovave-sim's own messages on standard error, one line each.
#pragma once
#include <string>
#include <string_view>

namespace vv::sim {

// `text` safe to show on a terminal: CR, LF and tab as \r \n \t, other
// control characters (C0, DEL, C1) and bytes that are not UTF-8 as \xNN.
// Valid UTF-8 and the backslash stay as they are.
std::string printable(std::string_view text);

// Writes "verovave-sim: <message>" as one line, through printable().
void report(std::string_view message);

}  // namespace vv::sim
