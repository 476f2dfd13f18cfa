// DOS file handles over host files, for the host platforms.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/platform.h"

namespace vv::host {

class DosFiles {
public:
    ~DosFiles();
    int open(const std::string& path, FileMode mode);
    size_t read(int handle, void* buffer, size_t size);
    size_t write(int handle, const void* buffer, size_t size);
    bool rewind(int handle);
    bool close(int handle);
    bool size(int handle, uint32_t* size);
    // The open file behind a handle, nullptr for none.
    std::FILE* get(int handle) const;

private:
    std::vector<std::FILE*> files_;
};

}  // namespace vv::host
