#include "support/loop_device.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vv::test {

LoopDevice::LoopDevice(const std::string& image) {
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) return;
    const int n = ::ioctl(control, LOOP_CTL_GET_FREE);
    ::close(control);
    if (n < 0) return;
    const std::string device = "/dev/loop" + std::to_string(n);
    fd_ = ::open(device.c_str(), O_RDWR);
    const int backing = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    bool ok = fd_ >= 0 && backing >= 0 && ::ioctl(fd_, LOOP_SET_FD, backing) == 0;
    if (ok) {
        loop_info64 info{};
        info.lo_flags = LO_FLAGS_AUTOCLEAR;
        ok = ::ioctl(fd_, LOOP_SET_STATUS64, &info) == 0;
        if (!ok) ::ioctl(fd_, LOOP_CLR_FD, 0);
    }
    if (backing >= 0) ::close(backing);
    if (ok) path_ = device;
}

LoopDevice::~LoopDevice() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace vv::test
