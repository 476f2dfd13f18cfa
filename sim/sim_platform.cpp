/*
 * Carries out file calls given by DOS name: the machine turns the name into a host path, and the
 * host's file functions then work on that path. A name that does not resolve fails before the host
 * is touched.
 */
#include "sim/sim_platform.h"

#include <cstdio>
#include <cstdlib>

namespace vv::sim {

int SimPlatform::file_open(const char* name, FileMode mode) {
    std::string path;
    if (!machine_.resolve(name, &path)) return -1;
    // Only the modes other than read need a writable place, so reading still works on a
    // write-protected one.
    if (mode != FileMode::read && !machine_.writable(name)) return -1;
    return files_.open(path, mode);
}

bool SimPlatform::file_delete(const char* name) {
    std::string path;
    return machine_.resolve(name, &path) && machine_.writable(name) &&
           std::remove(path.c_str()) == 0;
}

bool SimPlatform::file_attributes(const char* name, uint8_t* attributes) {
    std::string path;
    return machine_.resolve(name, &path) && host::dos_attributes(path, attributes);
}

bool SimPlatform::file_rename(const char* from, const char* to) {
    std::string a, b;
    if (!machine_.resolve(from, &a) || !machine_.resolve(to, &b)) return false;
    return machine_.writable(to) && host::replace_file(a, b);
}

void* SimPlatform::heap_alloc(size_t size) { return std::malloc(size); }
void SimPlatform::heap_free(void* block) { std::free(block); }

}  // namespace vv::sim
