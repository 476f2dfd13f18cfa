#include "sim/dos_pc/dos_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "seam/dos_name.h"

namespace vv::sim::dospc {
namespace {

// DOS error codes, in AX with the carry set.
constexpr uint16_t kErrBadFunction = 0x01;
constexpr uint16_t kErrFileNotFound = 0x02;
constexpr uint16_t kErrPathNotFound = 0x03;
constexpr uint16_t kErrTooManyFiles = 0x04;
constexpr uint16_t kErrAccessDenied = 0x05;
constexpr uint16_t kErrBadHandle = 0x06;
constexpr uint16_t kErrNotSameDevice = 0x11;
constexpr uint16_t kErrWriteProtected = 0x13;
constexpr uint16_t kErrSeek = 0x19;
constexpr uint16_t kErrFileExists = 0x50;

constexpr uint16_t kAttrArchive = 0x20;
constexpr uint16_t kInfoDevice = 0x0080;  // IOCTL 4400h: a character device
constexpr uint16_t kInfoNul = 0x0004;
constexpr const char* kNullDevice = "/dev/null";
constexpr uint8_t kAccessMask = 0x07;
constexpr uint8_t kAccessRead = 0x00;
constexpr uint8_t kAccessWrite = 0x01;
constexpr size_t kNameMax = 128;

void fail(Regs& r, uint16_t code) {
    r.set_ax(code);
    r.set_carry(true);
}

void succeed(Regs& r, uint16_t ax) {
    r.set_ax(ax);
    r.set_carry(false);
}

enum class Kind : uint8_t { none, file, folder };

Kind kind_of(const std::string& path, bool* read_only = nullptr) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Kind::none;
    if (read_only != nullptr) *read_only = (st.st_mode & S_IWUSR) == 0;
    return S_ISDIR(st.st_mode) ? Kind::folder : Kind::file;
}

// DOS writes a new name into the directory in capitals, as FAT keeps it:
// `path` as the host folder is to show it, when it names no file yet. An
// existing entry keeps the spelling it has.
std::string as_stored(const std::string& path) {
    if (kind_of(path) != Kind::none) return path;
    std::string stored = path;
    for (size_t k = stored.rfind('/') + 1; k < stored.size(); ++k) stored[k] = dos_upper(stored[k]);
    return stored;
}

}  // namespace

bool DosFileFunctions::name_at(uint16_t segment, uint16_t offset, std::string* name) {
    char bytes[kNameMax];
    cpu_.read(linear(segment, offset), bytes, sizeof bytes);
    for (size_t k = 0; k < kNameMax; ++k)
        if (bytes[k] == '\0') {
            name->assign(bytes, k);
            return true;
        }
    return false;
}

uint8_t DosFileFunctions::drive_of(const std::string& name) const {
    if (name.size() >= 2 && name[1] == ':') {
        const char letter = name[0];
        return static_cast<uint8_t>((letter >= 'a' ? letter - 'a' : letter - 'A') & 0x1F);
    }
    return static_cast<uint8_t>(machine_.current_drive() - 1);
}

int DosFileFunctions::index_of(uint16_t handle) const {
    if (handle < kFirstFileHandle) return -1;
    const int k = handle - kFirstFileHandle;
    if (k >= static_cast<int>(sizeof open_ / sizeof open_[0]) || !open_[k].used) return -1;
    return k;
}

void DosFileFunctions::open_file(Regs& r, const std::string& name, const std::string& path,
                                 FileMode mode) {
    const int k = files_.open(path, mode);
    if (k == kFileExists) return fail(r, kErrFileExists);
    if (k < 0) return fail(r, kErrAccessDenied);
    if (k >= static_cast<int>(sizeof open_ / sizeof open_[0])) {
        files_.close(k);
        return fail(r, kErrTooManyFiles);
    }
    open_[k] = Open{true, mode != FileMode::read, drive_of(name)};
    succeed(r, static_cast<uint16_t>(kFirstFileHandle + k));
}

// DOS finds a device's name before it looks at any drive or folder: the
// device opens whatever follows its name, even on a drive with no diskette.
bool DosFileFunctions::open_device(Regs& r, bool writable) {
    std::string name;
    if (!name_at(r.ds, r.dx(), &name)) return false;
    const char* device = dos_device(name.c_str());
    if (device == nullptr) return false;
    const int k = files_.open(kNullDevice, writable ? FileMode::write : FileMode::read);
    if (k < 0) {
        fail(r, kErrAccessDenied);
    } else if (k >= static_cast<int>(sizeof open_ / sizeof open_[0])) {
        files_.close(k);
        fail(r, kErrTooManyFiles);
    } else {
        open_[k] = Open{.used = true, .writable = writable, .drive = 0, .device = device};
        succeed(r, static_cast<uint16_t>(kFirstFileHandle + k));
    }
    return true;
}

// Creates or truncates; the file is opened for writing.
// What 3Ch and 5Bh share: the name at DS:DX on a writable drive, a plain file.
bool DosFileFunctions::creatable(Regs& r, std::string* name, std::string* path) {
    if ((r.cx() & ~kAttrArchive) != 0) not_provided(0x21, r);  // read-only, hidden, system files
    if (!name_at(r.ds, r.dx(), name) || !machine_.resolve(name->c_str(), path)) {
        fail(r, kErrPathNotFound);
        return false;
    }
    if (!machine_.writable(name->c_str())) {
        fail(r, kErrWriteProtected);
        return false;
    }
    return true;
}

void DosFileFunctions::create(Regs& r) {
    if (open_device(r, true)) return;
    std::string name, path;
    if (!creatable(r, &name, &path)) return;
    bool read_only = false;
    const Kind kind = kind_of(path, &read_only);
    if (kind == Kind::folder || (kind == Kind::file && read_only)) return fail(r, kErrAccessDenied);
    open_file(r, name, as_stored(path), FileMode::write);
}

// Creates only a name nobody uses: error 50h when it exists.
void DosFileFunctions::create_new(Regs& r) {
    if (open_device(r, true)) return;
    std::string name, path;
    if (!creatable(r, &name, &path)) return;
    if (kind_of(path) != Kind::none) return fail(r, kErrFileExists);
    open_file(r, name, as_stored(path), FileMode::create_new);
}

// 4300h: CX the attributes of a file or folder. Setting them is not provided.
void DosFileFunctions::attributes(Regs& r) {
    if (r.al() != 0x00) not_provided(0x21, r);
    std::string name, path;
    if (!name_at(r.ds, r.dx(), &name) || !machine_.resolve(name.c_str(), &path))
        return fail(r, kErrPathNotFound);
    uint8_t attributes = 0;
    if (!host::dos_attributes(path, &attributes)) return fail(r, kErrFileNotFound);
    r.set_cx(attributes);
    succeed(r, r.ax());
}

// Read access, or write access from the file's start (a log seeks to its
// end with 42h); read and write together are not provided.
void DosFileFunctions::open(Regs& r) {
    const uint8_t access = r.al() & kAccessMask;
    if (access != kAccessRead && access != kAccessWrite) not_provided(0x21, r);
    const bool write = access == kAccessWrite;
    if (open_device(r, write)) return;
    std::string name, path;
    if (!name_at(r.ds, r.dx(), &name) || !machine_.resolve(name.c_str(), &path))
        return fail(r, kErrPathNotFound);
    bool read_only = false;
    const Kind kind = kind_of(path, &read_only);
    if (kind == Kind::none) return fail(r, kErrFileNotFound);
    if (kind == Kind::folder || (write && read_only)) return fail(r, kErrAccessDenied);
    if (!write) return open_file(r, name, path, FileMode::read);
    // As for 3Ch: a write-protected diskette is refused at once.
    if (!machine_.writable(name.c_str())) return fail(r, kErrWriteProtected);
    const int k = files_.open_to_write(path);
    if (k < 0) return fail(r, kErrAccessDenied);
    if (k >= static_cast<int>(sizeof open_ / sizeof open_[0])) {
        files_.close(k);
        return fail(r, kErrTooManyFiles);
    }
    open_[k] = Open{true, true, drive_of(name)};
    succeed(r, static_cast<uint16_t>(kFirstFileHandle + k));
}

void DosFileFunctions::close(Regs& r) {
    const int k = index_of(r.bx());
    if (k < 0) return fail(r, kErrBadHandle);
    open_[k] = Open{};
    if (!files_.close(k)) return fail(r, kErrAccessDenied);
    succeed(r, r.ax());
}

void DosFileFunctions::read(Regs& r) {
    const int k = index_of(r.bx());
    if (k < 0) return fail(r, kErrBadHandle);
    if (open_[k].writable) return fail(r, kErrAccessDenied);
    if (open_[k].device == nullptr && !machine_.diskette_file_read(open_[k].drive, r.cx()))
        throw DiskCritical{open_[k].drive, false, kCriticalDataError};
    std::vector<uint8_t> data(r.cx());
    const size_t got = files_.read(k, data.data(), data.size());
    cpu_.write(linear(r.ds, r.dx()), data.data(), got);
    succeed(r, static_cast<uint16_t>(got));
}

// A count of 0 cuts the file at the current position.
void DosFileFunctions::write(Regs& r) {
    const int k = index_of(r.bx());
    if (k < 0) return fail(r, kErrBadHandle);
    if (!open_[k].writable) return fail(r, kErrAccessDenied);
    std::FILE* f = files_.get(k);
    if (r.cx() == 0 && open_[k].device != nullptr) return succeed(r, 0);
    if (r.cx() == 0) {
        const long at = std::ftell(f);
        if (std::fflush(f) != 0 || at < 0 || ::ftruncate(fileno(f), at) != 0)
            return fail(r, kErrAccessDenied);
        return succeed(r, 0);
    }
    if (open_[k].device == nullptr && !machine_.diskette_file_write(open_[k].drive, r.cx()))
        throw DiskCritical{open_[k].drive, true, kCriticalWriteFault};
    std::vector<uint8_t> data(r.cx());
    cpu_.read(linear(r.ds, r.dx()), data.data(), data.size());
    succeed(r, static_cast<uint16_t>(files_.write(k, data.data(), data.size())));
}

void DosFileFunctions::remove(Regs& r) {
    std::string name, path;
    if (!name_at(r.ds, r.dx(), &name) || !machine_.resolve(name.c_str(), &path))
        return fail(r, kErrPathNotFound);
    bool read_only = false;
    const Kind kind = kind_of(path, &read_only);
    if (kind == Kind::none) return fail(r, kErrFileNotFound);
    if (!machine_.writable(name.c_str())) return fail(r, kErrWriteProtected);
    if (kind == Kind::folder || read_only || std::remove(path.c_str()) != 0)
        return fail(r, kErrAccessDenied);
    succeed(r, r.ax());
}

// CX:DX from the start, the position or the end; the new position in DX:AX.
void DosFileFunctions::seek(Regs& r) {
    const int k = index_of(r.bx());
    if (k < 0) return fail(r, kErrBadHandle);
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (r.al() > 2) return fail(r, kErrBadFunction);
    const auto distance = static_cast<uint32_t>(r.cx() << 16 | r.dx());
    const long offset = r.al() == 0 ? static_cast<long>(distance)
                                    : static_cast<long>(static_cast<int32_t>(distance));
    std::FILE* f = files_.get(k);
    if (std::fseek(f, offset, kWhence[r.al()]) != 0) return fail(r, kErrSeek);
    const auto at = static_cast<uint32_t>(std::ftell(f));
    r.set_dx(static_cast<uint16_t>(at >> 16));
    succeed(r, static_cast<uint16_t>(at));
}

// DOS renames only onto a free name on the same drive.
void DosFileFunctions::rename(Regs& r) {
    std::string from, to, from_path, to_path;
    if (!name_at(r.ds, r.dx(), &from) || !name_at(r.es, r.di(), &to) ||
        !machine_.resolve(from.c_str(), &from_path) || !machine_.resolve(to.c_str(), &to_path))
        return fail(r, kErrPathNotFound);
    if (kind_of(from_path) != Kind::file) return fail(r, kErrFileNotFound);
    if (drive_of(from) != drive_of(to)) return fail(r, kErrNotSameDevice);
    if (!machine_.writable(to.c_str())) return fail(r, kErrWriteProtected);
    if (kind_of(to_path) != Kind::none ||
        std::rename(from_path.c_str(), as_stored(to_path).c_str()) != 0)
        return fail(r, kErrAccessDenied);
    succeed(r, r.ax());
}

// DS:SI to ES:DI, 128 bytes: the name with its drive, from the root, in
// capitals. DOS looks at the name only: the file need not exist.
void DosFileFunctions::true_name(Regs& r) {
    std::string name, canonical;
    if (!name_at(r.ds, r.si(), &name) || !machine_.canonical_name(name.c_str(), &canonical) ||
        canonical.size() >= kNameMax)
        return fail(r, kErrPathNotFound);
    cpu_.write(linear(r.es, r.di()), canonical.c_str(), canonical.size() + 1);
    succeed(r, r.ax());
}

// The file's data and directory entry to the disk, the handle kept open.
void DosFileFunctions::commit(Regs& r) {
    const int k = index_of(r.bx());
    if (k < 0) return fail(r, kErrBadHandle);
    if (open_[k].writable && open_[k].device == nullptr && !files_.commit(k))
        return fail(r, kErrAccessDenied);
    machine_.synced("commit");
    succeed(r, r.ax());
}

// Writes out every buffer DOS holds; a disk cache writes its own too.
void DosFileFunctions::disk_reset(Regs& r) {
    (void)r;
    machine_.synced("disk reset");
}

// A disk file: its drive in bits 5-0, bit 7 clear; a device: bit 7 set.
bool DosFileFunctions::device_info(uint16_t handle, uint16_t* info) const {
    const int k = index_of(handle);
    if (k < 0) return false;
    const char* device = open_[k].device;
    if (device == nullptr) *info = open_[k].drive;
    else *info = static_cast<uint16_t>(kInfoDevice | (same_name_ignoring_case(device, "NUL") ? kInfoNul : 0));
    return true;
}

}  // namespace vv::sim::dospc
