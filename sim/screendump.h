// One snapshot of the cell screen in the emulator's dump format.
#pragma once
#include <string>

#include "seam/screen.h"

namespace vv::sim {

std::string screen_dump(const Screen& screen, int number, const char* kind);

}  // namespace vv::sim
