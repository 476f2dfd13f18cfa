#include "support/fake_platform.h"

namespace vv::test {

std::string row_text(const Screen& s, int row, int from, int to) {
    std::string out;
    for (int c = from; c <= to; ++c) out += static_cast<char>(s.at(row, c).ch);
    return out;
}

std::string row_attrs(const Screen& s, int row, int from, int to) {
    std::string out;
    for (int c = from; c <= to; ++c) out += static_cast<char>(s.at(row, c).attr);
    return out;
}

}  // namespace vv::test
