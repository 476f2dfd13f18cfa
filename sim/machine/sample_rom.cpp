#include "sim/machine/sample_rom.h"

#include <cstring>
#include <stdexcept>

#include "seam/card_facts.h"

namespace vv::sim {
namespace {

constexpr uint32_t kUnit = 512;
constexpr uint8_t kRetf = 0xCB;
constexpr uint32_t kPcirPointer = 0x18;
constexpr uint32_t kPcirOffset = 0x20;
constexpr uint32_t kTextOffset = 0x40;

void put16(std::vector<uint8_t>& rom, uint32_t at, uint16_t v) {
    rom[at] = static_cast<uint8_t>(v);
    rom[at + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

std::vector<uint8_t> build_option_rom(uint32_t size, uint16_t device, uint16_t revision,
                                      std::string_view text) {
    if (size == 0 || size % kUnit != 0 || size / kUnit > 0xFF ||
        kTextOffset + text.size() + 3 > size)
        throw std::invalid_argument("option ROM size must be 512 to 130560 bytes, in 512s");
    std::vector<uint8_t> rom(size, 0x00);
    rom[0] = 0x55;
    rom[1] = 0xAA;
    rom[2] = static_cast<uint8_t>(size / kUnit);
    rom[3] = kRetf;  // initialisation entry: nothing to set up
    put16(rom, kPcirPointer, static_cast<uint16_t>(kPcirOffset));

    // PCI data structure: ties the image to the card.
    std::memcpy(&rom[kPcirOffset], "PCIR", 4);
    put16(rom, kPcirOffset + 4, kVendorId);
    put16(rom, kPcirOffset + 6, device);
    put16(rom, kPcirOffset + 10, 0x18);  // structure length
    rom[kPcirOffset + 13] = 0x00;        // class code: other mass storage
    rom[kPcirOffset + 14] = 0x80;
    rom[kPcirOffset + 15] = 0x01;
    put16(rom, kPcirOffset + 16, static_cast<uint16_t>(size / kUnit));
    put16(rom, kPcirOffset + 18, revision);
    rom[kPcirOffset + 20] = 0x00;  // x86 code
    rom[kPcirOffset + 21] = 0x80;  // last image

    std::memcpy(&rom[kTextOffset], text.data(), text.size());
    rom[kTextOffset + text.size()] = '\r';
    rom[kTextOffset + text.size() + 1] = '\n';

    uint8_t sum = 0;
    for (uint32_t i = 0; i + 1 < size; ++i) sum = static_cast<uint8_t>(sum + rom[i]);
    rom[size - 1] = static_cast<uint8_t>(0x100 - sum);
    return rom;
}

std::vector<uint8_t> sample_rom() {
    return build_option_rom(kSampleRomSize, kDeviceK4, 0x0103, kSampleRomText);
}

std::vector<uint8_t> sample_update() {
    return build_option_rom(kSampleRomSize, kDeviceK4, 0x0104, kSampleUpdateText);
}

}  // namespace vv::sim
