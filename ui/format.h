// The core's own small printf: %d %i %u %x %X %s %c %%, with '-', '0' and
// '\'' flags (the last groups decimal digits by thousands with commas:
// 75,264), a width and an 'l' length. No floating point, no allocation.
#pragma once
#include <cstdarg>
#include <cstddef>

namespace vv {

// Writes at most cap - 1 bytes and a NUL; returns the length written.
size_t vformat(char* out, size_t cap, const char* fmt, va_list args);
size_t format(char* out, size_t cap, const char* fmt, ...);

}  // namespace vv
