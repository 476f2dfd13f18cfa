// The ROM image file: a raw option ROM in 16 KB blocks.
#pragma once
#include <cstdint>

#include "image/result.h"
#include "seam/platform.h"

namespace vv {

constexpr uint32_t kBlockSize = 16384;
constexpr uint16_t kBlockKB = 16;
constexpr uint32_t kHeaderSize = 1024;
constexpr uint32_t kMaxBlocks = 8;  // the 128 KB chip
constexpr uint32_t kChipSize = kMaxBlocks * kBlockSize;
constexpr uint8_t kSignature0 = 0x55;
constexpr uint8_t kSignature1 = 0xAA;

// Validates the open image `fin` of S bytes for a card that decodes
// bios_size KB, and rewinds it. RES_PASS with *num whole blocks, or
// RES_INVALID_FILE. `block` is the caller's 16 KB.
Result CHECK_IMAGE(Platform& pf, int16_t bios_size, int fin, uint32_t S, uint8_t* block,
                   uint32_t* num);

// Blocks a backup saves for a ROM whose length byte (byte 2) is b2 and
// whose chain of PCI images ends at `images_end` (0: no chain): every
// started 16 KB block of the longer of the two, at least one, at most the
// chip.
uint8_t backup_block_count(uint8_t b2, uint32_t images_end = 0);

}  // namespace vv
