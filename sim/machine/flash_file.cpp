#include "sim/machine/flash_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vv::sim {

bool write_flash_file(const std::string& path, const std::vector<uint8_t>& data, std::string* error) {
    const std::string temp = path + ".new";
    errno = 0;
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f != nullptr;
    if (ok) {
        ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
        ok = std::fclose(f) == 0 && ok;
    }
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        *error = "cannot write " + path + ": " + (errno != 0 ? std::strerror(errno) : "write failed");
        std::remove(temp.c_str());
    }
    return ok;
}

}  // namespace vv::sim
