// Identifying the flash chip of the card in use.
#pragma once
#include "discovery/report.h"
#include "flash/card.h"
#include "flash/chips.h"

namespace vv {

// The chip type code; ROM_UNKNOWN after telling the report.
RomNumber DEF_ROMNUM(Flash fl, Report& report);

// The same identification, told to no one: ROM_UNKNOWN when no family
// answers. Leaves flash access disabled.
RomNumber identify_chip(Flash fl);

}  // namespace vv
