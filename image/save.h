// Saving the ROM of the card in use to a file.
#pragma once
#include "image/given_name.h"
#include "image/job_report.h"
#include "flash/card.h"
#include "flash/chips.h"
#include "image/result.h"

namespace vv {

// The name, given or from the report, into Save_Name (kNameSize). The
// result is also left in `last` before the flash is let go.
Result SAVE(Flash fl, JobReport& report, RomNumber chip, GivenName given, char* Save_Name,
            LastFlash& last);

}  // namespace vv
