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
    // The byte sum of the whole file, tail and all, when it could be read to
    // its end: zero padding keeps it, so it tells a file that only needs
    // padding from one that is wrong in itself.
    bool file_summed = false;
    uint8_t file_sum = 0;
    // What the PCI data of the whole file names (chain_names), tail and
    // all: what the image would name once padded.
    uint8_t file_names = 0;
    // CRC-32 of the whole blocks: the bytes an update programs.
    uint32_t crc = 0;
};

// Whole 16 KB blocks of a file of S bytes once it is padded with zero bytes.
constexpr uint32_t padded_blocks(uint32_t S) { return (S + kBlockSize - 1) / kBlockSize; }

// Reads the open file `fin` of S bytes from its start and rewinds it.
// `block` is the caller's 16 KB.
void examine_image(Platform& pf, int fin, uint32_t S, uint8_t* block, ImageFacts* facts);

// The same for the file `name`, opened, read and closed here: RES_OPEN_FAIL
// when it cannot be opened or sized, RES_HW_ERROR without memory for a
// block.
Result examine_file(Platform& pf, const char* name, ImageFacts* facts);

}  // namespace vv
