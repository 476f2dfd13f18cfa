// The ROM image file: a raw option ROM in 16 KB blocks.
#pragma once
#include <cstdint>

#include "image/pcichain.h"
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

// What the validation's rules look at in an image file.
struct ImageContent {
    uint32_t size = 0;    // S, bytes
    uint32_t blocks = 0;  // whole 16 KB blocks
    uint32_t tail = 0;    // bytes after them, ignored
    bool whole = true;    // every whole block could be read in full
    uint8_t head[3] = {}; // bytes 0 to 2, as far as the file has them
    uint8_t sum = 0;      // byte sum over the whole blocks, mod 256
    uint8_t names = 0;    // what the PCI data of the whole blocks names (chain_names)
};

// Why the update's validation refuses an image: its rules in their order.
enum class Refusal : uint8_t { none, too_large, too_short, unreadable, no_signature, bad_sum, another_card };

// The content of a file of S bytes before any of it is read.
ImageContent sized_content(uint32_t S);
// Whole block i of the file (kBlockSize bytes) taken into the content.
void count_block(ImageContent* content, uint32_t i, const uint8_t* block);
// What chain_names says of the ROM `rom` taken into the content.
void count_names(ImageContent* content, RomBytes& rom);

// PCI data (chain_names) that names neither model of the card: a BIOS
// would not run such an image for this card.
bool names_another_card(uint8_t names);

// The image's PCI data names only the other model than `device`: accepted,
// with a warning.
bool names_other_model(const ImageContent& content, uint16_t device);

// The rules: the refusal of a card that decodes bios_size KB, or
// Refusal::none when it accepts the image.
Refusal refusal_of(const ImageContent& content, int16_t bios_size);

// An image's whole blocks in memory from the heap, given back with it.
struct HeldImage {
    Platform& pf;
    uint8_t* bytes = nullptr;
    uint32_t blocks = 0;

    explicit HeldImage(Platform& p) : pf(p) {}
    HeldImage(const HeldImage&) = delete;
    HeldImage& operator=(const HeldImage&) = delete;
    ~HeldImage() {
        if (bytes != nullptr) pf.heap_free(bytes);
    }
};

// Reads the open image `fin` of S bytes whole into `image` and validates it
// there for a card that decodes bios_size KB: nothing of the file is read
// again once the card is written. RES_PASS; RES_INVALID_FILE, its rule in
// *why when given; RES_HW_ERROR when memory for it cannot be had.
Result CHECK_IMAGE(Platform& pf, int16_t bios_size, int fin, uint32_t S, HeldImage* image,
                   Refusal* why = nullptr);

// Blocks a backup saves for a ROM whose length byte (byte 2) is b2 and
// whose chain of PCI images ends at `images_end` (0: no chain): every
// started 16 KB block of the longer of the two, at least one, at most the
// chip.
uint8_t backup_block_count(uint8_t b2, uint32_t images_end = 0);

}  // namespace vv
