// The command-line scan.
#pragma once
#include <cstdint>

#include "app/state.h"

namespace vv {

// Scans argv[1..argc-1]. Returns true when "/?" was met: the help has been
// written and the program ends with 0.
bool scan_arguments(Run& run, int16_t argc, const char* const* argv);

}  // namespace vv
