// The image file an update or a comparison works from: its name asked, its
// diskette ready, the file open and validated for the card.
#pragma once
#include <cstdint>

#include "discovery/report.h"
#include "flash/card.h"
#include "image/result.h"

namespace vv {

// RES_PASS with *fin open (the caller closes it) and *blocks whole 16 KB
// blocks to program; otherwise the result as the update reports it.
// `block` is kBlockSize bytes of scratch.
Result open_image_file(Flash fl, Report& report, Job job, char* name, uint8_t* block, int* fin,
                       uint32_t* blocks);

}  // namespace vv
