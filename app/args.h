// The command-line scan.
#pragma once
#include <cstdint>

#include "app/state.h"

namespace vv {

// Scans argv[1..argc-1] and settles the run's task. Returns true when "/?",
// "--help" or "--version" was met: its text has been written and the
// program ends with 0.
bool scan_arguments(Run& run, int16_t argc, const char* const* argv);

}  // namespace vv
