// The entry point that the start-up code calls: the program's main, or a
// test program's.
#pragma once
#include <cstdint>

// Returns the process exit code (the ERRORLEVEL).
uint8_t dos_main(int16_t argc, const char* const* argv);

extern "C" uint8_t dos_start();
