// The help text as the user sees it, line by line, from the program's own
// switch table: the one place every test takes it from.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "app/switches.h"

namespace vv::test {

// Each line without its end; the blank line after "/v" is a line of its own.
inline std::vector<std::string> help_lines() {
    std::vector<std::string> lines;
    for (const Switch& s : kSwitches) {
        if (s.help == nullptr) continue;
        std::string text = s.help;
        for (size_t end; (end = text.find("\r\n")) != std::string::npos; text.erase(0, end + 2))
            lines.push_back(text.substr(0, end));
    }
    return lines;
}

inline const std::vector<std::string> kHelpLines = help_lines();

// The first `lines` lines (all by default), each ended with `end`.
inline std::string help_text(const char* end, size_t lines = kHelpLines.size()) {
    std::string text;
    for (size_t k = 0; k < lines && k < kHelpLines.size(); ++k) text += kHelpLines[k] + end;
    return text;
}

}  // namespace vv::test
