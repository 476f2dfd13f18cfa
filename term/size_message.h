// What a terminal too small for the 80x25 screen shows instead of it.
#pragma once
#include <string>
#include <vector>

namespace vv::term {

constexpr int kNeededRows = 25;
constexpr int kNeededCols = 80;

// The request for a larger window, word-wrapped to `cols` columns (a word
// longer than a line is split); no line is longer than `cols`.
std::vector<std::string> size_message(int cols, int rows);

}  // namespace vv::term
