// DOS-style file names on a Linux host. A: and B: are the diskettes where
// they are mounted; C: is the host's own file system; a name without a drive
// is a host path. Backslashes separate directories, as in DOS, so
// "a:\roms\card.bin" and "a:/roms/card.bin" name the same file.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace vv::lnx {

class DosNames {
public:
    DosNames(std::array<std::string, 2> floppy_devices, std::string mounts_path);

    // The host path for `name`, seen from the working directory `cwd`; false
    // for an empty name, a diskette that is not mounted or a drive D: to Z:.
    bool resolve(const std::string& name, const std::string& cwd, std::string* path) const;

    // 1 (A:) or 2 (B:) when `cwd` lies on that diskette's mount point, else
    // 3 (C:), the host's file system.
    uint8_t current_drive(const std::string& cwd) const;

    // The drive that holds `name`, a name without a drive letter seen from
    // `cwd`: 1 or 2 when it lies on a mounted diskette, else 3.
    uint8_t drive_of(const std::string& name, const std::string& cwd) const;

private:
    std::string mount_point(int drive) const;

    std::array<std::string, 2> floppy_devices_;
    std::string mounts_path_;
};

// The working directory of the process; "" if it cannot be named.
std::string current_directory();

}  // namespace vv::lnx
