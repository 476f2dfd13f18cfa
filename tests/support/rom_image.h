// Builds option ROM images for tests: signature, length byte, zero sum,
// PCI data structures.
#pragma once
#include <cstdint>
#include <vector>

namespace vv::test {

// `size` bytes; the first `summed` bytes (default: all whole 16 KB blocks)
// sum to 0 mod 256 when `valid_sum`. Byte 2 is `length_byte`. The content
// is a pattern that differs per block so misplaced blocks show.
std::vector<uint8_t> make_rom(uint32_t size, uint8_t length_byte, bool signature = true,
                              bool valid_sum = true, uint8_t seed = 1);

// One image of a PCI option ROM that may hold several: make_rom's pattern,
// `size` bytes (a multiple of 512, below 128 KB), byte 2 its length in
// 512-byte units, a PCI data structure at `pcir_at` (pointed to from 0x18)
// with the same length and the indicator byte `indicator` (0x80: the last
// image), and a byte sum of 0 over the whole image.
std::vector<uint8_t> make_pci_image(uint32_t size, uint8_t indicator, uint8_t seed = 1,
                                    uint16_t pcir_at = 0x1C);

// make_pci_image's image whose PCI data names vendor:device; with `listed`,
// a PCI firmware 3.0 structure (revision 3) whose device list holds that
// one ID.
std::vector<uint8_t> make_pci_image_naming(uint16_t vendor, uint16_t device, uint16_t listed = 0,
                                           uint8_t indicator = 0x80, uint32_t size = 32768,
                                           uint8_t seed = 1);

}  // namespace vv::test
