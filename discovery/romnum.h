// Identifying the flash chip of the card in use.
#pragma once
#include "discovery/report.h"
#include "flash/card.h"
#include "flash/chips.h"

namespace vv {

// The chip type code; ROM_UNKNOWN after telling the report (an unknown
// chip, or a window register that cannot be read).
RomNumber DEF_ROMNUM(Flash fl, Report& report);

// The same identification, told to no one: ROM_UNKNOWN when no family
// answers, or when the window's address cannot be read (fl.fs.failed_register
// then names the register, and nothing was read). Leaves flash access
// disabled. `codes`, when given, receives the
// identification codes read last (device << 8 | maker): an unknown chip's
// own, as the common JEDEC sequence, tried last, reads them.
RomNumber identify_chip(Flash fl, uint16_t* codes = nullptr);

// The family of the card's chip: `known` when it was identified before,
// else identified now; nullptr when no family answers.
const ChipFamily* card_family(Flash fl, RomNumber known);

}  // namespace vv
