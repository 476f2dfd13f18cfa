// What an image file holds, read without writing anything, and which rule
// of the validation, if any, refuses it for a card.
#pragma once
#include <cstdint>

#include "image/pcichain.h"
#include "image/result.h"
#include "seam/platform.h"

namespace vv {

constexpr uint8_t kMaxListedImages = 8;

struct ImageFacts {
    uint32_t size = 0;    // S, bytes
    uint32_t blocks = 0;  // whole 16 KB blocks
    uint32_t tail = 0;    // bytes after them, ignored
    bool whole = true;    // every whole block could be read in full
    uint8_t head[3] = {}; // bytes 0 to 2, as far as the file has them
    uint8_t sum = 0;      // byte sum over the whole blocks, mod 256
    // The PCI images chained from offset 0, at most kMaxListedImages.
    PciImage images[kMaxListedImages] = {};
    uint8_t image_count = 0;
    bool more_images = false;  // the chain goes on past the ones listed
};

// Why the update's validation refuses an image: its rules in their order.
enum class Refusal : uint8_t { none, too_large, too_short, unreadable, no_signature, bad_sum };

// Reads the open file `fin` of S bytes from its start and rewinds it.
// `block` is the caller's 16 KB.
void examine_image(Platform& pf, int fin, uint32_t S, uint8_t* block, ImageFacts* facts);

// The same for the file `name`, opened, read and closed here: RES_OPEN_FAIL
// when it cannot be opened or sized, RES_HW_ERROR without memory for a
// block.
Result examine_file(Platform& pf, const char* name, ImageFacts* facts);

// The refusal of a card that decodes bios_size KB; Refusal::none when it
// accepts the image.
Refusal refusal_of(const ImageFacts& facts, int16_t bios_size);

}  // namespace vv
