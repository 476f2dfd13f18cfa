/*
 * Prints the emulator's messages so that their content cannot steer the terminal. report() passes
 * the text through printable(), which walks it one UTF-8 sequence at a time, copies what can be
 * shown and spells out the rest as escapes.
 */
#include "sim/report.h"

#include <cstdint>
#include <cstdio>

namespace vv::sim {
namespace {

// Length of the well-formed UTF-8 sequence at s[k] (no overlongs, no
// surrogates, nothing above U+10FFFF), 0 when there is none.
size_t utf8_length(std::string_view s, size_t k) {
    const auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t lead = b(k);
    size_t n = 0;
    uint8_t lo = 0x80;
    uint8_t hi = 0xBF;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) n = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) n = 4;
    else return 0;
    // Only the second byte's range depends on the lead byte. E0 80 80 would be an overlong form,
    // and the raised lower bound refuses it.
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
    // The length is tested first, so a sequence cut off by the end of the text is refused before
    // b() reads past it.
    if (k + n > s.size() || b(k + 1) < lo || b(k + 1) > hi) return 0;
    for (size_t i = 2; i < n; ++i)
        if (b(k + i) < 0x80 || b(k + i) > 0xBF) return 0;
    return n;
}

void append_hex(std::string* out, uint8_t byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    *out += "\\x";
    *out += kDigits[byte >> 4];
    *out += kDigits[byte & 0xF];
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    for (size_t k = 0; k < text.size();) {
        const auto c = static_cast<uint8_t>(text[k]);
        const size_t n = utf8_length(text, k);
        if (n == 0) {
            append_hex(&out, c);
            // Skips one byte only, as the next may start a good sequence: C3 41 comes out as
            // \xC3A.
            k += 1;
            continue;
        }
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            append_hex(&out, c);
        } else if (c == 0xC2 && static_cast<uint8_t>(text[k + 1]) < 0xA0) {  // U+0080..U+009F
            append_hex(&out, c);
            append_hex(&out, static_cast<uint8_t>(text[k + 1]));
        } else {
            out.append(text.substr(k, n));
        }
        k += n;
    }
    return out;
}

void report(std::string_view message) {
    // The newline is added after the escaping, so it is the only real one in the line.
    const std::string line = "verovave-sim: " + printable(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace vv::sim
