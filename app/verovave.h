// The program's entry point, its one controller, and its clean-up.
#pragma once
#include <cstdint>

#include "app/state.h"

namespace vv {

// Runs the whole program; the result is the process exit code (0-7).
char VEROVAVE_main(Run& run, int16_t argc, const char* const* argv);

// The clean-up that precedes every exit: closes the flat memory window.
void main_end(Run& run);

}  // namespace vv
