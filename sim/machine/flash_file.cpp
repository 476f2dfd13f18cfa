#include "sim/machine/flash_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vv::sim {

bool write_flash_file(const std::string& path, const std::vector<uint8_t>& data) {
    const std::string temp = path + ".new";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f != nullptr;
    if (ok) {
        ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
        ok = std::fclose(f) == 0 && ok;
    }
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::fprintf(stderr, "verovave-sim: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        std::remove(temp.c_str());
    }
    return ok;
}

}  // namespace vv::sim
