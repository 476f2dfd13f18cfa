// The card in use as the controller set-up leaves it, and what the drivers
// work with: the machine and that card, nothing of the program above.
#pragma once
#include <cstdint>

#include "seam/platform.h"

namespace vv {

// The controller state record of the card in use.
struct FlashState {
    uint32_t flash_memory = 0;   // physical address of the memory window
    uint16_t busdevfun = 0;      // bus << 8 | device << 3 | function
    uint16_t control_port = 0;   // index_reg: I/O base + 0x10
    uint16_t command_port = 0;   // sub_port: I/O base + 0x14, one flash bus cycle per OUT
    int16_t bios_size = 0;       // KB of option ROM the card decodes: 16, 64 or 128
    // The ROM base register holds the sizing pattern: the card decodes its
    // ROM until flash access is disabled, which every way out makes sure of.
    bool rom_base_set = false;
    // Where the card lies that pci_find last answered kCardInUse for.
    uint16_t in_use_at = 0;
};

struct Flash {
    Platform& pf;
    FlashState& fs;
};

}  // namespace vv
