#include "host/host_platform.h"

#include <cstdio>
#include <cstdlib>

#include "host/local_time.h"

namespace vv::host {

int HostPlatform::file_open(const char* name, FileMode mode) {
    std::string path;
    if (!resolve(name, &path)) return -1;
    if (mode != FileMode::read && !writable(name)) return -1;
    return files_.open(path, mode);
}

bool HostPlatform::file_delete(const char* name) {
    std::string path;
    return resolve(name, &path) && writable(name) && std::remove(path.c_str()) == 0;
}

bool HostPlatform::file_attributes(const char* name, uint8_t* attributes) {
    std::string path;
    return resolve(name, &path) && dos_attributes(path, attributes);
}

bool HostPlatform::file_rename(const char* from, const char* to) {
    std::string a, b;
    if (!resolve(from, &a) || !resolve(to, &b)) return false;
    return writable(to) && replace_file(a, b) && sync_folder(b);
}

bool HostPlatform::file_same(const char* a, const char* b) {
    std::string x, y;
    return resolve(a, &x) && resolve(b, &y) && same_file(x, y);
}

bool HostPlatform::local_time(DateTime* now) { return host_local_time(now); }

void* HostPlatform::heap_alloc(size_t size) { return std::malloc(size); }
void HostPlatform::heap_free(void* block) { std::free(block); }

}  // namespace vv::host
