/*
 * Formats into a buffer of fixed size. vformat walks the format string, and Out takes the
 * characters one by one, counting them all but storing only those that fit. Numbers pass through
 * to_digits, then group_thousands if asked for, then put_padded; strings go to put_padded
 * directly. The returned length is what was stored, not what the full text would have needed.
 */
#include "ui/format.h"

#include <cstdint>

namespace vv {
namespace {

struct Out {
    char* p;
    size_t cap;
    size_t n;
    void put(char c) {
        // Keeps the last byte free for the NUL; with cap 0 nothing is stored.
        if (n + 1 < cap) p[n] = c;
        ++n;
    }
};

void put_padded(Out& o, const char* s, size_t len, int width, bool left, char pad) {
    // Text longer than the width is not cut, it just gets no fill.
    int fill = width > static_cast<int>(len) ? width - static_cast<int>(len) : 0;
    if (!left)
        for (int k = 0; k < fill; ++k) o.put(pad);
    for (size_t k = 0; k < len; ++k) o.put(s[k]);
    // Spaces whatever pad is, since zeros after a number would change its value.
    if (left)
        for (int k = 0; k < fill; ++k) o.put(' ');
}

// Commas between groups of three digits, in place: buf holds len digits and
// has room for the commas.
size_t group_thousands(char* buf, size_t len) {
    // Needs len of at least 1, as len - 1 is unsigned. For 75264 it is 4 / 3 = 1 comma. Copying
    // from the right end moves each digit before its place is overwritten: 4, 6, 2, the comma,
    // then 5 and 7.
    const size_t commas = (len - 1) / 3;
    for (size_t from = len, to = len + commas, k = 0; from > 0; ++k) {
        if (k != 0 && k % 3 == 0) buf[--to] = ',';
        buf[--to] = buf[--from];
    }
    return len + commas;
}

size_t to_digits(uint32_t v, unsigned base, bool upper, char* buf) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    size_t len = 0;
    // Runs at least once, so 0 gives the single digit "0". Digits come out lowest first and are
    // reversed below.
    do {
        buf[len++] = digits[v % base];
        v /= base;
    } while (v != 0);
    for (size_t a = 0, b = len - 1; a < b; ++a, --b) {
        char t = buf[a];
        buf[a] = buf[b];
        buf[b] = t;
    }
    return len;
}

}  // namespace

size_t vformat(char* out, size_t cap, const char* fmt, va_list args) {
    Out o{out, cap, 0};
    for (const char* f = fmt; *f != '\0'; ++f) {
        if (*f != '%') {
            o.put(*f);
            continue;
        }
        ++f;
        bool left = false;
        bool grouped = false;
        char pad = ' ';
        // Flags may come in any order. A zero counts as a flag only before the width begins: in
        // "%10d" it belongs to the width.
        for (;; ++f) {
            if (*f == '-') left = true;
            else if (*f == '0') pad = '0';
            else if (*f == '\'') grouped = true;
            else break;
        }
        int width = 0;
        while (*f >= '0' && *f <= '9') width = width * 10 + (*f++ - '0');
        bool is_long = false;
        if (*f == 'l') {
            is_long = true;
            ++f;
        }
        // Large enough for the longest number, "-2,147,483,648", at 14 characters.
        char buf[16];
        switch (*f) {
        case 'd':
        case 'i': {
            long v = is_long ? va_arg(args, long) : va_arg(args, int);
            char digits[16];
            bool neg = v < 0;
            // Negated as unsigned, because the magnitude of -2147483648 does not fit in a signed
            // 32-bit integer.
            uint32_t mag = neg ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            size_t len = 0;
            if (neg) buf[len++] = '-';
            size_t dl = to_digits(mag, 10, false, digits);
            if (grouped) dl = group_thousands(digits, dl);
            for (size_t k = 0; k < dl; ++k) buf[len++] = digits[k];
            put_padded(o, buf, len, width, left, pad);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            unsigned long v = is_long ? va_arg(args, unsigned long) : va_arg(args, unsigned);
            unsigned base = *f == 'u' ? 10u : 16u;
            size_t len = to_digits(static_cast<uint32_t>(v), base, *f == 'X', buf);
            if (grouped && base == 10) len = group_thousands(buf, len);
            put_padded(o, buf, len, width, left, pad);
            break;
        }
        case 'c':
            buf[0] = static_cast<char>(va_arg(args, int));
            put_padded(o, buf, 1, width, left, ' ');
            break;
        case 's': {
            const char* s = va_arg(args, const char*);
            if (s == nullptr) s = "(null)";
            size_t len = 0;
            while (s[len] != '\0') ++len;
            put_padded(o, s, len, width, left, ' ');
            break;
        }
        case '%':
            o.put('%');
            break;
        case '\0':
            // The loop's own ++f then lands on the NUL again and ends, instead of stepping past
            // it.
            --f;  // a lone '%' at the end prints nothing
            break;
        default:
            // An unknown conversion is printed as it stands and takes no argument.
            o.put('%');
            o.put(*f);
            break;
        }
    }
    if (cap != 0) out[o.n < cap ? o.n : cap - 1] = '\0';
    return o.n < cap ? o.n : (cap == 0 ? 0 : cap - 1);
}

size_t format(char* out, size_t cap, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    size_t n = vformat(out, cap, fmt, args);
    va_end(args);
    return n;
}

}  // namespace vv
