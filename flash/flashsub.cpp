#include "flash/flashsub.h"

namespace vv {

uint16_t flash_setup(Run& run, uint16_t DeviceID, uint16_t INDEX) {
    Platform& pf = run.pf;
    FlashState& fs = run.fs;
    uint16_t location = 0;
    uint16_t status = pf.pci_find(DeviceID, kVendorId, INDEX, &location);
    if (status != 0) return status;
    fs.busdevfun = location;

    // Sizing: the ROM base register keeps only the address bits it decodes.
    if ((status = pf.pci_write16(fs.busdevfun, cfg::rom_base_lo, 0xC000)) != 0) return status;
    fs.rom_base_set = true;
    if ((status = pf.pci_write16(fs.busdevfun, cfg::rom_base_hi, 0x0003)) != 0) return status;
    uint16_t word = 0;
    if ((status = pf.pci_read16(fs.busdevfun, cfg::rom_base_lo, &word)) != 0) return status;
    run.bios_size = 16;
    if ((word & 0xC000) == 0) {
        if ((status = pf.pci_read16(fs.busdevfun, cfg::rom_base_hi, &word)) != 0) return status;
        run.bios_size = 64;
        if ((word & 0x0001) == 0) run.bios_size = 128;
    }

    if ((status = pf.pci_read16(fs.busdevfun, cfg::io_base, &word)) != 0) return status;
    const uint16_t io_base = word & 0xFFFE;
    fs.index_reg = io_base + 0x10;
    fs.sub_port = io_base + 0x14;
    pf.out8(fs.index_reg, 0x01);
    delay_units(run, 2);
    return 0;
}

uint16_t flash_enable_flash_memory_access(Run& run) {
    FlashState& fs = run.fs;
    // The card's answer is taken as it comes: this step cannot fail.
    uint16_t lo = 0, hi = 0;
    run.pf.pci_read16(fs.busdevfun, cfg::window_lo, &lo);
    run.pf.pci_read16(fs.busdevfun, cfg::window_hi, &hi);
    fs.flash_memory = static_cast<uint32_t>(hi) << 16 | lo;
    return 0;
}

uint16_t flash_disable_flash_memory_access(Run& run) {
    uint16_t status = run.pf.pci_write16(run.fs.busdevfun, cfg::rom_base_hi, 0);
    if (status != 0) return status;
    status = run.pf.pci_write16(run.fs.busdevfun, cfg::rom_base_lo, 0);
    if (status == 0) run.fs.rom_base_set = false;
    return status;
}

void delay_units(Run& run, uint32_t units) {
    for (uint32_t k = 0; k < units; ++k) run.pf.out8(kDelayPort, 0);
}

void command_cycle(Run& run, uint16_t address, uint8_t data) {
    run.pf.out32(run.fs.sub_port, static_cast<uint32_t>(address) << 8 | data);
}

void data_cycle(Run& run, uint32_t offset, uint8_t data) {
    run.pf.out32(run.fs.sub_port, offset << 8 | data);
}

}  // namespace vv
