/*
 * Word-wraps a sentence with the needed and the actual terminal size into lines that fit the given
 * width.
 */
#include "term/size_message.h"

namespace vv::term {

std::vector<std::string> size_message(int cols, int rows) {
    const std::string text = "VEROVAVE needs a terminal of at least " + std::to_string(kNeededCols) +
                             " columns and " + std::to_string(kNeededRows) +
                             " rows; this one has " + std::to_string(cols) + " columns and " +
                             std::to_string(rows) + " rows. Please make the window larger, or press Ctrl-C to leave.";
    // At least 1, since cutting a word into pieces of zero characters would never end.
    const size_t width = cols > 0 ? static_cast<size_t>(cols) : 1;
    std::vector<std::string> lines;
    std::string line;
    size_t k = 0;
    while (k < text.size()) {
        const size_t end = text.find(' ', k);
        std::string word = text.substr(k, end == std::string::npos ? std::string::npos : end - k);
        k = end == std::string::npos ? text.size() : end + 1;
        // A word stays in this loop until it is placed. At width 5, "VEROVAVE" gives the line
        // "VEROV" and leaves "AVE"; "needs" does not fit behind that (3 + 1 + 5 = 9), so "AVE" is
        // pushed and "needs" starts a new line.
        while (!word.empty()) {
            if (line.empty() && word.size() > width) {
                lines.push_back(word.substr(0, width));
                word.erase(0, width);
            } else if (line.empty()) {
                line = word;
                word.clear();
            } else if (line.size() + 1 + word.size() <= width) {
                line += ' ' + word;
                word.clear();
            } else {
                lines.push_back(line);
                line.clear();
            }
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace vv::term
