// Batch mode: the image of "/f" into every card, results as exit codes.
#pragma once
#include "app/state.h"

namespace vv {

// Ends through main_end; returns the exit code.
char batch_driver(Run& run);

}  // namespace vv
