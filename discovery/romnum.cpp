#include "discovery/romnum.h"

#include <cstddef>

#include "flash/card_bus.h"
#include "flash/drivers.h"
#include "flash/flashsub.h"

namespace vv {
namespace {

constexpr size_t kFamilyCount = sizeof kChipFamilies / sizeof kChipFamilies[0];

// Where a family is told by an earlier row's codes, that row comes first.
constexpr bool read_by_earlier_rows() {
    for (size_t i = 0; i < kFamilyCount; ++i) {
        const RomNumber by = kChipFamilies[i].id_read_by;
        if (by == RomNumber::ROM_UNKNOWN) continue;
        size_t j = 0;
        while (j < i && kChipFamilies[j].code != by) ++j;
        if (j == i || kChipFamilies[j].id_read_by != RomNumber::ROM_UNKNOWN) return false;
    }
    return true;
}
static_assert(read_by_earlier_rows());

// The order is the table's: the first family that answers wins. A family
// told by an earlier row's codes costs no bus cycle. *codes: what the last
// sequence sent read.
RomNumber try_families(Flash fl, uint16_t* codes) {
    CardBus bus(fl);
    uint16_t read[kFamilyCount] = {};
    for (size_t i = 0; i < kFamilyCount; ++i) {
        const ChipFamily& f = kChipFamilies[i];
        if (f.id_read_by == RomNumber::ROM_UNKNOWN) {
            read[i] = chip_id(bus, f);
            *codes = read[i];
        } else {
            for (size_t j = 0; j < i; ++j)
                if (kChipFamilies[j].code == f.id_read_by) read[i] = read[j];
        }
        if (read[i] == static_cast<uint16_t>(f.device << 8 | f.maker)) return f.code;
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
