// What the chip of the card set up is and what its ROM holds, read without
// writing: /l's facts, and the card's facts for scripts before a task.
#pragma once
#include <cstdint>

#include "app/state.h"
#include "image/facts.h"

namespace vv {

struct CardRom {
    const ChipFamily* chip = nullptr;  // nullptr: no family knows it
    uint16_t codes = 0;                // its ID bytes, maker first in the low byte
    // False: a configuration register failed, the ROM was not read.
    bool read = false;
    uint8_t head[3] = {};              // signature and length byte
    uint8_t sum = 0;                   // over the length byte's length
    uint32_t crc = 0;                  // CRC-32 of the same bytes
    // The PCI images chained from offset 0, at most kMaxListedImages.
    PciImage images[kMaxListedImages] = {};
    uint8_t image_count = 0;
    bool more_images = false;
};

// Identifies the chip of the card set up and reads its ROM into `rom`
// through `block` (16 KB). Access to the ROM is taken back afterwards, or
// left for the run's end to put back. `chain`: the images after the first
// too, else the first one only.
void read_card_rom(Run& run, uint8_t* block, bool chain, CardRom* rom);
// The same with a block of its own; false without memory for one (rom
// left unread).
bool read_card_rom(Run& run, bool chain, CardRom* rom);

}  // namespace vv
