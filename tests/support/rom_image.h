// Builds option ROM images for tests: signature, length byte, zero sum.
#pragma once
#include <cstdint>
#include <vector>

namespace vv::test {

// `size` bytes; the first `summed` bytes (default: all whole 16 KB blocks)
// sum to 0 mod 256 when `valid_sum`. Byte 2 is `length_byte`. The content
// is a pattern that differs per block so misplaced blocks show.
std::vector<uint8_t> make_rom(uint32_t size, uint8_t length_byte, bool signature = true,
                              bool valid_sum = true, uint8_t seed = 1);

}  // namespace vv::test
