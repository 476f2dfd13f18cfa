#include "linux/floppy.h"

#include "linux/mounts.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace vv::lnx {
namespace {

constexpr uint8_t kHeads = 2;
constexpr uint8_t kSectorsPerTrack = 18;

DiskStatus failed(uint8_t status) { return DiskStatus{status, true}; }

// The block layer's read-only flag (a write-protected medium sets it); false
// for what is not a block device.
bool device_read_only(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int read_only = 0;
    const bool known = ::ioctl(fd, BLKROGET, &read_only) == 0;
    ::close(fd);
    return known && read_only != 0;
}

// A mounted diskette takes files through its mount: it is write-protected
// when the mount or the drive says so.
DiskStatus mounted_status(const MountEntry* mount, const std::string& device) {
    const bool read_only = (mount != nullptr && mount->read_only) || device_read_only(device);
    return read_only ? failed(kDiskWriteProtected) : DiskStatus{kDiskOk, false};
}

}  // namespace

uint8_t disk_status_for_errno(int err, bool writing) {
    switch (err) {
    case ENOENT:     // no device node, or no driver behind it: no drive to
    case ENODEV:     // insert a diskette into
        return kDiskNoDrive;
    case ENXIO:      // no medium (floppy driver)
    case ENOMEDIUM:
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

std::array<std::string, 2> floppy_devices(const char* a, const char* b) {
    return {a != nullptr ? a : "/dev/fd0", b != nullptr ? b : "/dev/fd1"};
}

Floppy::Floppy(std::array<std::string, 2> devices, std::string mounts_path)
    : devices_(std::move(devices)), mounts_path_(std::move(mounts_path)) {}

bool Floppy::offset_of(uint8_t cylinder, uint8_t head, uint8_t sector, uint64_t* offset) {
    if (head >= kHeads || sector < 1 || sector > kSectorsPerTrack) return false;
    *offset = ((uint64_t{cylinder} * kHeads + head) * kSectorsPerTrack + sector - 1) * kSectorSize;
    return true;
}

DiskStatus Floppy::read(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                        uint8_t* buffer) {
    if (drive > 1 || device(drive).empty()) return failed(kDiskNoDrive);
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
    if (drive > 1 || device(drive).empty()) return failed(kDiskNoDrive);
    uint64_t offset = 0;
    if (!offset_of(cylinder, head, sector, &offset)) return failed(kDiskSectorNotFound);
    const std::vector<MountEntry> mounts = read_mounts(mounts_path_);
    const MountEntry* mount = mount_of(mounts, device(drive));
    // Mounted: the file system's sectors are not written under it; whether
    // it takes files is the mount's flag or the drive's own.
    if (mount != nullptr) return mounted_status(mount, device(drive));
    // The kernel lets writers open a mounted block device (unless built
    // without BLK_DEV_WRITE_MOUNTED); an exclusive open it refuses with
    // EBUSY, also for a mount made since the list was read, or one under
    // another node of the same drive. A write-protected diskette fails the
    // open for writing (EROFS).
    const int fd = ::open(device(drive).c_str(), O_WRONLY | O_EXCL | O_CLOEXEC);
    if (fd < 0 && errno == EBUSY) {
        const std::vector<MountEntry> now = read_mounts(mounts_path_);
        return mounted_status(mount_of(now, device(drive)), device(drive));
    }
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
