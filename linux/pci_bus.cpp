/*
 * Scans the PCI bus once, keeps a sorted list of the devices and answers searches and 16-bit
 * configuration accesses from it. find and at call open first, so whichever comes first triggers
 * the scan and later calls reuse it. find records which device a location word stands for; read16
 * and write16 turn the word back into a device through at. The libpci handles in the list belong
 * to access_ and are valid until the destructor cleans it up. A libpci failure arrives as an
 * exception from the error hook and leaves as a PlatformError or a status word.
 */
#include "linux/pci_bus.h"

extern "C" {
#include <pci/pci.h>
}

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "linux/error.h"

namespace vv::lnx {
namespace {

// libpci reports a failure it cannot return through its error hook, which
// must not return; the exception carries the message back to the caller.
struct LibpciFailure {
    std::string message;
};

// The message is cut at 255 characters and copied into the exception, since the buffer ends with
// this frame.
void on_error(char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    throw LibpciFailure{text};
}

// Warnings would land on the screen; the status words carry the outcome.
void on_warning(char*, ...) {}
void on_debug(char*, ...) {}

}  // namespace

std::string PciDevice::name() const {
    char text[24];
    // Bus 3, device 0, function 1 in domain 0 gives "0000:03:00.1". Even an eight-digit domain and
    // a three-digit function make 18 characters, which fit the buffer.
    std::snprintf(text, sizeof text, "%04x:%02x:%02x.%u", static_cast<unsigned>(domain), bus, dev,
                  static_cast<unsigned>(func));
    return text;
}

std::string config_write_refusal(const std::string& card, uint16_t reg, const PciRefusal& refusal,
                                 bool uid0) {
    char head[96];
    std::snprintf(head, sizeof head, "the kernel refused a write to configuration register 0x%02X of ",
                  reg);
    std::string line = head + card + " (";
    // Without an errno the reason is libpci's own text, and the advice about root does not apply.
    if (refusal.err == 0) return line + refusal.message + ")";
    line += std::string(strerrorname_np(refusal.err)) + ": " + std::strerror(refusal.err) + ")";
    // sysfs config files are writable by root alone.
    if (!uid0 && (refusal.err == EACCES || refusal.err == EPERM))
        line += ": run verovave as root (uid 0), e.g. sudo verovave";
    return line;
}

PciBus::PciBus(std::string dump_file, std::string sysfs_devices)
    : dump_file_(std::move(dump_file)), sysfs_devices_(std::move(sysfs_devices)) {}

namespace {

// Only the kernel's sysfs tree: libpci's other live methods write the
// configuration ports 0xCF8/0xCFC themselves, between the kernel's own
// accesses, and would answer the checks against the kernel's view of the
// card with the registers themselves.
void require_sysfs(const std::string& sysfs_devices) {
    // Opening the directory is only a probe: it yields an errno for the message before libpci is
    // started.
    DIR* dir = ::opendir(sysfs_devices.c_str());
    if (dir == nullptr)
        throw PlatformError("cannot read the PCI bus: " + sysfs_devices + ": " +
                            std::strerror(errno) +
                            " (verovave reaches PCI only through sysfs: mount it on /sys)");
    ::closedir(dir);
}

void use_sysfs_only(pci_access* a, const std::string& sysfs_devices) {
    a->method = PCI_ACCESS_SYS_BUS_PCI;
    // libpci appends "devices" itself, so the last component is dropped: "/sys/bus/pci/devices"
    // becomes "/sys/bus/pci".
    std::string root = sysfs_devices.substr(0, sysfs_devices.rfind('/'));
    pci_set_param(a, const_cast<char*>("sysfs.path"), root.data());
}

}  // namespace

PciBus::~PciBus() {
    if (access_ != nullptr) pci_cleanup(access_);
}

void PciBus::open() {
    // access_ is set only after a complete scan, so an open that threw starts afresh at the next
    // call.
    if (access_ != nullptr) return;
    if (dump_file_.empty()) require_sysfs(sysfs_devices_);
    pci_access* a = pci_alloc();
    // The hooks must be in place before pci_init, because libpci's default error hook ends the
    // process.
    a->error = on_error;
    a->warning = on_warning;
    a->debug = on_debug;
    try {
        if (!dump_file_.empty()) {
            a->method = PCI_ACCESS_DUMP;
            pci_set_param(a, const_cast<char*>("dump.name"), const_cast<char*>(dump_file_.c_str()));
        } else {
            use_sysfs_only(a, sysfs_devices_);
        }
        pci_init(a);
        pci_scan_bus(a);
        std::vector<PciDevice> list;
        for (pci_dev* d = a->devices; d != nullptr; d = d->next) {
            pci_fill_info(d, PCI_FILL_IDENT | PCI_FILL_BASES | PCI_FILL_SIZES);
            PciDevice pd;
            pd.domain = d->domain;
            pd.bus = d->bus;
            pd.dev = d->dev;
            pd.func = d->func;
            pd.vendor = d->vendor_id;
            pd.device = d->device_id;
            pd.bar4 = d->base_addr[4];
            pd.bar4_size = d->size[4];
            pd.bar5 = d->base_addr[5];
            pd.bar5_size = d->size[5];
            pd.handle = d;
            list.push_back(pd);
        }
        // libpci lists devices in reverse discovery order.
        std::sort(list.begin(), list.end(), [](const PciDevice& x, const PciDevice& y) {
            // The index passed to find counts in this order, so it must not depend on how libpci
            // happened to discover the devices.
            return std::tie(x.domain, x.bus, x.dev, x.func) <
                   std::tie(y.domain, y.bus, y.dev, y.func);
        });
        devices_ = std::move(list);
    } catch (const LibpciFailure& f) {
        // access_ is still null here, so the destructor would not release this access; the message
        // is a separate string and outlives the cleanup.
        pci_cleanup(a);
        throw PlatformError("cannot read the PCI bus: " + f.message);
    }
    access_ = a;
}

uint16_t PciBus::find(uint16_t device, uint16_t vendor, uint16_t index, uint16_t* location,
                      const PciDevice** found) {
    open();
    // 0xFFFF is what a read of an absent device returns, so it cannot be a vendor to search for.
    // The bus is opened before this test, so an unreadable bus throws even for this vendor.
    if (vendor == 0xFFFF) return kPciBadVendor;
    uint32_t seen = 0;
    for (size_t k = 0; k < devices_.size(); ++k) {
        const PciDevice& d = devices_[k];
        if (d.vendor != vendor || d.device != device) continue;
        // seen counts the matches passed so far. With index 1 the first match compares 0 and is
        // skipped, the second compares 1 and is returned.
        if (seen++ != index) continue;
        *location = d.location();
        // Devices in two domains can share a location word; the latest find decides which of them
        // later accesses reach.
        last_found_[d.location()] = k;
        if (found != nullptr) *found = &d;
        return kPciSuccess;
    }
    return kPciDeviceNotFound;
}

const PciDevice* PciBus::at(uint16_t location) {
    open();
    // A location that find has not returned falls back to the first match in the sorted list, the
    // one in the lowest domain. The returned pointers stay valid because devices_ is not changed
    // after a successful open.
    const auto it = last_found_.find(location);
    if (it != last_found_.end()) return &devices_[it->second];
    for (const PciDevice& d : devices_)
        if (d.location() == location) return &d;
    return nullptr;
}

uint16_t PciBus::read16(uint16_t location, uint16_t reg, uint16_t* value) {
    *value = 0xFFFF;
    const PciDevice* d = at(location);
    if (d == nullptr) return kPciDeviceNotFound;
    // Only even registers within the first 256 bytes are accepted, so 0xFE is the last word.
    if ((reg & 1) != 0 || reg > 0xFE) return kPciBadRegister;
    uint8_t bytes[2];
    try {
        if (pci_read_block(d->handle, reg, bytes, 2) == 0) return kPciBadRegister;
    } catch (const LibpciFailure&) {
        return kPciBadRegister;
    }
    *value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    return kPciSuccess;
}

uint16_t PciBus::write16(uint16_t location, uint16_t reg, uint16_t value) {
    const PciDevice* d = at(location);
    if (d == nullptr) return kPciDeviceNotFound;
    if ((reg & 1) != 0 || reg > 0xFE) return kPciBadRegister;
    uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    // Cleared first, so that a failure that sets no errno is recorded as 0 and not as some earlier
    // call's error.
    errno = 0;
    try {
        if (pci_write_block(d->handle, reg, bytes, 2) != 0) return kPciSuccess;
        // libpci told its (silent) warning hook; the kernel's errno stays.
        refusal_ = PciRefusal{errno, ""};
    } catch (const LibpciFailure& f) {
        refusal_ = PciRefusal{0, f.message};
    }
    return kPciBadRegister;
}

}  // namespace vv::lnx
