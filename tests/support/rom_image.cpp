#include "support/rom_image.h"

namespace vv::test {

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
    if (summed >= 16384) {
        uint32_t sum = 0;
        for (uint32_t k = 0; k < summed; ++k) sum += k == 3 ? 0 : rom[k];
        // Byte 3 carries the checksum, like a real ROM's fix-up byte.
        rom[3] = static_cast<uint8_t>((256 - sum % 256) % 256 + (valid_sum ? 0 : 1));
    }
    return rom;
}

}  // namespace vv::test
