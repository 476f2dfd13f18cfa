// The chip drivers: one set of operations over the family table, on the
// chip's bus alone. Offsets are 32-bit so that the whole 128 KB chip is
// reachable.
#pragma once
#include <cstdint>

#include "flash/bus.h"
#include "flash/chips.h"

namespace vv {

// How an erase or a program ended: `stuck` when the chip never signalled
// the end of its work (the operation stops there).
enum class [[nodiscard]] ChipStatus : uint8_t { done, stuck };

// The identification codes read with the family's sequence: device << 8 |
// maker, whatever chip answers.
[[nodiscard]] uint16_t chip_id(ChipBus& bus, const ChipFamily& f);
// Whether the chip answers with the family's maker and device codes.
[[nodiscard]] bool chip_check(ChipBus& bus, const ChipFamily& f);
void chip_read(ChipBus& bus, const ChipFamily& f, uint32_t off, uint16_t kb, uint8_t* buff);
// The whole chip, with the identification first where the family asks for it.
ChipStatus chip_erase(ChipBus& bus, const ChipFamily& f);
// `bytes` at `off`, in whole program units of the family.
ChipStatus chip_program(ChipBus& bus, const ChipFamily& f, uint32_t off, uint32_t bytes,
                        const uint8_t* buff);

// The routines by their family names, sizes in KB. A check answers 0 when
// the chip is of the family, 1 when not.
[[nodiscard]] uint16_t check_win29c(ChipBus& bus);
[[nodiscard]] uint16_t check_mx29f(ChipBus& bus);
[[nodiscard]] uint16_t check_at49f(ChipBus& bus);
void read_win29c(ChipBus& bus, uint32_t off, uint16_t bsize, uint8_t* buff);
void read_mx29f(ChipBus& bus, uint32_t off, uint16_t bsize, uint8_t* buff);
void read_at49f(ChipBus& bus, uint32_t off, uint16_t bsize, uint8_t* buff);
ChipStatus erase_win29c(ChipBus& bus);
ChipStatus erase_mx29f(ChipBus& bus);
ChipStatus erase_at49f(ChipBus& bus);
ChipStatus write_win29c(ChipBus& bus, uint32_t off, uint16_t bsize, const uint8_t* buff);
ChipStatus write_mx29f(ChipBus& bus, uint32_t off, uint16_t bsize, const uint8_t* buff);
ChipStatus write_at49f(ChipBus& bus, uint32_t off, uint16_t bsize, const uint8_t* buff);

}  // namespace vv
