// The seam over the emulated PC: hardware from the machine, keys and screen
// from a front end, files from the machine's DOS drives.
#pragma once
#include "host/host_platform.h"
#include "sim/machine.h"

namespace vv::sim {

class SimPlatform : public host::HostPlatform {
public:
    SimPlatform(Machine& machine, host::Frontend& frontend)
        : HostPlatform(frontend), machine_(machine) {}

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
    uint32_t card_holder(uint16_t location) override { return machine_.holder(location); }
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
    void disk_reset(uint8_t drive) override { machine_.disk_reset(drive); }
    DiskStatus disk_write(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                          const uint8_t* buffer) override {
        return machine_.disk_write(drive, cylinder, head, sector, buffer);
    }

    uint8_t dos_getdrive() override { return machine_.current_drive(); }

protected:
    bool resolve(const char* name, std::string* path) override {
        return machine_.resolve(name, path);
    }
    bool writable(const char* name) override { return machine_.writable(name); }

private:
    Machine& machine_;
};

}  // namespace vv::sim
