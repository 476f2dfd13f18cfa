// The chip drivers. Offsets are 32-bit so that the whole 128 KB chip is
// reachable; sizes are in KB. Erase and write operations return 0, or 1 when
// the chip never signalled the end of its work (the operation stops there).
#pragma once
#include <cstdint>

#include "app/state.h"

namespace vv {

uint16_t check_win29c(Run& run);
uint16_t check_mx29f(Run& run);
uint16_t check_at49f(Run& run);

void read_win29c(Run& run, uint32_t off, uint16_t bsize, uint8_t* buff);
void read_mx29f(Run& run, uint32_t off, uint16_t bsize, uint8_t* buff);
void read_at49f(Run& run, uint32_t off, uint16_t bsize, uint8_t* buff);

// 0, or 1 when the chip never signalled the end of the erase.
uint8_t erase_win29c(Run& run);
uint8_t erase_mx29f(Run& run);
uint8_t erase_at49f(Run& run);

uint8_t write_win29c(Run& run, uint32_t off, uint16_t bsize, const uint8_t* buff);
uint8_t write_mx29f(Run& run, uint32_t off, uint16_t bsize, const uint8_t* buff);
uint8_t write_at49f(Run& run, uint32_t off, uint16_t bsize, const uint8_t* buff);

// The same in bytes: `bytes` at `off`, in whole program units of the chip
// (a W29C page of 128 bytes, otherwise one byte).
uint8_t program_win29c(Run& run, uint32_t off, uint32_t bytes, const uint8_t* buff);
uint8_t program_mx29f(Run& run, uint32_t off, uint32_t bytes, const uint8_t* buff);
uint8_t program_at49f(Run& run, uint32_t off, uint32_t bytes, const uint8_t* buff);

// The family's operations, chosen by chip type code.
struct ChipDriver {
    uint16_t (*check)(Run&);
    void (*read)(Run&, uint32_t, uint16_t, uint8_t*);
    uint8_t (*erase)(Run&);
    uint8_t (*write)(Run&, uint32_t, uint16_t, const uint8_t*);
    uint8_t (*program)(Run&, uint32_t, uint32_t, const uint8_t*);
    uint32_t program_unit;  // bytes the chip takes in one program operation
};
// nullptr for ROM_UNKNOWN or any other code.
const ChipDriver* driver_for(char rom_number);

}  // namespace vv
