#include "flash/flashsub.h"

namespace vv {

uint16_t flash_setup(Flash fl, uint16_t DeviceID, uint16_t INDEX) {
    Platform& pf = fl.pf;
    FlashState& fs = fl.fs;
    uint16_t location = 0;
    uint16_t status = pf.pci_find(DeviceID, kVendorId, INDEX, &location);
    if (status == kCardInUse) fs.in_use_at = location;
    if (status != 0) return status;
    fs.busdevfun = location;

    // Sizing: the ROM base register keeps only the address bits it decodes.
    if ((status = pf.pci_write16(fs.busdevfun, cfg::rom_base_lo, 0xC000)) != 0) return status;
    fs.rom_base_set = true;
    if ((status = pf.pci_write16(fs.busdevfun, cfg::rom_base_hi, 0x0003)) != 0) return status;
    uint16_t word = 0;
    if ((status = pf.pci_read16(fs.busdevfun, cfg::rom_base_lo, &word)) != 0) return status;
    fs.bios_size = 16;
    if ((word & 0xC000) == 0) {
        if ((status = pf.pci_read16(fs.busdevfun, cfg::rom_base_hi, &word)) != 0) return status;
        fs.bios_size = 64;
        if ((word & 0x0001) == 0) fs.bios_size = 128;
    }

    if ((status = pf.pci_read16(fs.busdevfun, cfg::io_base, &word)) != 0) return status;
    const uint16_t io_base = word & 0xFFFE;
    // Ports computed from an address the card does not have would belong to
    // someone else (0x10 and 0x14 are the DMA controller's).
    if (!io_base_usable(io_base)) {
        fs.control_port = 0;
        fs.command_port = 0;
        return kUnusableIoBase;
    }
    fs.control_port = static_cast<uint16_t>(io_base + kControlOffset);
    fs.command_port = static_cast<uint16_t>(io_base + kCommandOffset);
    pf.out8(fs.control_port, 0x01);
    delay_units(fl, 2);
    return 0;
}

uint16_t flash_enable_flash_memory_access(Flash fl) {
    FlashState& fs = fl.fs;
    // The card's answer is taken as it comes: this step cannot fail.
    uint16_t lo = 0, hi = 0;
    fl.pf.pci_read16(fs.busdevfun, cfg::window_lo, &lo);
    fl.pf.pci_read16(fs.busdevfun, cfg::window_hi, &hi);
    // The low four bits of a memory BAR are flags (prefetchable, type), not
    // address: kept, every window address would be off by them.
    fs.flash_memory = (static_cast<uint32_t>(hi) << 16 | lo) & ~uint32_t{0xF};
    return 0;
}

uint16_t flash_disable_flash_memory_access(Flash fl) {
    uint16_t status = fl.pf.pci_write16(fl.fs.busdevfun, cfg::rom_base_hi, 0);
    if (status != 0) return status;
    status = fl.pf.pci_write16(fl.fs.busdevfun, cfg::rom_base_lo, 0);
    if (status == 0) fl.fs.rom_base_set = false;
    return status;
}

void delay_units(Flash fl, uint32_t units) {
    fl.pf.delay(units);
}

void command_cycle(Flash fl, uint16_t address, uint8_t data) {
    fl.pf.out32(fl.fs.command_port, static_cast<uint32_t>(address) << 8 | data);
}

void data_cycle(Flash fl, uint32_t offset, uint8_t data) {
    fl.pf.out32(fl.fs.command_port, offset << 8 | data);
}

}  // namespace vv
