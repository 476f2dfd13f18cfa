// The card in use as the controller set-up leaves it, and what the drivers
// work with: the machine and that card, nothing of the program above.
#pragma once
#include <cstdint>

#include "seam/platform.h"

namespace vv {

// No configuration register: none failed.
constexpr uint16_t kNoRegister = 0xFFFF;

// What a run changed on one card, to give back at its end: the ROM base
// register as it was read before the sizing pattern went in, and whether
// the control port was written (power-on state: 0x00).
struct TouchedCard {
    uint16_t busdevfun = 0;
    uint16_t rom_base_lo = 0;
    uint16_t rom_base_hi = 0;
    uint16_t control_port = 0;  // the port written, 0: not written
    bool lo_changed = false;    // the word was written since it was read or put back
    bool hi_changed = false;
    // The register that could not be put back, until the run has said so.
    uint16_t not_put_back = kNoRegister;
};

// Two models of at most ten cards each are counted.
constexpr uint8_t kMaxTouchedCards = 20;

// The controller state record of the card in use.
struct FlashState {
    uint32_t flash_memory = 0;   // physical address of the memory window
    uint16_t busdevfun = 0;      // bus << 8 | device << 3 | function
    uint16_t control_port = 0;   // index_reg: I/O base + 0x10
    uint16_t command_port = 0;   // sub_port: I/O base + 0x14, one flash bus cycle per OUT
    int16_t bios_size = 0;       // KB of option ROM the card decodes: 16, 64 or 128
    // Every card set up so far, in the order first met; the run's end puts
    // each back.
    TouchedCard touched[kMaxTouchedCards] = {};
    uint8_t touched_count = 0;
    // The configuration register of the last access that failed, and
    // whether it was a write: a value never read is never used.
    uint16_t failed_register = kNoRegister;
    bool failed_write = false;
    // Where the card lies that pci_find last answered kCardInUse for.
    uint16_t in_use_at = 0;
};

struct Flash {
    Platform& pf;
    FlashState& fs;
};

}  // namespace vv
