// The US keyboard layout: which key, by its scan code, types a character.
// Key scripts and the terminal both turn characters into BIOS key words.
#pragma once
#include <cstdint>
#include <string_view>

namespace vv::host {

// Each row's unshifted and shifted characters, from the scan code of the
// row's first key on.
struct KeyRow {
    uint8_t first_scan;
    std::string_view unshifted;
    std::string_view shifted;
};

constexpr KeyRow kUsRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

constexpr uint16_t kSpaceKey = 0x3920;

// The key word of a printable ASCII character; 0 when no key types it.
constexpr uint16_t us_key_word(char c) {
    if (c == ' ') return kSpaceKey;
    for (const KeyRow& row : kUsRows) {
        for (size_t k = 0; k < row.unshifted.size(); ++k) {
            if (row.unshifted[k] == c || row.shifted[k] == c)
                return static_cast<uint16_t>((row.first_scan + k) << 8 | static_cast<uint8_t>(c));
        }
    }
    return 0;
}

}  // namespace vv::host
