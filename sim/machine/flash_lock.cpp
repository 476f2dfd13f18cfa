#include "sim/machine/flash_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/lock_holder.h"
#include "sim/machine.h"
#include "sim/machine/flash_file.h"

namespace vv::sim {
namespace {

// A run that ends replaces the file (write and rename) while it still
// holds the one it opened; a lock taken meanwhile on the old file is no
// lock on the new one. A handful of tries is more than two runs can need.
constexpr int kTries = 8;

[[noreturn]] void fail(const std::string& path, const std::string& why) {
    throw MachineError("flash file " + path + ": " + why);
}

}  // namespace

FlashLock::~FlashLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool FlashLock::take(const std::string& path, std::vector<uint8_t>* contents, uint32_t* holder) {
    *holder = 0;
    for (int k = 0; k < kTries && fd_ < 0; ++k) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            // A file that cannot be made cannot be another run's either: the
            // run goes on with its erased chip, and the write-back at its end
            // says what is wrong.
            std::string error;
            if (!create_flash_file(path, std::vector<uint8_t>(kChipSize, 0xFF), &error) &&
                !error.empty())
                return true;
            continue;
        }
        if (fd < 0) fail(path, std::strerror(errno));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            if (err == EWOULDBLOCK) *holder = host::flock_holder(fd);
            ::close(fd);
            if (err == EWOULDBLOCK) return false;
            fail(path, std::string("cannot be locked (") + std::strerror(err) + ")");
        }
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            fd_ = fd;
        else
            ::close(fd);
    }
    if (fd_ < 0) fail(path, "replaced again and again while it was being locked");
    std::vector<uint8_t> data(kChipSize + 1);
    size_t got = 0;
    for (ssize_t n; got < data.size() && (n = ::pread(fd_, data.data() + got, data.size() - got,
                                                      static_cast<off_t>(got))) > 0;)
        got += static_cast<size_t>(n);
    if (got != kChipSize)
        fail(path, "holds " + std::to_string(got) + (got > kChipSize ? "+" : "") +
                       " bytes now; a flash file holds the whole chip, 131072 bytes");
    data.resize(kChipSize);
    *contents = std::move(data);
    return true;
}

}  // namespace vv::sim
