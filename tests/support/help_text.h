// The help text as the user sees it, line by line: the one place every
// test takes it from.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace vv::test {

inline const std::vector<std::string> kHelpLines = {
    "Syntax: VEROVAVE /? - help",
    "                 /v - Verbose mode, count/fail/pass messages",
    "",
    "                 /f x:\\filename.bin - Flash bin image to BIOS",
    "                 /l - List cards, flash chips and what their ROMs hold",
    "                 /i x:\\filename.bin - Examine bin image, say why it is refused",
    "                 /c x:\\filename.bin - Compare BIOS with bin image, no flashing",
    "                 /b x:\\backup#.bin - Backup BIOS of each card, # = card number",
    "                 --version - Program name and version",
};

// The first `lines` lines (all by default), each ended with `end`.
inline std::string help_text(const char* end, size_t lines = kHelpLines.size()) {
    std::string text;
    for (size_t k = 0; k < lines && k < kHelpLines.size(); ++k) text += kHelpLines[k] + end;
    return text;
}

}  // namespace vv::test
