// Where the diskettes are mounted, from the kernel's mount table.
#pragma once
#include <string>
#include <vector>

namespace vv::lnx {

struct MountEntry {
    std::string source;
    std::string target;
    bool read_only = false;  // "ro" among the options
};

// The same path, or the same block device or file reached another way.
bool same_device(const std::string& a, const std::string& b);

// The entries of a mounts file (/proc/mounts format), octal escapes such as
// \040 decoded; empty when the file cannot be read.
std::vector<MountEntry> read_mounts(const std::string& mounts_path);

// The mount of `device` (the same path, or the same block device or file
// reached another way), the latest mount winning; null when not mounted.
const MountEntry* mount_of(const std::vector<MountEntry>& mounts, const std::string& device);

// Its mount point; "" when not mounted.
std::string mount_point_of(const std::vector<MountEntry>& mounts, const std::string& device);

}  // namespace vv::lnx
