// Test data that shows where every byte went.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vv::test {

// `size` bytes, byte k being 7k + k/256 + k/65536 + seed (mod 256): no two
// neighbours alike, nor two bytes a page, a sector or 64 KB apart, so a
// byte or a block out of place shows. Any container of bytes: a vector,
// or a string for the file helpers that take one.
template <typename Bytes = std::vector<uint8_t>>
Bytes pattern(size_t size, uint8_t seed = 0) {
    Bytes bytes(size, 0);
    for (size_t k = 0; k < size; ++k)
        bytes[k] = static_cast<typename Bytes::value_type>(k * 7 + (k >> 8) + (k >> 16) + seed);
    return bytes;
}

}  // namespace vv::test
