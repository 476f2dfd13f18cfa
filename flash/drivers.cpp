#include "flash/drivers.h"

namespace vv {
namespace {

static_assert(kChipFamilies[0].code == RomNumber::ROM_WIN29C &&
              kChipFamilies[1].code == RomNumber::ROM_MX29F &&
              kChipFamilies[2].code == RomNumber::ROM_AT49F);

constexpr const ChipFamily& kWin29c = kChipFamilies[0];
constexpr const ChipFamily& kMx29f = kChipFamilies[1];
constexpr const ChipFamily& kAt49f = kChipFamilies[2];

void prefix(ChipBus& bus, const ChipFamily& f, uint8_t command) {
    bus.command(f.A1, cmd::unlock1);
    bus.command(f.A2, cmd::unlock2);
    bus.command(f.A1, command);
}

// Toggle bit: two reads in a row agree once the chip has finished. A chip
// that reports its time limit exceeded (a bit asked to go from 0 to 1) will
// toggle until reset: give up at once and put it back in read mode.
ChipStatus toggle(ChipBus& bus, const ChipFamily& f, uint32_t offset) {
    const uint8_t stop = f.time_limit_bit ? status::time_limit : 0;
    const ReadPair pair = bus.read_pairs(offset, f.poll_pairs, stop);
    if (pair.first == pair.second) return ChipStatus::done;
    if ((pair.second & stop) == 0) return ChipStatus::stuck;  // still toggling after every pair
    if (bus.read8(offset) == bus.read8(offset)) return ChipStatus::done;
    prefix(bus, f, cmd::id_exit);
    return ChipStatus::stuck;
}

ChipStatus program_pages(ChipBus& bus, const ChipFamily& f, uint32_t off, uint32_t bytes,
                         const uint8_t* buff) {
    uint32_t offset = off;
    ChipStatus result = ChipStatus::done;
    for (uint32_t page = 0; page < bytes / f.program_unit && result == ChipStatus::done; ++page) {
        prefix(bus, f, cmd::program);
        for (uint32_t k = 0; k < f.program_unit; ++k, ++offset) bus.data(offset, *buff++);
        bus.delay(f.final_wait);
        // A page sent while the last one still programs would be lost.
        result = toggle(bus, f, offset - 1);
    }
    return result;
}

ChipStatus program_bytes(ChipBus& bus, const ChipFamily& f, uint32_t off, uint32_t bytes,
                         const uint8_t* buff) {
    uint32_t offset = off;
    for (uint32_t k = 0; k < bytes; ++k, ++offset) {
        prefix(bus, f, cmd::program);
        bus.data(offset, buff[k]);
        if (toggle(bus, f, offset) != ChipStatus::done) return ChipStatus::stuck;
    }
    bus.delay(f.final_wait);
    return ChipStatus::done;
}

// The fixed wait is far shorter than a chip erase (up to 10 s): a byte sent
// while the erase still runs would be dropped by the chip, so make sure it
// has finished before anyone programs.
ChipStatus erase_array(ChipBus& bus, const ChipFamily& f) {
    prefix(bus, f, cmd::setup);
    prefix(bus, f, cmd::chip_erase);
    bus.delay(kEraseWait);
    return toggle(bus, f, 0);
}

}  // namespace

uint16_t chip_id(ChipBus& bus, const ChipFamily& f) {
    if (f.long_id_entry) prefix(bus, f, cmd::setup);
    prefix(bus, f, f.long_id_entry ? cmd::id_long : cmd::id_entry);
    bus.delay(f.id_wait);
    const uint8_t maker = bus.read8(0);
    const uint8_t device = bus.read8(1);
    if (f.id_exit) {
        prefix(bus, f, cmd::id_exit);
        bus.delay(f.id_exit_wait);
    }
    return static_cast<uint16_t>(device << 8 | maker);
}

bool chip_check(ChipBus& bus, const ChipFamily& f) {
    return chip_id(bus, f) == static_cast<uint16_t>(f.device << 8 | f.maker);
}

void chip_read(ChipBus& bus, const ChipFamily& f, uint32_t off, uint16_t kb, uint8_t* buff) {
    uint32_t offset = off;
    if (f.read == ReadMode::words) {
        for (uint32_t k = 0; k < static_cast<uint32_t>(kb) * 512; ++k, offset += 2) {
            const uint16_t word = bus.read16(offset);
            *buff++ = static_cast<uint8_t>(word & 0xFF);
            *buff++ = static_cast<uint8_t>(word >> 8);
        }
        return;
    }
    // Whatever mode the chip was left in, it reads its array after a reset.
    prefix(bus, f, cmd::id_exit);
    for (uint32_t k = 0; k < static_cast<uint32_t>(kb) * 1024; ++k) {
        *buff++ = bus.read8(offset++);
        bus.delay(kMxReadWait);
    }
}

ChipStatus chip_erase(ChipBus& bus, const ChipFamily& f) {
    // The MX29F takes its erase only from read mode; its identification
    // ends with the reset that guarantees it. What it reads is not asked.
    if (f.id_before_erase) (void)chip_id(bus, f);
    return erase_array(bus, f);
}

ChipStatus chip_program(ChipBus& bus, const ChipFamily& f, uint32_t off, uint32_t bytes,
                        const uint8_t* buff) {
    return f.program_unit > 1 ? program_pages(bus, f, off, bytes, buff)
                              : program_bytes(bus, f, off, bytes, buff);
}

uint16_t check_win29c(ChipBus& bus) { return chip_check(bus, kWin29c) ? 0 : 1; }
uint16_t check_mx29f(ChipBus& bus) { return chip_check(bus, kMx29f) ? 0 : 1; }
uint16_t check_at49f(ChipBus& bus) { return chip_check(bus, kAt49f) ? 0 : 1; }

void read_win29c(ChipBus& bus, uint32_t off, uint16_t bsize, uint8_t* buff) {
    chip_read(bus, kWin29c, off, bsize, buff);
}
void read_mx29f(ChipBus& bus, uint32_t off, uint16_t bsize, uint8_t* buff) {
    chip_read(bus, kMx29f, off, bsize, buff);
}
void read_at49f(ChipBus& bus, uint32_t off, uint16_t bsize, uint8_t* buff) {
    chip_read(bus, kAt49f, off, bsize, buff);
}

ChipStatus erase_win29c(ChipBus& bus) { return erase_array(bus, kWin29c); }
ChipStatus erase_mx29f(ChipBus& bus) { return erase_array(bus, kMx29f); }
ChipStatus erase_at49f(ChipBus& bus) { return erase_array(bus, kAt49f); }

ChipStatus write_win29c(ChipBus& bus, uint32_t off, uint16_t bsize, const uint8_t* buff) {
    return chip_program(bus, kWin29c, off, static_cast<uint32_t>(bsize) * 1024, buff);
}
ChipStatus write_mx29f(ChipBus& bus, uint32_t off, uint16_t bsize, const uint8_t* buff) {
    return chip_program(bus, kMx29f, off, static_cast<uint32_t>(bsize) * 1024, buff);
}
ChipStatus write_at49f(ChipBus& bus, uint32_t off, uint16_t bsize, const uint8_t* buff) {
    return chip_program(bus, kAt49f, off, static_cast<uint32_t>(bsize) * 1024, buff);
}

}  // namespace vv
