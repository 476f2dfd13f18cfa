// Programming a ROM image file into the flash of the card in use.
#pragma once
#include "image/given_name.h"
#include "image/job_report.h"
#include "flash/card.h"
#include "flash/chips.h"
#include "image/result.h"

namespace vv {

// The name, given or from the report, into Update_Name (kNameSize). `chip` is
// the card's chip when it was identified already; ROM_UNKNOWN identifies it
// here, after the file proved valid. The result is also left in `last`
// before the flash is let go.
Result UPDATE(Flash fl, JobReport& report, RomNumber chip, GivenName given, char* Update_Name,
              LastFlash& last);

}  // namespace vv
