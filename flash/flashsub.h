// Controller setup and the flash ports: binds the program to one card.
#pragma once
#include <cstdint>

#include "flash/card.h"

namespace vv {

constexpr uint16_t kVendorId = 0x1C7E;

// Configuration registers (word offsets) of the card.
namespace cfg {
constexpr uint16_t io_base = 0x20;       // BAR4, I/O
constexpr uint16_t window_lo = 0x24;     // BAR5, memory window
constexpr uint16_t window_hi = 0x26;
constexpr uint16_t rom_base_lo = 0x30;   // expansion ROM base
constexpr uint16_t rom_base_hi = 0x32;
}  // namespace cfg

// The card's ports: control at I/O base + 0x10, command at + 0x14..0x17.
constexpr uint16_t kControlOffset = 0x10;
constexpr uint16_t kCommandOffset = 0x14;
constexpr uint16_t kLastPortOffset = 0x17;

// flash_setup's answer for a card whose I/O base no port can be sent to:
// unassigned (0), all ones, or so high that its ports would wrap past
// 0xFFFF. Not a PCI BIOS code: those have a zero low byte below 0x9000.
constexpr uint16_t kUnusableIoBase = 0xFFFF;

// True when the ports of a card with this I/O base (flag bits cleared) lie
// in the port space.
constexpr bool io_base_usable(uint16_t io_base) {
    return io_base != 0 && io_base <= 0xFFFF - kLastPortOffset;
}

// 0 when the card was found and set up, else the failing BIOS status word,
// kCardInUse (another run holds it: nothing was sent to it; its location is
// in fl.fs.in_use_at) or kUnusableIoBase (then nothing was sent to a port).
// Fixes the card's location, bios_size and ports in fl.fs.
uint16_t flash_setup(Flash fl, uint16_t DeviceID, uint16_t INDEX);
uint16_t flash_enable_flash_memory_access(Flash fl);
uint16_t flash_disable_flash_memory_access(Flash fl);

// N byte writes to the delay port.
void delay_units(Flash fl, uint32_t units);

// One flash bus cycle each, in the command port format.
void command_cycle(Flash fl, uint16_t address, uint8_t data);
void data_cycle(Flash fl, uint32_t offset, uint8_t data);

}  // namespace vv
