// The command tail of the PSP as C-style arguments.
#pragma once
#include <cstdint>

namespace vv::dos {

constexpr int kTailMax = 127;  // bytes after the PSP's length byte
constexpr int kArgsMax = 64;   // at most one argument per two tail bytes

struct Args {
    int16_t argc;
    const char* argv[1 + kArgsMax + 1];  // the program, the arguments, nullptr
    char text[kTailMax + 1];         // the arguments, NUL-terminated, back to back
};

// tail: the PSP bytes from offset 0x80 (a length byte, then the text, ended
// by a carriage return). Arguments are separated by blanks and tabs; double
// quotes group blanks into one argument and are dropped. argv[0] is program.
void split_tail(const uint8_t* tail, const char* program, Args* out);

}  // namespace vv::dos
