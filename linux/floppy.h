// The diskette drives A: and B: as raw 1.44 MB block devices, answered in
// the terms of the BIOS diskette service (INT 13h status byte and carry).
// A mounted diskette belongs to its file system: it is only read, and its
// write protection is the mount's (or the drive's). The kernel lets a
// writer open a mounted block device unless the open is exclusive
// (O_EXCL), so the raw write opens it so, and takes EBUSY for "mounted".
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "seam/platform.h"

namespace vv::lnx {

// BIOS diskette status bytes.
constexpr uint8_t kDiskOk = 0x00;
constexpr uint8_t kDiskNoDrive = 0x01;  // bad command: no such drive
constexpr uint8_t kDiskWriteProtected = 0x03;
constexpr uint8_t kDiskSectorNotFound = 0x04;
constexpr uint8_t kDiskControllerFailure = 0x20;
constexpr uint8_t kDiskNotReady = 0x80;

constexpr uint32_t kSectorSize = 512;

// The status class of a failed open, read or write.
uint8_t disk_status_for_errno(int err, bool writing);

// The drive devices: A: and B: from VEROVAVE_FLOPPY_A and VEROVAVE_FLOPPY_B
// when set (an empty value: no such drive), else /dev/fd0 and /dev/fd1.
std::array<std::string, 2> floppy_devices(const char* a, const char* b);

class Floppy {
public:
    // An empty device name is a drive that is not there.
    Floppy(std::array<std::string, 2> devices, std::string mounts_path);

    DiskStatus read(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector, uint8_t* buffer);
    DiskStatus write(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                     const uint8_t* buffer);

    const std::string& device(int drive) const { return devices_[static_cast<size_t>(drive)]; }

    // Byte offset of a sector on a 1.44 MB diskette (2 heads, 18 sectors);
    // false for a head or sector such a diskette does not have.
    static bool offset_of(uint8_t cylinder, uint8_t head, uint8_t sector, uint64_t* offset);

private:
    std::array<std::string, 2> devices_;
    std::string mounts_path_;
};

}  // namespace vv::lnx
