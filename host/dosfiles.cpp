#include "host/dosfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace vv::host {

DosFiles::~DosFiles() {
    for (std::FILE* f : files_)
        if (f != nullptr) std::fclose(f);
}

std::FILE* DosFiles::get(int handle) const {
    if (handle < 0 || static_cast<size_t>(handle) >= files_.size()) return nullptr;
    return files_[static_cast<size_t>(handle)];
}

namespace {

// Creates `path` only if nothing of that name exists, as DOS 5Bh does.
std::FILE* create_exclusive(const std::string& path, bool* exists) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *exists = errno == EEXIST;
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "wb");
    if (f == nullptr) {
        ::close(fd);
        ::unlink(path.c_str());  // ours: created just now
    }
    return f;
}

}  // namespace

int DosFiles::open(const std::string& path, FileMode mode) {
    if (path.empty()) return -1;
    std::FILE* f = nullptr;
    if (mode == FileMode::create_new) {
        bool exists = false;
        f = create_exclusive(path, &exists);
        if (exists) return kFileExists;
    } else {
        struct stat st {};
        // DOS opens files, not directories.
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return -1;
        f = std::fopen(path.c_str(), mode == FileMode::read ? "rb" : mode == FileMode::append ? "ab" : "wb");
    }
    return add(f);
}

int DosFiles::open_to_write(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return add(std::fopen(path.c_str(), "r+b"));
}

int DosFiles::add(std::FILE* f) {
    if (f == nullptr) return -1;
    for (size_t k = 0; k < files_.size(); ++k) {
        if (files_[k] == nullptr) {
            files_[k] = f;
            return static_cast<int>(k);
        }
    }
    files_.push_back(f);
    return static_cast<int>(files_.size() - 1);
}

size_t DosFiles::read(int handle, void* buffer, size_t size) {
    std::FILE* f = get(handle);
    return f == nullptr ? 0 : std::fread(buffer, 1, size, f);
}

size_t DosFiles::write(int handle, const void* buffer, size_t size) {
    std::FILE* f = get(handle);
    return f == nullptr ? 0 : std::fwrite(buffer, 1, size, f);
}

bool DosFiles::rewind(int handle) {
    std::FILE* f = get(handle);
    return f != nullptr && std::fseek(f, 0, SEEK_SET) == 0;
}

bool DosFiles::commit(int handle) {
    std::FILE* f = get(handle);
    return f != nullptr && std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
}

bool DosFiles::close(int handle) {
    std::FILE* f = get(handle);
    if (f == nullptr) return false;
    files_[static_cast<size_t>(handle)] = nullptr;
    bool ok = std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

bool DosFiles::size(int handle, uint32_t* size) {
    std::FILE* f = get(handle);
    struct stat st {};
    if (f == nullptr || ::fstat(fileno(f), &st) != 0) return false;
    *size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
    return true;
}

bool dos_attributes(const std::string& path, uint8_t* attributes) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    *attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : 0;
    if ((st.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0)
        *attributes |= kAttrReadOnly;
    return true;
}

bool replace_file(const std::string& from, const std::string& to) {
    uint8_t attributes = 0;
    if (dos_attributes(to, &attributes) && (attributes & kAttrReadOnly) != 0) return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool sync_folder_of(const std::string& path) {
    const std::string parent = std::filesystem::path(path).parent_path().string();
    const int fd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    const bool has_a = ::stat(a.c_str(), &sa) == 0, has_b = ::stat(b.c_str(), &sb) == 0;
    if (has_a && has_b) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (has_a || has_b) return false;
    std::error_code ea, eb;
    const auto pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
    const auto pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
    return !ea && !eb && pa == pb;
}

}  // namespace vv::host
