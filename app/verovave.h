// The program's entry point, its one controller, and its clean-up.
#pragma once
#include <cstdint>

#include "app/state.h"

namespace vv {

// Runs the whole program; the result is the process exit code (0-7).
char VEROVAVE_main(Run& run, int16_t argc, const char* const* argv);

// The clean-up that precedes every exit: puts every card the run set up
// back as found and closes the flat memory window. Returns `code`, or the
// hardware error's when a card could not be put back (one line each on
// standard error). Safe to call again after it was cut short: nothing is
// undone twice.
char main_end(Run& run, char code);

}  // namespace vv
