#include "image/crc32.h"

namespace vv {

// Bit by bit: a 1 KB table would take room of the DOS program's .COM file,
// which DOS limits to 65,279 bytes, and a 128 KB ROM is summed in well
// under a second.
uint32_t crc32_add(uint32_t crc, const uint8_t* bytes, size_t size) {
    for (size_t k = 0; k < size; ++k) {
        crc ^= bytes[k];
        for (uint8_t bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

}  // namespace vv
