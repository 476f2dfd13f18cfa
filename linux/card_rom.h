// The kernel's `rom` file shares the card's ROM base register with the
// program: while it is enabled (echo 1 > rom), every read of it makes the
// kernel write its own address and the enable bit to register 0x30, which
// the program sizes. So a run does not start while it is enabled.
#pragma once
#include <string>

namespace vv::lnx {

// Throws PlatformError when the `rom` file in `device_dir` is enabled.
// Only a read tells: the kernel refuses it (EINVAL) while disabled, and maps
// the ROM for it (and unmaps it, its address left in place) while enabled.
void check_rom_file_disabled(const std::string& device_dir, const std::string& card_name);

}  // namespace vv::lnx
