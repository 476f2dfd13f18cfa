// A chip's contents as a host file, written whole or not at all.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vv::sim {

// Writes `data` to `path` through a temporary file of its own (created
// new, never one that was there) and a rename, so that an interrupted
// write never leaves half a flash behind. False, with *error naming the
// file and the reason, when the file could not be written.
bool write_flash_file(const std::string& path, const std::vector<uint8_t>& data, std::string* error);

// The same, but only where no file has the name `path`: false with an
// empty *error when one has (another run created it first).
bool create_flash_file(const std::string& path, const std::vector<uint8_t>& data, std::string* error);

}  // namespace vv::sim
