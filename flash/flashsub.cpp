#include "flash/flashsub.h"

namespace vv {

namespace {

// A configuration access that fails is kept by its register: what it would
// have given is never used, and the line that ends the run names it.
CardStatus config_read(Flash fl, uint16_t location, uint16_t reg, uint16_t* value) {
    const auto status = static_cast<CardStatus>(fl.pf.pci_read16(location, reg, value));
    if (status != CardStatus::ok) {
        fl.fs.failed_register = reg;
        fl.fs.failed_write = false;
    }
    return status;
}

CardStatus config_write(Flash fl, uint16_t location, uint16_t reg, uint16_t value) {
    const auto status = static_cast<CardStatus>(fl.pf.pci_write16(location, reg, value));
    if (status != CardStatus::ok) {
        fl.fs.failed_register = reg;
        fl.fs.failed_write = true;
    }
    return status;
}

TouchedCard* touched_card(FlashState& fs, uint16_t location) {
    for (uint8_t k = 0; k < fs.touched_count; ++k)
        if (fs.touched[k].busdevfun == location) return &fs.touched[k];
    return nullptr;
}

// The card's record, made on its first set-up from its ROM base register as
// found; nullptr when that cannot be read (nothing was written then).
TouchedCard* record_card(Flash fl, uint16_t location, CardStatus* status) {
    FlashState& fs = fl.fs;
    if (TouchedCard* known = touched_card(fs, location)) return known;
    if (fs.touched_count == kMaxTouchedCards) {
        *status = CardStatus::no_room_to_put_back;
        return nullptr;
    }
    uint16_t lo = 0, hi = 0;
    if ((*status = config_read(fl, location, cfg::rom_base_lo, &lo)) != CardStatus::ok) return nullptr;
    if ((*status = config_read(fl, location, cfg::rom_base_hi, &hi)) != CardStatus::ok) return nullptr;
    TouchedCard& t = fs.touched[fs.touched_count++];
    t = TouchedCard{};
    t.busdevfun = location;
    t.rom_base_lo = lo;
    t.rom_base_hi = hi;
    return &t;
}

// A card the firmware left unconfigured (as a BIOS set for a plug-and-play
// OS leaves it) is refused, not switched on: an unassigned window cannot be
// given an address from here, and whoever turned decoding off may own it.
// A 128 KB window's address lies wholly in the register's high word.
CardStatus check_configured(Flash fl, uint16_t location) {
    uint16_t command = 0, hi = 0;
    CardStatus status = config_read(fl, location, cfg::command, &command);
    if (status == CardStatus::ok) status = config_read(fl, location, cfg::window_hi, &hi);
    if (status != CardStatus::ok) return status;
    if (hi == 0) return CardStatus::window_unassigned;
    constexpr uint16_t kDecoding = kIoDecoding | kMemoryDecoding;
    if ((command & kDecoding) != kDecoding) return CardStatus::decoding_off;
    return CardStatus::ok;
}

}  // namespace

CardStatus flash_setup(Flash fl, uint16_t DeviceID, uint16_t INDEX) {
    Platform& pf = fl.pf;
    FlashState& fs = fl.fs;
    fs.failed_register = kNoRegister;
    uint16_t location = 0;
    CardStatus status = static_cast<CardStatus>(pf.pci_find(DeviceID, kVendorId, INDEX, &location));
    if (status == CardStatus::in_use) fs.in_use_at = location;
    if (status != CardStatus::ok) return status;
    fs.busdevfun = location;
    TouchedCard* card = record_card(fl, location, &status);
    if (card == nullptr) return status;
    if ((status = check_configured(fl, location)) != CardStatus::ok) return status;

    // Sizing: the ROM base register keeps only the address bits it decodes.
    if ((status = config_write(fl, location, cfg::rom_base_lo, 0xC000)) != CardStatus::ok) return status;
    card->lo_changed = true;
    if ((status = config_write(fl, location, cfg::rom_base_hi, 0x0003)) != CardStatus::ok) return status;
    card->hi_changed = true;
    uint16_t word = 0;
    if ((status = config_read(fl, location, cfg::rom_base_lo, &word)) != CardStatus::ok) return status;
    int16_t bios_size = 16;
    if ((word & 0xC000) == 0) {
        if ((status = config_read(fl, location, cfg::rom_base_hi, &word)) != CardStatus::ok) return status;
        bios_size = 64;
        if ((word & 0x0001) == 0) bios_size = 128;
    }

    // The size and the ports are taken together, from reads that all succeeded.
    if ((status = config_read(fl, location, cfg::io_base, &word)) != CardStatus::ok) return status;
    fs.bios_size = bios_size;
    const uint16_t io_base = word & 0xFFFE;
    // Ports computed from an address the card does not have would belong to
    // someone else (0x10 and 0x14 are the DMA controller's).
    if (!io_base_usable(io_base)) {
        fs.control_port = 0;
        fs.command_port = 0;
        return CardStatus::unusable_io_base;
    }
    fs.control_port = static_cast<uint16_t>(io_base + kControlOffset);
    fs.command_port = static_cast<uint16_t>(io_base + kCommandOffset);
    card->control_port = fs.control_port;
    pf.out8(fs.control_port, 0x01);
    delay_units(fl, 2);
    return CardStatus::ok;
}

CardStatus flash_enable_flash_memory_access(Flash fl) {
    FlashState& fs = fl.fs;
    fs.failed_register = kNoRegister;
    // An address made of a read that failed would read someone else's memory.
    uint16_t lo = 0, hi = 0;
    CardStatus status = config_read(fl, fs.busdevfun, cfg::window_lo, &lo);
    if (status == CardStatus::ok) status = config_read(fl, fs.busdevfun, cfg::window_hi, &hi);
    if (status != CardStatus::ok) return status;
    // The low four bits of a memory BAR are flags (prefetchable, type), not
    // address: kept, every window address would be off by them.
    fs.flash_memory = (static_cast<uint32_t>(hi) << 16 | lo) & ~uint32_t{0xF};
    return CardStatus::ok;
}

// The ROM base register goes back to what it held before the sizing, high
// word first, so that an enable bit found set comes back with its address.
CardStatus flash_disable_flash_memory_access(Flash fl) {
    FlashState& fs = fl.fs;
    TouchedCard* card = touched_card(fs, fs.busdevfun);
    const uint16_t hi = card != nullptr ? card->rom_base_hi : 0;
    const uint16_t lo = card != nullptr ? card->rom_base_lo : 0;
    CardStatus status = config_write(fl, fs.busdevfun, cfg::rom_base_hi, hi);
    if (status != CardStatus::ok) return status;
    if (card != nullptr) card->hi_changed = false;
    status = config_write(fl, fs.busdevfun, cfg::rom_base_lo, lo);
    if (status == CardStatus::ok && card != nullptr) card->lo_changed = false;
    return status;
}

bool flash_put_back_cards(Flash fl) {
    bool all = true;
    FlashState& fs = fl.fs;
    for (uint8_t k = 0; k < fs.touched_count; ++k) {
        TouchedCard& t = fs.touched[k];
        // Each step is crossed off before it is tried: a way out that comes
        // through here again never repeats one.
        if (t.control_port != 0) {
            const uint16_t port = t.control_port;
            t.control_port = 0;
            fl.pf.out8(port, 0x00);
        }
        if (t.hi_changed) {
            t.hi_changed = false;
            if (config_write(fl, t.busdevfun, cfg::rom_base_hi, t.rom_base_hi) != CardStatus::ok)
                t.not_put_back = cfg::rom_base_hi;
        }
        if (t.lo_changed) {
            t.lo_changed = false;
            if (config_write(fl, t.busdevfun, cfg::rom_base_lo, t.rom_base_lo) != CardStatus::ok)
                t.not_put_back = cfg::rom_base_lo;
        }
        if (t.not_put_back != kNoRegister) all = false;
    }
    return all;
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
