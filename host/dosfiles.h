// DOS file handles over host files, for the host platforms.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "seam/platform.h"

namespace vv::host {

class DosFiles {
public:
    ~DosFiles();
    // -1 on failure; kFileExists when create_new finds the path taken.
    int open(const std::string& path, FileMode mode);
    // An existing file to write from its start, nothing cut (DOS 3D01h).
    int open_to_write(const std::string& path);
    size_t read(int handle, void* buffer, size_t size);
    size_t write(int handle, const void* buffer, size_t size);
    bool rewind(int handle);
    // Its data written so far on the medium.
    bool commit(int handle);
    bool close(int handle);
    bool size(int handle, uint32_t* size);
    // The open file behind a handle, nullptr for none.
    std::FILE* get(int handle) const;

private:
    int add(std::FILE* f);  // its handle, -1 for nullptr

    std::vector<std::FILE*> files_;
};

// The DOS attributes of a host file or folder: read-only when nobody may
// write it (no owner write bit, or the system refuses this process). False
// when the path is not there.
bool dos_attributes(const std::string& path, uint8_t* attributes);

// Puts `from` in the place of `to`; a read-only `to` stays, as under DOS.
bool replace_file(const std::string& from, const std::string& to);

// Puts the entries of the folder that holds `path` on the medium: a rename
// into it is lost to a crash until then.
bool sync_folder_of(const std::string& path);

// Whether two host paths lead to one file: where both exist, one device
// and inode, so that links count; else the same path once made absolute.
bool same_file(const std::string& a, const std::string& b);

}  // namespace vv::host
