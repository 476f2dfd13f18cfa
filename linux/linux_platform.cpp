#include "linux/linux_platform.h"

#include <cstdio>
#include <cstdlib>

#include "linux/privilege.h"

namespace vv::lnx {
namespace {

constexpr uint16_t kDelayPort = 0xEB;

}  // namespace

LinuxPlatform::LinuxPlatform(host::Frontend& frontend, LinuxConfig config)
    : frontend_(frontend),
      config_(std::move(config)),
      pci_(config_.pci_dump),
      ports_(config_.port_calls, config_.lockdown),
      floppy_(config_.floppies),
      names_(config_.floppies, config_.mounts) {}

// Before the first look at the bus: without the rights the answer would be
// wrong (no card) or the run would stop half-way, so say so at once.
void LinuxPlatform::check_access_once() {
    if (access_checked_) return;
    require_hardware_access(config_.lockdown);
    access_checked_ = true;
}

// A card was found: everything it will need is taken now, while nothing has
// been written to it yet.
void LinuxPlatform::take_card(const PciDevice& card) {
    map_card_window(window_, card,
                    CardWindowPaths{config_.sysfs_devices, config_.dev_mem, config_.lockdown});
    if (!ports_checked_) {
        ports_.grant(kDelayPort, 1);
        ports_checked_ = true;
    }
}

uint16_t LinuxPlatform::pci_find(uint16_t device, uint16_t vendor, uint16_t index,
                                 uint16_t* location) {
    check_access_once();
    const PciDevice* card = nullptr;
    const uint16_t status = pci_.find(device, vendor, index, location, &card);
    if (status == kPciSuccess) take_card(*card);
    return status;
}

uint16_t LinuxPlatform::pci_read16(uint16_t location, uint16_t reg, uint16_t* value) {
    check_access_once();
    return pci_.read16(location, reg, value);
}

uint16_t LinuxPlatform::pci_write16(uint16_t location, uint16_t reg, uint16_t value) {
    check_access_once();
    return pci_.write16(location, reg, value);
}

// The windows are taken when their cards are found; nothing is needed here,
// so that the help works for any user.
void LinuxPlatform::unreal_start() {}

void LinuxPlatform::unreal_close() { window_.unmap_all(); }

DiskStatus LinuxPlatform::disk_read(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                                    uint8_t* buffer) {
    return floppy_.read(drive, cylinder, head, sector, buffer);
}

DiskStatus LinuxPlatform::disk_write(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                                     const uint8_t* buffer) {
    return floppy_.write(drive, cylinder, head, sector, buffer);
}

uint8_t LinuxPlatform::dos_getdrive() { return names_.current_drive(current_directory()); }

uint8_t LinuxPlatform::drive_of(const char* name) {
    return names_.drive_of(name, current_directory());
}

int LinuxPlatform::file_open(const char* name, FileMode mode) {
    std::string path;
    if (!names_.resolve(name, current_directory(), &path)) return -1;
    return files_.open(path, mode);
}

size_t LinuxPlatform::file_read(int handle, void* buffer, size_t size) {
    return files_.read(handle, buffer, size);
}

size_t LinuxPlatform::file_write(int handle, const void* buffer, size_t size) {
    return files_.write(handle, buffer, size);
}

bool LinuxPlatform::file_rewind(int handle) { return files_.rewind(handle); }
bool LinuxPlatform::file_close(int handle) { return files_.close(handle); }
bool LinuxPlatform::file_size(int handle, uint32_t* size) { return files_.size(handle, size); }

bool LinuxPlatform::file_delete(const char* name) {
    std::string path;
    return names_.resolve(name, current_directory(), &path) && std::remove(path.c_str()) == 0;
}

bool LinuxPlatform::file_attributes(const char* name, uint8_t* attributes) {
    std::string path;
    return names_.resolve(name, current_directory(), &path) &&
           host::dos_attributes(path, attributes);
}

bool LinuxPlatform::file_rename(const char* from, const char* to) {
    const std::string cwd = current_directory();
    std::string a, b;
    return names_.resolve(from, cwd, &a) && names_.resolve(to, cwd, &b) && host::replace_file(a, b);
}

void* LinuxPlatform::heap_alloc(size_t size) { return std::malloc(size); }
void LinuxPlatform::heap_free(void* block) { std::free(block); }

uint16_t LinuxPlatform::read_key(const Screen& screen, KeyWait kind) {
    return frontend_.read_key(screen, kind);
}
void LinuxPlatform::present(const Screen& screen) { frontend_.present(screen); }
void LinuxPlatform::write_stdout(const char* bytes, size_t size) {
    frontend_.write_stdout(bytes, size);
}
void LinuxPlatform::flash_busy(bool busy) { frontend_.flash_busy(busy); }

}  // namespace vv::lnx
