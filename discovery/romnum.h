// Identifying the flash chip of the card in use.
#pragma once
#include "app/state.h"

namespace vv {

// The chip type code; ROM_UNKNOWN after telling the user in a box.
char DEF_ROMNUM(Run& run);

// The same identification without any screen: ROM_UNKNOWN when no family
// answers. Leaves flash access disabled.
char identify_chip(Run& run);

}  // namespace vv
