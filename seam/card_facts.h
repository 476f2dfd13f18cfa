// Facts of the card and of the PCI BIOS that every layer and every machine
// (the core, the emulator, the Linux platform and the tests) must agree on.
#pragma once
#include <cstdint>

namespace vv {

constexpr uint16_t kVendorId = 0x1C7E;
constexpr uint16_t kDeviceK4 = 0x4B34;
constexpr uint16_t kDeviceK6 = 0x4B36;

// The largest flash chip a card carries (1 Mbit) and the window onto it.
constexpr uint32_t kLargestChip = 0x20000;

// PCI BIOS (INT 1Ah) status words: the return code in the high byte.
constexpr uint16_t kPciSuccessful = 0x0000;
// A PC without a PCI BIOS ("function not supported"): every PCI call
// answers it.
constexpr uint16_t kNoPciBios = 0x8100;
constexpr uint16_t kPciBadVendorId = 0x8300;
constexpr uint16_t kPciDeviceNotFound = 0x8600;
constexpr uint16_t kPciBadRegisterNumber = 0x8700;

}  // namespace vv
