#include "term/keys.h"

#include "host/us_keyboard.h"

#include <array>
#include <string_view>

#include "host/cp437.h"

namespace vv::term {
namespace {

constexpr uint8_t kEsc = 0x1B;

constexpr uint16_t kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00;
constexpr uint16_t kHome = 0x4700, kEnd = 0x4F00, kIns = 0x5200, kDel = 0x5300;
constexpr uint16_t kPgUp = 0x4900, kPgDn = 0x5100;
constexpr uint16_t kF1 = 0x3B00, kF2 = 0x3C00, kF3 = 0x3D00, kF4 = 0x3E00, kF5 = 0x3F00;
constexpr uint16_t kF6 = 0x4000, kF7 = 0x4100, kF8 = 0x4200, kF9 = 0x4300, kF10 = 0x4400;

struct KeySequence {
    std::string_view bytes;
    uint16_t word;
};

// What common terminals send for the PC's extended keys: xterm and its
// descendants in cursor and application mode, rxvt, the Linux console.
constexpr KeySequence kSequences[] = {
    {"\x1b[A", kUp},      {"\x1bOA", kUp},      {"\x1b[B", kDown},    {"\x1bOB", kDown},
    {"\x1b[C", kRight},   {"\x1bOC", kRight},   {"\x1b[D", kLeft},    {"\x1bOD", kLeft},
    {"\x1b[H", kHome},    {"\x1bOH", kHome},    {"\x1b[1~", kHome},   {"\x1b[7~", kHome},
    {"\x1b[F", kEnd},     {"\x1bOF", kEnd},     {"\x1b[4~", kEnd},    {"\x1b[8~", kEnd},
    {"\x1b[2~", kIns},    {"\x1b[3~", kDel},    {"\x1b[5~", kPgUp},   {"\x1b[6~", kPgDn},
    {"\x1bOP", kF1},      {"\x1bOQ", kF2},      {"\x1bOR", kF3},      {"\x1bOS", kF4},
    {"\x1b[P", kF1},      {"\x1b[Q", kF2},      {"\x1b[R", kF3},      {"\x1b[S", kF4},
    {"\x1b[11~", kF1},    {"\x1b[12~", kF2},    {"\x1b[13~", kF3},    {"\x1b[14~", kF4},
    {"\x1b[[A", kF1},     {"\x1b[[B", kF2},     {"\x1b[[C", kF3},     {"\x1b[[D", kF4},
    {"\x1b[[E", kF5},     {"\x1b[15~", kF5},    {"\x1b[17~", kF6},    {"\x1b[18~", kF7},
    {"\x1b[19~", kF8},    {"\x1b[20~", kF9},    {"\x1b[21~", kF10},   {"\x1bOM", 0x1C0D},
};

constexpr uint16_t word_of(uint8_t scan, uint8_t ch) { return static_cast<uint16_t>(scan << 8 | ch); }

constexpr std::array<uint16_t, 128> make_ascii_table() {
    std::array<uint16_t, 128> t{};
    for (const host::KeyRow& row : host::kUsRows) {
        for (size_t k = 0; k < row.unshifted.size(); ++k) {
            const auto scan = static_cast<uint8_t>(row.first_scan + k);
            t[static_cast<uint8_t>(row.unshifted[k])] = word_of(scan, static_cast<uint8_t>(row.unshifted[k]));
            t[static_cast<uint8_t>(row.shifted[k])] = word_of(scan, static_cast<uint8_t>(row.shifted[k]));
        }
    }
    t[' '] = host::kSpaceKey;
    // Ctrl with a letter gives the letter's scan code and codes 1 to 26.
    for (uint8_t c = 1; c <= 26; ++c) t[c] = static_cast<uint16_t>((t['a' + c - 1] & 0xFF00) | c);
    // A terminal cannot tell these control codes from the keys that send
    // them, so they are those keys: ^H and ^? are both Backspace.
    t[0x08] = 0x0E08;
    t[0x09] = 0x0F09;
    t[0x0D] = 0x1C0D;
    t[0x1B] = 0x011B;
    t[0x7F] = 0x0E08;
    t[0x00] = 0x0300;  // Ctrl-@
    t[0x1C] = 0x2B1C;  // Ctrl-backslash
    t[0x1D] = 0x1B1D;  // Ctrl-]
    t[0x1E] = 0x071E;  // Ctrl-^
    t[0x1F] = 0x0C1F;  // Ctrl-_
    return t;
}

constexpr std::array<uint16_t, 128> kAscii = make_ascii_table();

bool starts_with(std::span<const uint8_t> bytes, std::string_view prefix) {
    if (bytes.size() < prefix.size()) return false;
    for (size_t k = 0; k < prefix.size(); ++k)
        if (bytes[k] != static_cast<uint8_t>(prefix[k])) return false;
    return true;
}

// Some table entry is longer than `bytes` and begins with all of them.
bool is_table_prefix(std::span<const uint8_t> bytes) {
    for (const KeySequence& s : kSequences) {
        if (s.bytes.size() <= bytes.size()) continue;
        bool same = true;
        for (size_t k = 0; k < bytes.size() && same; ++k)
            same = bytes[k] == static_cast<uint8_t>(s.bytes[k]);
        if (same) return true;
    }
    return false;
}

const KeySequence* find_exact(std::string_view seq) {
    for (const KeySequence& s : kSequences)
        if (s.bytes == seq) return &s;
    return nullptr;
}

const KeySequence* find_leading(std::span<const uint8_t> bytes) {
    for (const KeySequence& s : kSequences)
        if (starts_with(bytes, s.bytes)) return &s;
    return nullptr;
}

// Length of a complete control sequence ESC [ params intermediates final,
// 0 while it is still open, -1 when a byte cannot belong to one (or it runs
// on longer than any key's).
int csi_length(std::span<const uint8_t> bytes) {
    constexpr size_t kLongest = 64;
    size_t k = 2;
    while (k < bytes.size() && bytes[k] >= 0x30 && bytes[k] <= 0x3F) ++k;
    while (k < bytes.size() && bytes[k] >= 0x20 && bytes[k] <= 0x2F) ++k;
    if (k > kLongest) return -1;
    if (k >= bytes.size()) return 0;
    if (bytes[k] >= 0x40 && bytes[k] <= 0x7E) return static_cast<int>(k + 1);
    return -1;
}

// xterm reports Shift, Alt and Ctrl as a parameter after ';' (ESC [ 1 ; 5 A,
// ESC [ 3 ; 2 ~). The PC key is the same key without it.
const KeySequence* find_modified(std::span<const uint8_t> seq) {
    const std::string_view s(reinterpret_cast<const char*>(seq.data()), seq.size());
    const size_t semi = s.find(';');
    if (semi == std::string_view::npos) return nullptr;
    const std::string_view number = s.substr(2, semi - 2);
    const char final_byte = s.back();
    char plain[8];
    size_t n = 0;
    plain[n++] = '\x1b';
    plain[n++] = '[';
    if (final_byte == '~') {
        if (number.empty() || number.size() > 2) return nullptr;
        for (char c : number) plain[n++] = c;
    } else if (!(number.empty() || number == "1")) {
        return nullptr;
    }
    plain[n++] = final_byte;
    return find_exact(std::string_view(plain, n));
}

DecodedKey decode_escape(std::span<const uint8_t> bytes, bool final) {
    constexpr DecodedKey lone_esc{KeyStatus::key, 0x011B, 1};
    if (const KeySequence* s = find_leading(bytes))
        return {KeyStatus::key, s->word, static_cast<uint8_t>(s->bytes.size())};
    if (bytes.size() == 1 || is_table_prefix(bytes)) {
        // A sequence cut short is not the key it started; the ESC that began
        // it is the only key the user surely pressed.
        return final ? lone_esc : DecodedKey{KeyStatus::incomplete, 0, 0};
    }
    if (bytes[1] == '[') {
        const int len = csi_length(bytes);
        if (len == 0) return final ? lone_esc : DecodedKey{KeyStatus::incomplete, 0, 0};
        if (len < 0) return lone_esc;
        const auto seq = bytes.first(static_cast<size_t>(len));
        if (const KeySequence* s = find_modified(seq))
            return {KeyStatus::key, s->word, static_cast<uint8_t>(len)};
        return {KeyStatus::ignored, 0, static_cast<uint8_t>(len)};
    }
    // ESC O and one more byte: an application-mode key of no PC meaning.
    if (bytes[1] == 'O' && bytes[2] >= 0x40 && bytes[2] <= 0x7E) return {KeyStatus::ignored, 0, 3};
    return lone_esc;
}

// A character typed beyond ASCII arrives as UTF-8; a PC types it as its
// code page 437 byte with no scan code (as with Alt and the keypad).
DecodedKey decode_utf8(std::span<const uint8_t> bytes, bool final) {
    const uint8_t lead = bytes[0];
    size_t len;
    char32_t cp;
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
        cp = lead & 0x07;
    } else {
        return {KeyStatus::ignored, 0, 1};
    }
    for (size_t k = 1; k < len; ++k) {
        if (k >= bytes.size())
            return final ? DecodedKey{KeyStatus::ignored, 0, static_cast<uint8_t>(k)}
                         : DecodedKey{KeyStatus::incomplete, 0, 0};
        if ((bytes[k] & 0xC0) != 0x80) return {KeyStatus::ignored, 0, static_cast<uint8_t>(k)};
        cp = cp << 6 | (bytes[k] & 0x3F);
    }
    for (unsigned b = 0x80; b <= 0xFF; ++b)
        if (host::cp437_to_unicode(static_cast<uint8_t>(b)) == cp)
            return {KeyStatus::key, static_cast<uint16_t>(b), static_cast<uint8_t>(len)};
    return {KeyStatus::ignored, 0, static_cast<uint8_t>(len)};
}

}  // namespace

uint16_t key_word_for_ascii(uint8_t byte) { return byte < 0x80 ? kAscii[byte] : 0; }

DecodedKey decode_key(std::span<const uint8_t> bytes, bool final) {
    if (bytes.empty()) return {KeyStatus::incomplete, 0, 0};
    if (bytes[0] == kEsc) return decode_escape(bytes, final);
    if (bytes[0] < 0x80) return {KeyStatus::key, kAscii[bytes[0]], 1};
    return decode_utf8(bytes, final);
}

}  // namespace vv::term
