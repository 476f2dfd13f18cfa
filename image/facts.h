// What an image file holds, read without writing anything, and which rule
// of the validation, if any, refuses it for a card.
#pragma once
#include <cstdint>

#include "image/pcichain.h"
#include "image/result.h"
#include "image/romimage.h"
#include "seam/platform.h"

namespace vv {

constexpr uint8_t kMaxListedImages = 8;

// The content the validation judges (refusal_of, the update's own rules)
// and what else /i tells.
struct ImageFacts : ImageContent {
    // The PCI images chained from offset 0, at most kMaxListedImages.
    PciImage images[kMaxListedImages] = {};
    uint8_t image_count = 0;
    bool more_images = false;  // the chain goes on past the ones listed
};

// Reads the open file `fin` of S bytes from its start and rewinds it.
// `block` is the caller's 16 KB.
void examine_image(Platform& pf, int fin, uint32_t S, uint8_t* block, ImageFacts* facts);

// The same for the file `name`, opened, read and closed here: RES_OPEN_FAIL
// when it cannot be opened or sized, RES_HW_ERROR without memory for a
// block.
Result examine_file(Platform& pf, const char* name, ImageFacts* facts);

}  // namespace vv
