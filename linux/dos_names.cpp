#include "linux/dos_names.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>

#include "linux/mounts.h"

namespace vv::lnx {
namespace {

bool lies_under(const std::string& path, const std::string& dir) {
    if (dir.empty()) return false;
    if (dir == "/") return true;
    return path == dir || (path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/');
}

std::string join(const std::string& dir, const std::string& rest) {
    if (rest.empty()) return dir;
    return dir.back() == '/' ? dir + rest : dir + "/" + rest;
}

}  // namespace

DosNames::DosNames(std::array<std::string, 2> floppy_devices, std::string mounts_path)
    : floppy_devices_(std::move(floppy_devices)), mounts_path_(std::move(mounts_path)) {}

std::string DosNames::mount_point(int drive) const {
    // Read afresh each time: the diskette may be mounted while the program runs.
    return mount_point_of(read_mounts(mounts_path_), floppy_devices_[static_cast<size_t>(drive)]);
}

bool DosNames::resolve(const std::string& name, const std::string& cwd, std::string* path) const {
    if (name.empty()) return false;
    std::string slashed = name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');

    const bool has_drive = slashed.size() >= 2 && slashed[1] == ':' &&
                           std::isalpha(static_cast<unsigned char>(slashed[0])) != 0;
    if (!has_drive) {
        *path = slashed;
        return true;
    }
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(slashed[0])));
    const std::string rest = slashed.substr(2);
    if (letter == 'C') {
        *path = rest.empty() ? "." : rest;
        return true;
    }
    if (letter != 'A' && letter != 'B') return false;

    const std::string mount = mount_point(letter - 'A');
    if (mount.empty()) return false;
    if (!rest.empty() && rest[0] == '/') {
        *path = join(mount, rest.substr(1));
    } else if (lies_under(cwd, mount)) {
        // As in DOS, a name without a root is relative to the drive's current
        // directory: the working directory when it lies on that diskette.
        *path = join(cwd, rest);
    } else {
        *path = join(mount, rest);
    }
    return true;
}

uint8_t DosNames::current_drive(const std::string& cwd) const {
    for (int drive = 0; drive < 2; ++drive) {
        const std::string mount = mount_point(drive);
        if (!mount.empty() && mount != "/" && lies_under(cwd, mount))
            return static_cast<uint8_t>(drive + 1);
    }
    return 3;
}

uint8_t DosNames::drive_of(const std::string& name, const std::string& cwd) const {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path[0] != '/') path = join(cwd, path);
    // The directory that holds the file decides, like the working directory
    // does for a plain name.
    const size_t slash = path.rfind('/');
    return current_drive(slash == 0 ? "/" : path.substr(0, slash));
}

std::string current_directory() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

}  // namespace vv::lnx
