// A loop block device over an image file, for tests of what the kernel does
// with a mounted or an exclusively opened block device.
#pragma once
#include <string>

namespace vv::test {

// Attaches a free loop device to `image` and holds it open (also in the
// programs started meanwhile); it goes away once its last user, open file
// or mount, is gone.
class LoopDevice {
public:
    explicit LoopDevice(const std::string& image);
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;
    ~LoopDevice();
    // Its path, or "" when this machine gives none.
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace vv::test
