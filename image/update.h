// Programming a ROM image file into the flash of the card in use.
#pragma once
#include <cstdint>

#include "app/state.h"

namespace vv {

// Returns the op_result. Batch mode takes the name from Param_Name and
// draws nothing.
uint8_t UPDATE(Run& run);

}  // namespace vv
