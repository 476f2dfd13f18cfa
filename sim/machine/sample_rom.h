// Option ROM images made from scratch: what the default machine's card
// holds, what its diskette offers as an update, and fixtures for tests.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace vv::sim {

// A PC option ROM of `size` bytes (a multiple of 512, at most 255 * 512):
// 0x55 0xAA, the length byte, an entry at offset 3 that returns far at once,
// a PCI data structure for `device`, `text` at offset 0x40, and a last byte
// that makes the byte sum 0.
std::vector<uint8_t> build_option_rom(uint32_t size, uint16_t device, uint16_t revision,
                                      std::string_view text);

constexpr uint32_t kSampleRomSize = 32 * 1024;  // two 16 KB blocks
constexpr std::string_view kSampleRomText = "TALVERO QUARN 66 option ROM v1.03";
constexpr std::string_view kSampleUpdateText = "TALVERO QUARN 66 option ROM v1.04";

// The ROM in the default card's flash (v1.03) and the newer image on its
// diskette (v1.04).
std::vector<uint8_t> sample_rom();
std::vector<uint8_t> sample_update();

}  // namespace vv::sim
