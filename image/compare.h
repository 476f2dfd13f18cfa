// Comparing the flash of the card in use with an image file, writing
// nothing.
#pragma once
#include <cstdint>

#include "image/given_name.h"
#include "image/job_report.h"
#include "flash/card.h"
#include "flash/chips.h"
#include "image/result.h"

namespace vv {

// Where the chip parts from the image's whole blocks; count 0: it holds them.
struct Difference {
    uint32_t first = 0;  // flash offset of the first byte that differs
    uint32_t count = 0;  // bytes that differ
    // CRC-32 of the image's whole blocks and of the chip's same bytes.
    uint32_t image_crc = 0;
    uint32_t card_crc = 0;
};

// The name, given or from the report, into `name` (kNameSize); the
// diskette, the file and its validation go as for UPDATE, with the same
// results. `chip` as for UPDATE. Nothing is erased or programmed.
Result COMPARE(Flash fl, JobReport& report, RomNumber chip, GivenName given, char* name,
               Difference* difference);

}  // namespace vv
