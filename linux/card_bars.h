// The card's two BARs as the kernel placed them, checked against its
// configuration registers before anything is written to the card, so that
// the ports and the window the program uses are the card's own.
#pragma once
#include <cstdint>

#include "linux/pci_bus.h"

namespace vv::lnx {

// The card's I/O base: BAR4 in the kernel's view must be an I/O range of at
// least 32 ports, with an address, all of them below 0x10000, and register
// 0x20 (`config_bar4`) must hold the same. Throws PlatformError otherwise.
uint16_t checked_io_base(const PciDevice& card, uint32_t config_bar4);

// BAR5, the window: a memory range with an address, the same as register
// 0x24 (`config_bar5`) holds. Throws PlatformError otherwise.
void check_window_bar(const PciDevice& card, uint32_t config_bar5);

}  // namespace vv::lnx
