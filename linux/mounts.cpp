/*
 * Turns the text of a mount table into entries and looks a device up among them. read_mounts
 * splits each line, decodes the first two fields and notes a read-only mount; mount_of compares
 * each entry's source with the device through same_device, and mount_point_of reduces the match to
 * a path. The pointer from mount_of points into the caller's vector, so it holds only while that
 * vector lives unchanged.
 */
#include "linux/mounts.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace vv::lnx {
namespace {

bool is_octal(char c) { return c >= '0' && c <= '7'; }

// The kernel writes blanks, tabs, newlines and backslashes in paths as \ooo.
std::string unescape(const std::string& field) {
    std::string out;
    for (size_t k = 0; k < field.size(); ++k) {
        // A backslash without three octal digits after it is copied as it stands. \040 gives 0 *
        // 64 + 4 * 8 + 0 = 32, a blank.
        if (field[k] == '\\' && k + 3 < field.size() && is_octal(field[k + 1]) &&
            is_octal(field[k + 2]) && is_octal(field[k + 3])) {
            const int value =
                (field[k + 1] - '0') * 64 + (field[k + 2] - '0') * 8 + (field[k + 3] - '0');
            out += static_cast<char>(value);
            k += 3;
        } else {
            out += field[k];
        }
    }
    return out;
}

bool has_option(const std::string& options, const std::string& option) {
    std::istringstream list(options);
    std::string o;
    // Whole items are compared, so "errors=remount-ro" does not count as "ro".
    while (std::getline(list, o, ','))
        if (o == option) return true;
    return false;
}

}  // namespace

bool same_device(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    // Two nodes of one block device have different inodes, so the device number they stand for
    // decides.
    if (S_ISBLK(sa.st_mode) && S_ISBLK(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::vector<MountEntry> read_mounts(const std::string& mounts_path) {
    std::vector<MountEntry> entries;
    std::ifstream in(mounts_path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string source, target, type, options;
        // A line without a target is skipped; one without options counts as writable.
        if (fields >> source >> target) {
            fields >> type >> options;
            entries.push_back({unescape(source), unescape(target), has_option(options, "ro")});
        }
    }
    return entries;
}

const MountEntry* mount_of(const std::vector<MountEntry>& mounts, const std::string& device) {
    const MountEntry* latest = nullptr;
    for (const MountEntry& m : mounts)
        if (same_device(m.source, device)) latest = &m;
    return latest;
}

std::string mount_point_of(const std::vector<MountEntry>& mounts, const std::string& device) {
    const MountEntry* mount = mount_of(mounts, device);
    return mount != nullptr ? mount->target : "";
}

}  // namespace vv::lnx
