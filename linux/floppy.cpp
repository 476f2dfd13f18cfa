#include "linux/floppy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vv::lnx {
namespace {

constexpr uint8_t kHeads = 2;
constexpr uint8_t kSectorsPerTrack = 18;

DiskStatus failed(uint8_t status) { return DiskStatus{status, true}; }

}  // namespace

uint8_t disk_status_for_errno(int err, bool writing) {
    switch (err) {
    case ENXIO:      // no medium (floppy driver), no such drive
    case ENOMEDIUM:
    case ENOENT:
    case ENODEV:
    case ETIMEDOUT:
        return kDiskNotReady;
    case EROFS:
        return kDiskWriteProtected;
    case EACCES:
    case EPERM:
        return writing ? kDiskWriteProtected : kDiskControllerFailure;
    case EIO:        // unformatted or damaged medium
    case ENOSPC:
    case EINVAL:
        return kDiskSectorNotFound;
    default:
        return kDiskControllerFailure;
    }
}

Floppy::Floppy(std::array<std::string, 2> devices) : devices_(std::move(devices)) {}

bool Floppy::offset_of(uint8_t cylinder, uint8_t head, uint8_t sector, uint64_t* offset) {
    if (head >= kHeads || sector < 1 || sector > kSectorsPerTrack) return false;
    *offset = ((uint64_t{cylinder} * kHeads + head) * kSectorsPerTrack + sector - 1) * kSectorSize;
    return true;
}

DiskStatus Floppy::read(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                        uint8_t* buffer) {
    if (drive > 1) return failed(kDiskNotReady);
    uint64_t offset = 0;
    if (!offset_of(cylinder, head, sector, &offset)) return failed(kDiskSectorNotFound);
    // Opened without O_NONBLOCK: the floppy driver then checks for a medium.
    const int fd = ::open(device(drive).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failed(disk_status_for_errno(errno, false));
    const ssize_t n = ::pread(fd, buffer, kSectorSize, static_cast<off_t>(offset));
    const int err = errno;
    ::close(fd);
    if (n < 0) return failed(disk_status_for_errno(err, false));
    if (n != static_cast<ssize_t>(kSectorSize)) return failed(kDiskSectorNotFound);
    return DiskStatus{kDiskOk, false};
}

DiskStatus Floppy::write(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                         const uint8_t* buffer) {
    if (drive > 1) return failed(kDiskNotReady);
    uint64_t offset = 0;
    if (!offset_of(cylinder, head, sector, &offset)) return failed(kDiskSectorNotFound);
    // A write-protected diskette fails the open for writing (EROFS).
    const int fd = ::open(device(drive).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return failed(disk_status_for_errno(errno, true));
    ssize_t n = ::pwrite(fd, buffer, kSectorSize, static_cast<off_t>(offset));
    int err = errno;
    // The sector must reach the diskette, not only the page cache.
    if (n == static_cast<ssize_t>(kSectorSize) && ::fsync(fd) != 0) {
        err = errno;
        n = -1;
    }
    ::close(fd);
    if (n < 0) return failed(disk_status_for_errno(err, true));
    if (n != static_cast<ssize_t>(kSectorSize)) return failed(kDiskSectorNotFound);
    return DiskStatus{kDiskOk, false};
}

}  // namespace vv::lnx
