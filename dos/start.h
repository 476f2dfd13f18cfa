// The entry point that the start-up code calls: the program's main, or a
// test program's.
#pragma once
#include <cstdint>

// Returns the process exit code (the ERRORLEVEL).
uint8_t dos_main(int16_t argc, const char* const* argv);

extern "C" uint8_t dos_start();

namespace vv::dos {
// Ends the program at once with `code` as the ERRORLEVEL (INT 21h 4Ch).
[[noreturn]] void exit_program(uint8_t code);
// Run before a broken object's call ends the program: the program's own
// clean-up, once it has something to put back.
extern void (*abandon_cleanup)();
}  // namespace vv::dos
