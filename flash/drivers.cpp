#include "flash/drivers.h"

#include "flash/flashsub.h"

namespace vv {
namespace {

static_assert(kChipFamilies[0].code == ROM_WIN29C && kChipFamilies[1].code == ROM_MX29F &&
              kChipFamilies[2].code == ROM_AT49F);

constexpr const ChipFamily& kWin29c = kChipFamilies[0];
constexpr const ChipFamily& kMx29f = kChipFamilies[1];
constexpr const ChipFamily& kAt49f = kChipFamilies[2];

void prefix(Run& run, const ChipFamily& f, uint8_t command) {
    command_cycle(run, f.A1, cmd::unlock1);
    command_cycle(run, f.A2, cmd::unlock2);
    command_cycle(run, f.A1, command);
}

// Toggle bit: two reads in a row agree once the chip has finished. A chip
// that reports its time limit exceeded (a bit asked to go from 0 to 1) will
// toggle until reset: give up at once and put it back in read mode.
uint8_t toggle(Run& run, const ChipFamily& f, uint32_t offset) {
    const uint32_t address = run.fs.flash_memory + offset;
    for (uint32_t pairs = 0; pairs < kTogglePairsMax; ++pairs) {
        const uint8_t first = run.pf.rd8(address);
        const uint8_t second = run.pf.rd8(address);
        if (first == second) return 0;
        if (f.time_limit_bit && (second & status::time_limit) != 0) {
            if (run.pf.rd8(address) == run.pf.rd8(address)) return 0;
            prefix(run, f, cmd::id_exit);
            return 1;
        }
    }
    return 1;
}

uint8_t program_pages(Run& run, const ChipFamily& f, uint32_t off, uint32_t bytes,
                      const uint8_t* buff) {
    uint32_t offset = off;
    uint8_t result = 0;
    for (uint32_t page = 0; page < bytes / kPageSize && result == 0; ++page) {
        prefix(run, f, cmd::program);
        for (uint32_t k = 0; k < kPageSize; ++k, ++offset) data_cycle(run, offset, *buff++);
        delay_units(run, f.final_wait);
        // A page sent while the last one still programs would be lost.
        result = toggle(run, f, offset - 1);
    }
    return result;
}

uint8_t program_bytes(Run& run, const ChipFamily& f, uint32_t off, uint32_t bytes,
                      const uint8_t* buff) {
    uint32_t offset = off;
    for (uint32_t k = 0; k < bytes; ++k, ++offset) {
        prefix(run, f, cmd::program);
        data_cycle(run, offset, buff[k]);
        if (toggle(run, f, offset) != 0) return 1;
    }
    delay_units(run, f.final_wait);
    return 0;
}

}  // namespace

uint16_t chip_check(Run& run, const ChipFamily& f) {
    if (f.long_id_entry) prefix(run, f, cmd::setup);
    prefix(run, f, f.long_id_entry ? cmd::id_long : cmd::id_entry);
    delay_units(run, f.id_wait);
    const uint8_t maker = run.pf.rd8(run.fs.flash_memory + 0);
    const uint8_t device = run.pf.rd8(run.fs.flash_memory + 1);
    if (f.id_exit) {
        prefix(run, f, cmd::id_exit);
        delay_units(run, kIdExitWait);
    }
    const uint16_t id = static_cast<uint16_t>(device << 8 | maker);
    return id == static_cast<uint16_t>(f.device << 8 | f.maker) ? 0 : 1;
}

void chip_read(Run& run, const ChipFamily& f, uint32_t off, uint16_t kb, uint8_t* buff) {
    uint32_t address = run.fs.flash_memory + off;
    if (f.read == ReadMode::words) {
        for (uint32_t k = 0; k < static_cast<uint32_t>(kb) * 512; ++k, address += 2) {
            const uint16_t word = run.pf.rd16(address);
            *buff++ = static_cast<uint8_t>(word & 0xFF);
            *buff++ = static_cast<uint8_t>(word >> 8);
        }
        return;
    }
    // Whatever mode the chip was left in, it reads its array after a reset.
    prefix(run, f, cmd::id_exit);
    for (uint32_t k = 0; k < static_cast<uint32_t>(kb) * 1024; ++k) {
        *buff++ = run.pf.rd8(address++);
        delay_units(run, kMxReadWait);
    }
}

// The fixed wait is far shorter than a chip erase (up to 10 s): a byte sent
// while the erase still runs would be dropped by the chip, so make sure it
// has finished before anyone programs.
uint8_t chip_erase(Run& run, const ChipFamily& f) {
    prefix(run, f, cmd::setup);
    prefix(run, f, cmd::chip_erase);
    delay_units(run, kEraseWait);
    return toggle(run, f, 0);
}

uint8_t chip_program(Run& run, const ChipFamily& f, uint32_t off, uint32_t bytes,
                     const uint8_t* buff) {
    return f.write == WriteMode::pages ? program_pages(run, f, off, bytes, buff)
                                       : program_bytes(run, f, off, bytes, buff);
}

uint16_t check_win29c(Run& run) { return chip_check(run, kWin29c); }
uint16_t check_mx29f(Run& run) { return chip_check(run, kMx29f); }
uint16_t check_at49f(Run& run) { return chip_check(run, kAt49f); }

void read_win29c(Run& run, uint32_t off, uint16_t bsize, uint8_t* buff) {
    chip_read(run, kWin29c, off, bsize, buff);
}
void read_mx29f(Run& run, uint32_t off, uint16_t bsize, uint8_t* buff) {
    chip_read(run, kMx29f, off, bsize, buff);
}
void read_at49f(Run& run, uint32_t off, uint16_t bsize, uint8_t* buff) {
    chip_read(run, kAt49f, off, bsize, buff);
}

uint8_t erase_win29c(Run& run) { return chip_erase(run, kWin29c); }
uint8_t erase_mx29f(Run& run) { return chip_erase(run, kMx29f); }
uint8_t erase_at49f(Run& run) { return chip_erase(run, kAt49f); }

uint8_t write_win29c(Run& run, uint32_t off, uint16_t bsize, const uint8_t* buff) {
    return chip_program(run, kWin29c, off, static_cast<uint32_t>(bsize) * 1024, buff);
}
uint8_t write_mx29f(Run& run, uint32_t off, uint16_t bsize, const uint8_t* buff) {
    return chip_program(run, kMx29f, off, static_cast<uint32_t>(bsize) * 1024, buff);
}
uint8_t write_at49f(Run& run, uint32_t off, uint16_t bsize, const uint8_t* buff) {
    return chip_program(run, kAt49f, off, static_cast<uint32_t>(bsize) * 1024, buff);
}

}  // namespace vv
