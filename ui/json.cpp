/*
 * Builds one JSON object in a small buffer that is written to standard output whenever it is full.
 * Each value goes through member(), which places the comma and the key, with first_ telling
 * whether a comma is due. end() must come last, as it sends the bytes still in the buffer.
 */
#include "ui/json.h"

#include "ui/format.h"

namespace vv {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

JsonLine::JsonLine(Platform& pf, const char* type) : pf_(pf) {
    put('{');
    text("type", type);
}

void JsonLine::flush() {
    pf_.write_stdout(buf_, n_);
    n_ = 0;
}

void JsonLine::put(char c) {
    if (n_ == sizeof buf_) flush();
    buf_[n_++] = c;
}

void JsonLine::put(const char* s) {
    for (; *s != '\0'; ++s) put(*s);
}

void JsonLine::member(const char* key) {
    if (!first_) put(',');
    first_ = false;
    // Array elements have no key, but still need the comma above.
    if (key == nullptr) return;
    put('"');
    put(key);
    put("\":");
}

JsonLine& JsonLine::text(const char* key, const char* value) {
    if (value == nullptr) return null(key);
    member(key);
    put('"');
    for (; *value != '\0'; ++value) {
        const auto c = static_cast<uint8_t>(*value);
        if (c == '"' || c == '\\') {
            put('\\');
            put(static_cast<char>(c));
        } else if (c < 0x20) {
            put("\\u00");
            put(kHexDigits[c >> 4]);
            put(kHexDigits[c & 0xF]);
        } else {
            put(static_cast<char>(c));
        }
    }
    put('"');
    return *this;
}

JsonLine& JsonLine::number(const char* key, uint32_t value) {
    member(key);
    char digits[12];
    format(digits, sizeof digits, "%lu", static_cast<unsigned long>(value));
    put(digits);
    return *this;
}

JsonLine& JsonLine::hex(const char* key, uint32_t value, uint8_t digits) {
    member(key);
    put('"');
    // Highest digit first, with leading zeros: 0x1A with 4 digits gives "001a". Bits above the
    // digits asked for are dropped, and digits must not exceed 8, the width of value.
    for (uint8_t k = digits; k > 0; --k) put(kHexDigits[(value >> (4 * (k - 1))) & 0xF]);
    put('"');
    return *this;
}

JsonLine& JsonLine::flag(const char* key, bool value) {
    member(key);
    put(value ? "true" : "false");
    return *this;
}

JsonLine& JsonLine::null(const char* key) {
    member(key);
    put("null");
    return *this;
}

JsonLine& JsonLine::open(const char* key, char bracket) {
    member(key);
    put(bracket);
    first_ = true;
    return *this;
}

JsonLine& JsonLine::close(char bracket) {
    put(bracket);
    // The value just closed is itself a member of the outer one, so whatever follows needs a
    // comma. That is why one flag is enough for any depth.
    first_ = false;
    return *this;
}

void JsonLine::end() {
    // The line end in the same write: the hosts turn CR LF into their own
    // line end only when both come together.
    if (n_ + 3u > sizeof buf_) flush();
    put("}\r\n");
    flush();
}

}  // namespace vv
