// The image file an update or a comparison works from: its name asked, its
// diskette ready, the file read whole and validated for the card, and
// closed before the card is touched.
#pragma once
#include <cstdint>

#include "image/given_name.h"
#include "image/job_report.h"
#include "flash/card.h"
#include "image/result.h"
#include "image/romimage.h"

namespace vv {

// RES_PASS with the image's whole blocks in *image; otherwise the result as
// the update reports it, the memory's lack told to the report. `scratch` holds a
// diskette sector (kSectorSize).
Result open_image_file(Flash fl, JobReport& report, Job job, GivenName given, char* name,
                       uint8_t* scratch, HeldImage* image);

}  // namespace vv
