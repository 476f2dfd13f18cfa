// The seam over the emulated PC: hardware from the machine, keys and screen
// from a front end, files from the machine's DOS drives.
#pragma once
#include "seam/platform.h"
#include "host/dosfiles.h"
#include "host/frontend.h"
#include "sim/machine.h"

namespace vv::sim {

class SimPlatform : public Platform {
public:
    SimPlatform(Machine& machine, host::Frontend& frontend)
        : machine_(machine), frontend_(frontend) {}

    uint16_t pci_find(uint16_t device, uint16_t vendor, uint16_t index,
                      uint16_t* location) override {
        return machine_.pci_find(device, vendor, index, location);
    }
    uint16_t pci_read16(uint16_t location, uint16_t reg, uint16_t* value) override {
        return machine_.pci_read16(location, reg, value);
    }
    uint16_t pci_write16(uint16_t location, uint16_t reg, uint16_t value) override {
        return machine_.pci_write16(location, reg, value);
    }
    void out8(uint16_t port, uint8_t value) override { machine_.out8(port, value); }
    void out32(uint16_t port, uint32_t value) override { machine_.out32(port, value); }
    void unreal_start() override {}
    void unreal_close() override {}
    uint8_t rd8(uint32_t address) override { return machine_.rd8(address); }
    uint16_t rd16(uint32_t address) override { return machine_.rd16(address); }
    DiskStatus disk_read(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                         uint8_t* buffer) override {
        return machine_.disk_read(drive, cylinder, head, sector, buffer);
    }
    DiskStatus disk_write(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                          const uint8_t* buffer) override {
        return machine_.disk_write(drive, cylinder, head, sector, buffer);
    }

    uint8_t dos_getdrive() override { return machine_.current_drive(); }
    int file_open(const char* name, FileMode mode) override;
    size_t file_read(int handle, void* buffer, size_t size) override {
        return files_.read(handle, buffer, size);
    }
    size_t file_write(int handle, const void* buffer, size_t size) override {
        return files_.write(handle, buffer, size);
    }
    bool file_rewind(int handle) override { return files_.rewind(handle); }
    bool file_close(int handle) override { return files_.close(handle); }
    bool file_size(int handle, uint32_t* size) override { return files_.size(handle, size); }
    bool file_delete(const char* name) override;
    bool file_attributes(const char* name, uint8_t* attributes) override;
    bool file_rename(const char* from, const char* to) override;

    void* heap_alloc(size_t size) override;
    void heap_free(void* block) override;

    uint16_t read_key(const Screen& screen, KeyWait kind) override {
        return frontend_.read_key(screen, kind);
    }
    void present(const Screen& screen) override { frontend_.present(screen); }
    void write_stdout(const char* bytes, size_t size) override {
        frontend_.write_stdout(bytes, size);
    }
    void flash_busy(bool busy) override { frontend_.flash_busy(busy); }

private:
    Machine& machine_;
    host::Frontend& frontend_;
    host::DosFiles files_;
};

}  // namespace vv::sim
