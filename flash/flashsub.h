// Controller setup and the flash ports: binds the program to one card.
#pragma once
#include <cstdint>

#include "flash/card.h"

namespace vv {

// Configuration registers (word offsets) of the card.
namespace cfg {
constexpr uint16_t command = 0x04;
constexpr uint16_t io_base = 0x20;       // BAR4, I/O
constexpr uint16_t window_lo = 0x24;     // BAR5, memory window
constexpr uint16_t window_hi = 0x26;
constexpr uint16_t rom_base_lo = 0x30;   // expansion ROM base
constexpr uint16_t rom_base_hi = 0x32;
}  // namespace cfg

// Command register bits the card needs on: its ports and its window.
constexpr uint16_t kIoDecoding = 0x0001;
constexpr uint16_t kMemoryDecoding = 0x0002;

// The card's ports: control at I/O base + 0x10, command at + 0x14..0x17.
constexpr uint16_t kControlOffset = 0x10;
constexpr uint16_t kCommandOffset = 0x14;
constexpr uint16_t kLastPortOffset = 0x17;

// What setting up a card or its flash access came to: the PCI BIOS status
// word of the call that failed (the return code in the high byte), or one
// of the program's own answers, which are no PCI BIOS codes (those have a
// zero low byte below 0x9000). Never to be ignored: a card set up halfway
// must not be worked on.
enum class [[nodiscard]] CardStatus : uint16_t {
    ok = kPciSuccessful,
    no_pci_bios = kNoPciBios,
    in_use = kCardInUse,  // another run holds it: nothing was sent to it
    // Met after the record of cards to put back is full; nothing was
    // written to it.
    no_room_to_put_back = 0xFFFE,
    // Its I/O base holds no address a port can have: unassigned (0), all
    // ones, or so high that its ports would wrap past 0xFFFF.
    unusable_io_base = 0xFFFF,
    // Its window register holds no address (0): reads would land at
    // physical address 0, the interrupt table.
    window_unassigned = 0xFFFD,
    // Its command register has memory or I/O decoding off: the window and
    // the ports answer nothing.
    decoding_off = 0xFFFC,
};

// True when the ports of a card with this I/O base (flag bits cleared) lie
// in the port space.
constexpr bool io_base_usable(uint16_t io_base) {
    return io_base != 0 && io_base <= 0xFFFF - kLastPortOffset;
}

// ok when the card was found and set up, else the failing BIOS status word
// (fl.fs.failed_register names a configuration register that failed),
// in_use (its location is in fl.fs.in_use_at), unusable_io_base (then
// nothing was sent to a port), window_unassigned or decoding_off (then
// nothing was written to the card at all) or no_room_to_put_back. Fixes
// the card's location, bios_size and ports in fl.fs, and keeps its ROM
// base register as first found.
CardStatus flash_setup(Flash fl, uint16_t DeviceID, uint16_t INDEX);
// ok, or the status of the window register's read that failed: the window
// address is then unknown and nothing may be read through it.
CardStatus flash_enable_flash_memory_access(Flash fl);
// Puts the ROM base register of the card in use back as found.
CardStatus flash_disable_flash_memory_access(Flash fl);
// Every card set up in the run: control port 0x00 (its power-on state) and
// the ROM base register as found. False when a register could not be put
// back (TouchedCard::not_put_back names it).
bool flash_put_back_cards(Flash fl);

// N byte writes to the delay port.
void delay_units(Flash fl, uint32_t units);

// One flash bus cycle each, in the command port format.
void command_cycle(Flash fl, uint16_t address, uint8_t data);
void data_cycle(Flash fl, uint32_t offset, uint8_t data);

}  // namespace vv
