#include "flash/drivers.h"

#include "flash/flashsub.h"

namespace vv {
namespace {

static_assert(kChipFamilies[0].code == RomNumber::ROM_WIN29C &&
              kChipFamilies[1].code == RomNumber::ROM_MX29F &&
              kChipFamilies[2].code == RomNumber::ROM_AT49F);

constexpr const ChipFamily& kWin29c = kChipFamilies[0];
constexpr const ChipFamily& kMx29f = kChipFamilies[1];
constexpr const ChipFamily& kAt49f = kChipFamilies[2];

void prefix(Flash fl, const ChipFamily& f, uint8_t command) {
    command_cycle(fl, f.A1, cmd::unlock1);
    command_cycle(fl, f.A2, cmd::unlock2);
    command_cycle(fl, f.A1, command);
}

// Toggle bit: two reads in a row agree once the chip has finished. A chip
// that reports its time limit exceeded (a bit asked to go from 0 to 1) will
// toggle until reset: give up at once and put it back in read mode.
uint8_t toggle(Flash fl, const ChipFamily& f, uint32_t offset) {
    const uint32_t address = fl.fs.flash_memory + offset;
    const uint8_t stop = f.time_limit_bit ? status::time_limit : 0;
    const ReadPair pair = fl.pf.read_pairs(address, kTogglePairsMax, stop);
    if (pair.first == pair.second) return 0;
    if ((pair.second & stop) == 0) return 1;  // still toggling after every pair
    if (fl.pf.rd8(address) == fl.pf.rd8(address)) return 0;
    prefix(fl, f, cmd::id_exit);
    return 1;
}

uint8_t program_pages(Flash fl, const ChipFamily& f, uint32_t off, uint32_t bytes,
                      const uint8_t* buff) {
    uint32_t offset = off;
    uint8_t result = 0;
    for (uint32_t page = 0; page < bytes / kPageSize && result == 0; ++page) {
        prefix(fl, f, cmd::program);
        for (uint32_t k = 0; k < kPageSize; ++k, ++offset) data_cycle(fl, offset, *buff++);
        delay_units(fl, f.final_wait);
        // A page sent while the last one still programs would be lost.
        result = toggle(fl, f, offset - 1);
    }
    return result;
}

uint8_t program_bytes(Flash fl, const ChipFamily& f, uint32_t off, uint32_t bytes,
                      const uint8_t* buff) {
    uint32_t offset = off;
    for (uint32_t k = 0; k < bytes; ++k, ++offset) {
        prefix(fl, f, cmd::program);
        data_cycle(fl, offset, buff[k]);
        if (toggle(fl, f, offset) != 0) return 1;
    }
    delay_units(fl, f.final_wait);
    return 0;
}

// The fixed wait is far shorter than a chip erase (up to 10 s): a byte sent
// while the erase still runs would be dropped by the chip, so make sure it
// has finished before anyone programs.
uint8_t erase_array(Flash fl, const ChipFamily& f) {
    prefix(fl, f, cmd::setup);
    prefix(fl, f, cmd::chip_erase);
    delay_units(fl, kEraseWait);
    return toggle(fl, f, 0);
}

}  // namespace

uint16_t chip_id(Flash fl, const ChipFamily& f) {
    if (f.long_id_entry) prefix(fl, f, cmd::setup);
    prefix(fl, f, f.long_id_entry ? cmd::id_long : cmd::id_entry);
    delay_units(fl, f.id_wait);
    const uint8_t maker = fl.pf.rd8(fl.fs.flash_memory + 0);
    const uint8_t device = fl.pf.rd8(fl.fs.flash_memory + 1);
    if (f.id_exit) {
        prefix(fl, f, cmd::id_exit);
        delay_units(fl, kIdExitWait);
    }
    return static_cast<uint16_t>(device << 8 | maker);
}

uint16_t chip_check(Flash fl, const ChipFamily& f) {
    return chip_id(fl, f) == static_cast<uint16_t>(f.device << 8 | f.maker) ? 0 : 1;
}

void chip_read(Flash fl, const ChipFamily& f, uint32_t off, uint16_t kb, uint8_t* buff) {
    uint32_t address = fl.fs.flash_memory + off;
    if (f.read == ReadMode::words) {
        for (uint32_t k = 0; k < static_cast<uint32_t>(kb) * 512; ++k, address += 2) {
            const uint16_t word = fl.pf.rd16(address);
            *buff++ = static_cast<uint8_t>(word & 0xFF);
            *buff++ = static_cast<uint8_t>(word >> 8);
        }
        return;
    }
    // Whatever mode the chip was left in, it reads its array after a reset.
    prefix(fl, f, cmd::id_exit);
    for (uint32_t k = 0; k < static_cast<uint32_t>(kb) * 1024; ++k) {
        *buff++ = fl.pf.rd8(address++);
        delay_units(fl, kMxReadWait);
    }
}

uint8_t chip_erase(Flash fl, const ChipFamily& f) {
    // The MX29F takes its erase only from read mode; its identification
    // ends with the reset that guarantees it.
    if (f.id_before_erase) chip_check(fl, f);
    return erase_array(fl, f);
}

uint8_t chip_program(Flash fl, const ChipFamily& f, uint32_t off, uint32_t bytes,
                     const uint8_t* buff) {
    return f.write == WriteMode::pages ? program_pages(fl, f, off, bytes, buff)
                                       : program_bytes(fl, f, off, bytes, buff);
}

uint16_t check_win29c(Flash fl) { return chip_check(fl, kWin29c); }
uint16_t check_mx29f(Flash fl) { return chip_check(fl, kMx29f); }
uint16_t check_at49f(Flash fl) { return chip_check(fl, kAt49f); }

void read_win29c(Flash fl, uint32_t off, uint16_t bsize, uint8_t* buff) {
    chip_read(fl, kWin29c, off, bsize, buff);
}
void read_mx29f(Flash fl, uint32_t off, uint16_t bsize, uint8_t* buff) {
    chip_read(fl, kMx29f, off, bsize, buff);
}
void read_at49f(Flash fl, uint32_t off, uint16_t bsize, uint8_t* buff) {
    chip_read(fl, kAt49f, off, bsize, buff);
}

uint8_t erase_win29c(Flash fl) { return erase_array(fl, kWin29c); }
uint8_t erase_mx29f(Flash fl) { return erase_array(fl, kMx29f); }
uint8_t erase_at49f(Flash fl) { return erase_array(fl, kAt49f); }

uint8_t write_win29c(Flash fl, uint32_t off, uint16_t bsize, const uint8_t* buff) {
    return chip_program(fl, kWin29c, off, static_cast<uint32_t>(bsize) * 1024, buff);
}
uint8_t write_mx29f(Flash fl, uint32_t off, uint16_t bsize, const uint8_t* buff) {
    return chip_program(fl, kMx29f, off, static_cast<uint32_t>(bsize) * 1024, buff);
}
uint8_t write_at49f(Flash fl, uint32_t off, uint16_t bsize, const uint8_t* buff) {
    return chip_program(fl, kAt49f, off, static_cast<uint32_t>(bsize) * 1024, buff);
}

}  // namespace vv
