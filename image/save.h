// Saving the ROM of the card in use to a file.
#pragma once
#include <cstdint>

#include "app/state.h"

namespace vv {

// Returns the op_result.
uint8_t SAVE(Run& run);

}  // namespace vv
