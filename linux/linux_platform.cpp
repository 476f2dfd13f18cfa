#include "linux/linux_platform.h"

#include "flash/flashsub.h"
#include "linux/card_bars.h"
#include "linux/card_rom.h"
#include "linux/error.h"
#include "linux/privilege.h"

#include <unistd.h>

namespace vv::lnx {
LinuxPlatform::LinuxPlatform(host::Frontend& frontend, LinuxConfig config)
    : HostPlatform(frontend),
      config_(std::move(config)),
      pci_(config_.pci_dump, config_.sysfs_devices),
      ports_(config_.port_calls, config_.lockdown),
      floppy_(config_.floppies, config_.mounts),
      names_(config_.floppies, config_.mounts),
      locks_(config_.lock_folder),
      realtime_(config_.realtime_calls) {}

// Before the first look at the bus: without the rights the answer would be
// wrong (no card) or the run would stop half-way, so say so at once.
void LinuxPlatform::check_access_once() {
    if (access_checked_) return;
    require_hardware_access(config_.lockdown);
    access_checked_ = true;
}

const char* LinuxPlatform::cards_out_of_reach() {
    out_of_reach_ = hardware_access_refusal(config_.lockdown);
    return out_of_reach_.empty() ? nullptr : out_of_reach_.c_str();
}

// A card was found: everything it will need is checked while nothing has
// been written to it, nor to its sysfs files, nor to any port; then taken.
void LinuxPlatform::take_card(const PciDevice& card) {
    const uint16_t location = card.location();
    const std::string device_dir = config_.sysfs_devices + "/" + card.name();
    const ConfigAccess config{[this, location](uint16_t reg) {
                                  uint16_t value = 0xFFFF;
                                  pci_.read16(location, reg, &value);
                                  return value;
                              },
                              [this, location](uint16_t reg, uint16_t value) {
                                  return pci_.write16(location, reg, value) == kPciSuccess;
                              }};
    check_no_driver(config_.sysfs_devices, card);
    check_reachable(device_dir, card.name(), config);
    const uint16_t io_base = checked_io_base(card, config_dword(card, cfg::io_base));
    check_window_bar(card, config_dword(card, cfg::window_lo));
    check_rom_file_disabled(device_dir, card.name());
    // Taken, not yet used: a kernel that refuses them refuses before any write.
    map_card_window(window_, card,
                    CardWindowPaths{config_.sysfs_devices, config_.dev_mem, config_.lockdown});
    ports_.grant(static_cast<uint16_t>(io_base + kControlOffset), 1);
    ports_.grant(static_cast<uint16_t>(io_base + kCommandOffset), 4);
    ports_.grant(kDelayPort, 1);

    awake_.take(device_dir, card.name(), config);
}

// All ones when the register cannot be read, as from a card that does not
// answer.
uint32_t LinuxPlatform::config_dword(const PciDevice& card, uint16_t reg) {
    uint16_t lo = 0xFFFF, hi = 0xFFFF;
    if (pci_.read16(card.location(), reg, &lo) != kPciSuccess ||
        pci_.read16(card.location(), static_cast<uint16_t>(reg + 2), &hi) != kPciSuccess)
        return 0xFFFFFFFF;
    return static_cast<uint32_t>(hi) << 16 | lo;
}

uint16_t LinuxPlatform::pci_find(uint16_t device, uint16_t vendor, uint16_t index,
                                 uint16_t* location) {
    check_access_once();
    const PciDevice* card = nullptr;
    const uint16_t status = pci_.find(device, vendor, index, location, &card);
    if (status != kPciSuccess) return status;
    // The lock first: another run's card gets nothing from this one, not
    // even the sysfs writes that wake it.
    uint32_t holder = 0;
    if (!locks_.take(card->name(), &holder)) {
        holders_[*location] = holder;
        return kCardInUse;
    }
    take_card(*card);
    return status;
}

uint32_t LinuxPlatform::card_holder(uint16_t location) {
    const auto it = holders_.find(location);
    return it != holders_.end() ? it->second : 0;
}

uint16_t LinuxPlatform::pci_read16(uint16_t location, uint16_t reg, uint16_t* value) {
    check_access_once();
    return pci_.read16(location, reg, value);
}

// A write the kernel refuses fails as the BIOS call would: the program
// ends the run and puts the cards back, which a throw here would cut short
// (and, in the clean-up, abort). The status word cannot say why: the
// register and errno are kept for the end of the run, once each.
uint16_t LinuxPlatform::pci_write16(uint16_t location, uint16_t reg, uint16_t value) {
    check_access_once();
    const uint16_t status = pci_.write16(location, reg, value);
    if (status == kPciBadRegister && (reg & 1) == 0 && reg <= 0xFE) {
        const PciDevice* card = pci_.at(location);
        const std::string line = "verovave: " +
                                 config_write_refusal(card != nullptr ? card->name() : "?", reg,
                                                      pci_.last_refusal(), ::geteuid() == 0) +
                                 "\n";
        if (notes_.find(line) == std::string::npos) notes_ += line;
    }
    return status;
}

// The windows are taken when their cards are found; nothing is needed here,
// so that the help works for any user.
void LinuxPlatform::unreal_start() {}

// The end of the run: the card goes back to the power and decoding state
// it was found in.
void LinuxPlatform::unreal_close() {
    window_.unmap_all();
    notes_ += awake_.release();
    // A run that ended inside a hold (an error, a signal) is not left real time.
    realtime_.end();
    busy_depth_ = 0;
}

ReadPair LinuxPlatform::read_pairs(uint32_t address, uint32_t max_pairs, uint8_t stop) {
    ReadPair pair{};
    for (uint32_t k = 0; k < max_pairs; ++k) {
        pair.first = window_.rd8(address);
        pair.second = window_.rd8(address);
        if (pair.first == pair.second || (pair.second & stop) != 0) break;
        realtime_.pace();
    }
    return pair;
}

void LinuxPlatform::delay(uint32_t units) {
    // A look at the clock costs less than the 256 port writes between two.
    constexpr uint32_t kUnitsPerLook = 256;
    for (uint32_t k = 0; k < units; ++k) {
        ports_.out8(kDelayPort, 0);
        if (k % kUnitsPerLook == kUnitsPerLook - 1) realtime_.pace();
    }
}

DiskStatus LinuxPlatform::disk_read(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                                    uint8_t* buffer) {
    return floppy_.read(drive, cylinder, head, sector, buffer);
}

DiskStatus LinuxPlatform::disk_write(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                                     const uint8_t* buffer) {
    return floppy_.write(drive, cylinder, head, sector, buffer);
}

void LinuxPlatform::flash_busy(bool busy) {
    if (busy && busy_depth_++ == 0) {
        const std::string note = realtime_.begin();
        // Said once a run, not once a card.
        if (!note.empty() && notes_.find(note) == std::string::npos)
            notes_ += "verovave: " + note + "\n";
    }
    HostPlatform::flash_busy(busy);
    if (!busy && busy_depth_ > 0 && --busy_depth_ == 0) realtime_.end();
}

uint8_t LinuxPlatform::dos_getdrive() { return names_.current_drive(current_directory()); }

uint8_t LinuxPlatform::drive_of(const char* name) {
    return names_.drive_of(name, current_directory());
}

bool LinuxPlatform::resolve(const char* name, std::string* path) {
    return names_.resolve(name, current_directory(), path);
}

}  // namespace vv::lnx
