#include "support/rom_image.h"

#include <algorithm>

namespace vv::test {
namespace {

// Byte 3 carries the checksum, like a real ROM's fix-up byte: the first
// `summed` bytes sum to 0 (to 1 when not `valid`).
void set_sum(std::vector<uint8_t>& rom, uint32_t summed, bool valid) {
    uint32_t sum = 0;
    for (uint32_t k = 0; k < summed; ++k) sum += k == 3 ? 0 : rom[k];
    rom[3] = static_cast<uint8_t>((256 - sum % 256) % 256 + (valid ? 0 : 1));
}

}  // namespace

std::vector<uint8_t> make_rom(uint32_t size, uint8_t length_byte, bool signature, bool valid_sum,
                              uint8_t seed) {
    std::vector<uint8_t> rom(size);
    for (uint32_t k = 0; k < size; ++k)
        rom[k] = static_cast<uint8_t>((k * 7 + (k >> 14) * 31 + seed * 13) ^ (k >> 8));
    if (size > 2) {
        rom[0] = signature ? 0x55 : 0xAA;
        rom[1] = signature ? 0xAA : 0x55;
        rom[2] = length_byte;
    }
    const uint32_t summed = size / 16384 * 16384;
    if (summed >= 16384) set_sum(rom, summed, valid_sum);
    return rom;
}

std::vector<uint8_t> make_pci_image(uint32_t size, uint8_t indicator, uint8_t seed,
                                    uint16_t pcir_at) {
    const uint16_t units = static_cast<uint16_t>(size / 512);
    std::vector<uint8_t> image = make_rom(size, static_cast<uint8_t>(units), true, false, seed);
    image[0x18] = static_cast<uint8_t>(pcir_at);
    image[0x19] = static_cast<uint8_t>(pcir_at >> 8);
    const uint8_t pcir[0x18] = {'P', 'C', 'I', 'R',
                                0x7E, 0x1C, 0x34, 0x4B,               // vendor, device
                                0, 0, 0x18, 0, 0, 0, 0x80, 0x01,      // length 0x18, class 018000
                                static_cast<uint8_t>(units), static_cast<uint8_t>(units >> 8),
                                0, 0, 0, indicator, 0, 0};
    std::copy(pcir, pcir + sizeof pcir, image.begin() + pcir_at);
    set_sum(image, size, true);
    return image;
}

std::vector<uint8_t> make_pci_image_naming(uint16_t vendor, uint16_t device, uint16_t listed,
                                           uint8_t indicator, uint32_t size, uint8_t seed) {
    std::vector<uint8_t> image = make_pci_image(size, indicator, seed);
    constexpr size_t kPcir = 0x1C;
    image[kPcir + 4] = static_cast<uint8_t>(vendor);
    image[kPcir + 5] = static_cast<uint8_t>(vendor >> 8);
    image[kPcir + 6] = static_cast<uint8_t>(device);
    image[kPcir + 7] = static_cast<uint8_t>(device >> 8);
    if (listed != 0) {
        image[kPcir + 0x08] = 0x18;  // the list right after the structure
        image[kPcir + 0x0C] = 3;
        image[kPcir + 0x18] = static_cast<uint8_t>(listed);
        image[kPcir + 0x19] = static_cast<uint8_t>(listed >> 8);
        image[kPcir + 0x1A] = 0;
        image[kPcir + 0x1B] = 0;
    }
    set_sum(image, size, true);
    return image;
}

}  // namespace vv::test
