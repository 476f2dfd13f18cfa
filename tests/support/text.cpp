/*
 * Splits text by simple byte rules, without checking that it is valid UTF-8.
 */
#include "support/text.h"

#include <sstream>

namespace vv::test {

std::vector<std::string> utf8_characters(const std::string& s) {
    std::vector<std::string> out;
    for (size_t k = 0; k < s.size();) {
        const auto b = static_cast<unsigned char>(s[k]);
        // The lead byte gives the length: 0xC3 means 2 bytes, 0xE2 means 3. At the end of the
        // string substr returns what is left.
        const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        out.push_back(s.substr(k, n));
        k += n;
    }
    return out;
}

std::string shell_quote(const std::string& s) {
    std::string q = "'";
    // A quote inside closes the string, adds an escaped quote and reopens it.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

}  // namespace vv::test
