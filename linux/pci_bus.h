// PCI configuration space through libpci, answered the way the PCI BIOS
// (INT 1Ah) answers: devices counted in domain, bus, device, function order
// and status words with the BIOS return code in the high byte.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "seam/card_facts.h"

struct pci_access;
struct pci_dev;

namespace vv::lnx {

using vv::kPciDeviceNotFound;
constexpr uint16_t kPciSuccess = vv::kPciSuccessful;
constexpr uint16_t kPciBadVendor = vv::kPciBadVendorId;
constexpr uint16_t kPciBadRegister = vv::kPciBadRegisterNumber;

struct PciDevice {
    int domain = 0;
    uint8_t bus = 0, dev = 0, func = 0;
    uint16_t vendor = 0, device = 0;
    // The kernel's view of the two BARs (sysfs: where it placed them; a dump:
    // the registers), with their flag bits; sizes 0 when the access method
    // does not know them.
    uint64_t bar4 = 0, bar4_size = 0;
    uint64_t bar5 = 0, bar5_size = 0;
    pci_dev* handle = nullptr;

    // The PCI BIOS location word: bus << 8 | device << 3 | function.
    uint16_t location() const { return static_cast<uint16_t>(bus << 8 | dev << 3 | func); }
    // The kernel's name for it, "DDDD:BB:DD.F" (sysfs, lspci -D).
    std::string name() const;
};

// The line for a configuration write the kernel refused.
struct PciRefusal {
    int err = 0;          // the kernel's errno, or 0
    std::string message;  // libpci's own words when there is no errno
};
std::string config_write_refusal(const std::string& card, uint16_t reg, const PciRefusal& refusal,
                                 bool uid0);

class PciBus {
public:
    // An empty dump file means the live bus, read through the kernel's sysfs
    // tree at `sysfs_devices` alone; otherwise a configuration dump in the
    // format of `lspci -x`.
    explicit PciBus(std::string dump_file, std::string sysfs_devices = "/sys/bus/pci/devices");
    PciBus(const PciBus&) = delete;
    PciBus& operator=(const PciBus&) = delete;
    ~PciBus();

    // The index counts matching devices over every domain, domain first. The
    // location word has no room for the domain, so a location stands for the
    // device that find last returned with it; config accesses go there.
    uint16_t find(uint16_t device, uint16_t vendor, uint16_t index, uint16_t* location,
                  const PciDevice** found = nullptr);
    uint16_t read16(uint16_t location, uint16_t reg, uint16_t* value);
    uint16_t write16(uint16_t location, uint16_t reg, uint16_t value);

    // Why the last write16 that failed on a valid register failed.
    const PciRefusal& last_refusal() const { return refusal_; }

    // The device a location stands for, or nullptr.
    const PciDevice* at(uint16_t location);

private:
    void open();

    std::string dump_file_;
    std::string sysfs_devices_;
    pci_access* access_ = nullptr;
    std::vector<PciDevice> devices_;         // sorted
    std::map<uint16_t, size_t> last_found_;  // location -> index in devices_
    PciRefusal refusal_;
};

}  // namespace vv::lnx
