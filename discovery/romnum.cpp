#include "discovery/romnum.h"

#include "flash/card_bus.h"
#include "flash/drivers.h"
#include "flash/flashsub.h"

namespace vv {
namespace {

// The order is the table's: the first family that answers wins. *codes:
// what the last family tried read.
RomNumber try_families(Flash fl, uint16_t* codes) {
    CardBus bus(fl);
    for (const ChipFamily& f : kChipFamilies) {
        *codes = chip_id(bus, f);
        if (*codes == static_cast<uint16_t>(f.device << 8 | f.maker)) return f.code;
    }
    return RomNumber::ROM_UNKNOWN;
}

}  // namespace

// Without the window's address nothing is read: fl.fs.failed_register
// names the register, and the card's chip stays unknown.
RomNumber identify_chip(Flash fl, uint16_t* codes) {
    uint16_t read = 0;
    if (codes != nullptr) *codes = read;
    if (flash_enable_flash_memory_access(fl) != CardStatus::ok) return RomNumber::ROM_UNKNOWN;
    const RomNumber id = try_families(fl, &read);
    // Only the chip was read: a ROM base register that could not be put
    // back is put back with every card at the run's end, and said there.
    (void)flash_disable_flash_memory_access(fl);
    if (codes != nullptr) *codes = read;
    return id;
}

RomNumber DEF_ROMNUM(Flash fl, Report& report) {
    uint16_t codes = 0;
    if (flash_enable_flash_memory_access(fl) != CardStatus::ok) {
        report.config_failed(fl.fs.failed_register, fl.fs.failed_write);
        return RomNumber::ROM_UNKNOWN;
    }
    const RomNumber id = try_families(fl, &codes);
    if (id == RomNumber::ROM_UNKNOWN) report.unknown_chip();
    (void)flash_disable_flash_memory_access(fl);  // as in identify_chip
    return id;
}

const ChipFamily* card_family(Flash fl, RomNumber known) {
    return family_for(known != RomNumber::ROM_UNKNOWN ? known : identify_chip(fl));
}

}  // namespace vv
