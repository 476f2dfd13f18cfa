// The emulated PC's hardware: PCI bus and cards with their flash chips,
// diskette drives and DOS drives, on a modeled clock.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/platform.h"
#include "sim/keyscript.h"

namespace vv::sim {

// A machine file that cannot be used; what() names the file and the field.
struct MachineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The machine's power_cut fault: the run stops at once.
struct PowerCut {};

class Machine {
public:
    // An empty PC: no card, no diskette, C: is the current directory.
    Machine();
    ~Machine();
    static std::unique_ptr<Machine> load(const std::string& path);
    // The machine in the user's state directory, created on first use.
    static std::unique_ptr<Machine> load_default();

    uint16_t pci_find(uint16_t device, uint16_t vendor, uint16_t index, uint16_t* location);
    uint16_t pci_read16(uint16_t location, uint16_t reg, uint16_t* value);
    uint16_t pci_write16(uint16_t location, uint16_t reg, uint16_t value);
    void out8(uint16_t port, uint8_t value);
    void out32(uint16_t port, uint32_t value);
    uint8_t rd8(uint32_t address);
    uint16_t rd16(uint32_t address);
    DiskStatus disk_read(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                         uint8_t* buffer);
    DiskStatus disk_write(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                          const uint8_t* buffer);

    uint8_t current_drive() const;  // 1 = A:
    // The host path of a DOS-style name; false when its drive is unknown.
    bool resolve(const char* dos_name, std::string* host_path) const;

    void apply(const DiskEvent& event);
    void set_trace(std::FILE* trace);
    std::string stats_json() const;
    void save_flash();

private:
    std::FILE* trace_ = nullptr;
};

}  // namespace vv::sim
