// CRC-32 as zip, PNG and the common crc32 tools compute it (IEEE 802.3,
// reflected, polynomial EDB88320h), so that a technician can check a ROM,
// an image and a backup against each other with any tool.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vv {

constexpr uint32_t kCrc32Start = 0xFFFFFFFF;

// The running value after `size` more bytes; begin with kCrc32Start.
uint32_t crc32_add(uint32_t crc, const uint8_t* bytes, size_t size);

// The CRC-32 of the bytes added so far.
constexpr uint32_t crc32_end(uint32_t crc) { return ~crc; }

}  // namespace vv
