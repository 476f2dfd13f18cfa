#include "discovery/romnum.h"

#include "flash/drivers.h"
#include "flash/flashsub.h"

namespace vv {
namespace {

// The order is the table's: the first family that answers wins.
RomNumber try_families(Flash fl) {
    for (const ChipFamily& f : kChipFamilies)
        if (chip_check(fl, f) == 0) return f.code;
    return RomNumber::ROM_UNKNOWN;
}

}  // namespace

RomNumber identify_chip(Flash fl) {
    flash_enable_flash_memory_access(fl);
    const RomNumber id = try_families(fl);
    flash_disable_flash_memory_access(fl);
    return id;
}

RomNumber DEF_ROMNUM(Flash fl, Report& report) {
    flash_enable_flash_memory_access(fl);
    const RomNumber id = try_families(fl);
    if (id == RomNumber::ROM_UNKNOWN) report.unknown_chip();
    flash_disable_flash_memory_access(fl);
    return id;
}

}  // namespace vv
