// Whole files, as tests set them up and read back what a program left.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vv::test {

// The whole file; empty when it cannot be read.
std::string read_text(const std::filesystem::path& path);
std::vector<uint8_t> read_bytes(const std::filesystem::path& path);
// Creates or replaces the file, and the folders on its way.
void write_text(const std::filesystem::path& path, const std::string& text);
void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace vv::test
