/*
 * Probes the card's rom file by reading one byte: once the file is open, only EINVAL lets the
 * caller go on.
 */
#include "linux/card_rom.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "linux/error.h"

namespace vv::lnx {

void check_rom_file_disabled(const std::string& device_dir, const std::string& card_name) {
    const std::string path = device_dir + "/rom";
    // No file: the card has no ROM resource the kernel would map.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char byte = 0;
    const ssize_t n = ::pread(fd, &byte, 1, 0);
    // Saved before close, which may overwrite errno; it means something only when n is negative.
    const int err = errno;
    ::close(fd);
    // Zero bytes read, or another errno, counts as enabled too.
    if (n < 0 && err == EINVAL) return;
    throw PlatformError("the kernel's rom file of the card at " + card_name +
                        " is enabled: each read of it rewrites the card's ROM base register, "
                        "which verovave must size; disable it (echo 0 > " + path +
                        ") and run verovave again");
}

}  // namespace vv::lnx
