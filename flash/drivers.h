// The chip drivers: one set of operations over the family table. Offsets
// are 32-bit so that the whole 128 KB chip is reachable. Erase and program
// return 0, or 1 when the chip never signalled the end of its work (the
// operation stops there).
#pragma once
#include <cstdint>

#include "flash/card.h"
#include "flash/chips.h"

namespace vv {

// The identification codes read with the family's sequence: device << 8 |
// maker, whatever chip answers.
uint16_t chip_id(Flash fl, const ChipFamily& f);
// 0 when the chip answers with the family's maker and device codes.
uint16_t chip_check(Flash fl, const ChipFamily& f);
void chip_read(Flash fl, const ChipFamily& f, uint32_t off, uint16_t kb, uint8_t* buff);
// The whole chip, with the identification first where the family asks for it.
uint8_t chip_erase(Flash fl, const ChipFamily& f);
// `bytes` at `off`, in whole program units of the family.
uint8_t chip_program(Flash fl, const ChipFamily& f, uint32_t off, uint32_t bytes,
                     const uint8_t* buff);

// The routines by their family names, sizes in KB.
uint16_t check_win29c(Flash fl);
uint16_t check_mx29f(Flash fl);
uint16_t check_at49f(Flash fl);
void read_win29c(Flash fl, uint32_t off, uint16_t bsize, uint8_t* buff);
void read_mx29f(Flash fl, uint32_t off, uint16_t bsize, uint8_t* buff);
void read_at49f(Flash fl, uint32_t off, uint16_t bsize, uint8_t* buff);
uint8_t erase_win29c(Flash fl);
uint8_t erase_mx29f(Flash fl);
uint8_t erase_at49f(Flash fl);
uint8_t write_win29c(Flash fl, uint32_t off, uint16_t bsize, const uint8_t* buff);
uint8_t write_mx29f(Flash fl, uint32_t off, uint16_t bsize, const uint8_t* buff);
uint8_t write_at49f(Flash fl, uint32_t off, uint16_t bsize, const uint8_t* buff);

}  // namespace vv
