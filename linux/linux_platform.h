// The seam on a real PC under Linux: PCI through libpci, the card's ports
// through ioperm, its memory window through a read-only mapping, the
// diskettes through their drive devices and mounts, files on the host, and
// the screen and keys through a front end.
#pragma once
#include <array>
#include <map>
#include <string>

#include "host/host_platform.h"
#include "linux/card_awake.h"
#include "linux/card_lock.h"
#include "linux/card_window.h"
#include "linux/dos_names.h"
#include "linux/floppy.h"
#include "linux/pci_bus.h"
#include "linux/ports.h"
#include "linux/realtime.h"
#include "linux/window.h"

namespace vv::lnx {

// Where the platform finds the kernel's interfaces. The defaults are the
// real ones; tests point them at files of their own.
struct LinuxConfig {
    std::string pci_dump;  // a configuration dump in place of the live bus
    std::string sysfs_devices = "/sys/bus/pci/devices";
    std::string dev_mem = "/dev/mem";
    std::string lockdown = "/sys/kernel/security/lockdown";
    std::array<std::string, 2> floppies = {"/dev/fd0", "/dev/fd1"};
    std::string mounts = "/proc/mounts";
    std::string lock_folder = "/run/lock";  // one lock file per card, by PCI address
    PortCalls port_calls = kernel_port_calls();
    RealtimeCalls realtime_calls = kernel_realtime_calls();
};

class LinuxPlatform final : public host::HostPlatform {
public:
    LinuxPlatform(host::Frontend& frontend, LinuxConfig config);

    uint16_t pci_find(uint16_t device, uint16_t vendor, uint16_t index,
                      uint16_t* location) override;
    uint16_t pci_read16(uint16_t location, uint16_t reg, uint16_t* value) override;
    uint16_t pci_write16(uint16_t location, uint16_t reg, uint16_t value) override;
    uint32_t card_holder(uint16_t location) override;
    const char* cards_out_of_reach() override;

    void out8(uint16_t port, uint8_t value) override { ports_.out8(port, value); }
    void out32(uint16_t port, uint32_t value) override { ports_.out32(port, value); }

    void unreal_start() override;
    void unreal_close() override;
    uint8_t rd8(uint32_t address) override { return window_.rd8(address); }
    uint16_t rd16(uint32_t address) override { return window_.rd16(address); }
    // The chip works on its own between these reads and during these
    // waits (none falls between the byte loads of a page): under real time
    // they give the CPU away now and then.
    ReadPair read_pairs(uint32_t address, uint32_t max_pairs, uint8_t stop) override;
    void delay(uint32_t units) override;

    DiskStatus disk_read(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                         uint8_t* buffer) override;
    DiskStatus disk_write(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                          const uint8_t* buffer) override;

    uint8_t dos_getdrive() override;
    uint8_t drive_of(const char* name) override;

    // Real time and locked memory for the outermost hold.
    void flash_busy(bool busy) override;
    // What the user should know once the terminal is back: lines, or "".
    const std::string& notes() const { return notes_; }

private:
    bool resolve(const char* name, std::string* path) override;
    void check_access_once();
    void take_card(const PciDevice& card);
    uint32_t config_dword(const PciDevice& card, uint16_t reg);

    LinuxConfig config_;
    bool access_checked_ = false;
    PciBus pci_;
    Ports ports_;
    Window window_;
    Floppy floppy_;
    DosNames names_;
    CardLocks locks_;  // before awake_: held until the card is put back
    std::map<uint16_t, uint32_t> holders_;  // location -> process, of cards found in use
    CardAwake awake_;  // last but one: its undo writes through pci_
    RealtimeHold realtime_;
    int busy_depth_ = 0;
    std::string notes_;
    std::string out_of_reach_;
};

}  // namespace vv::lnx
