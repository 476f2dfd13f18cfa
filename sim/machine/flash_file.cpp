#include "sim/machine/flash_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vv::sim {
namespace {

// `data` in a file created new beside `path`; its name in *temp. False with
// *error set when it could not be written whole (nothing is left then).
bool write_temporary(const std::string& path, const std::vector<uint8_t>& data, std::string* temp,
                     std::string* error) {
    std::string name = path + ".XXXXXX";
    errno = 0;
    const int fd = ::mkstemp(name.data());
    bool ok = fd >= 0;
    if (ok) {
        // The mode a file made with fopen would have: mkstemp's is 0600.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        size_t done = 0;
        while (ok && done < data.size()) {
            const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
            ok = n > 0;
            if (ok) done += static_cast<size_t>(n);
        }
        ok = ::close(fd) == 0 && ok;
    }
    if (!ok) {
        *error = "cannot write " + path + ": " + (errno != 0 ? std::strerror(errno) : "write failed");
        if (fd >= 0) ::unlink(name.c_str());
        return false;
    }
    *temp = name;
    return true;
}

}  // namespace

bool write_flash_file(const std::string& path, const std::vector<uint8_t>& data, std::string* error) {
    std::string temp;
    if (!write_temporary(path, data, &temp, error)) return false;
    if (std::rename(temp.c_str(), path.c_str()) == 0) return true;
    *error = "cannot write " + path + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
}

// A link takes the name only if it is free: a file someone made meanwhile
// is never replaced.
bool create_flash_file(const std::string& path, const std::vector<uint8_t>& data, std::string* error) {
    std::string temp;
    if (!write_temporary(path, data, &temp, error)) return false;
    const bool linked = ::link(temp.c_str(), path.c_str()) == 0;
    const int err = errno;
    ::unlink(temp.c_str());
    if (linked) return true;
    if (err == EEXIST) error->clear();
    else *error = "cannot write " + path + ": " + std::strerror(err);
    return false;
}

}  // namespace vv::sim
