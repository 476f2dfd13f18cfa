// The chip families that every family-wide test runs over: the chip, the
// driver, the operation, the comparison and the benchmark tests. One row a
// family, its datasheet facts written here independently of the core's and
// the emulator's own tables, so a test can hold each of them to the part.
#pragma once
#include <cstdint>
#include <vector>

#include "flash/chips.h"

namespace vv::test {

struct Family {
    const char* name;             // the emulator's part, as a machine file names it
    RomNumber code;               // the core's chip type code
    uint8_t maker;
    uint8_t device;
    uint32_t a1, a2;              // the unlock addresses it decodes
    uint32_t wrong1, wrong2;      // addresses that are not commands to it
    uint64_t program_ns;          // typical: a byte, or a page after loading
    uint64_t erase_ns;            // typical chip erase
    uint64_t id_pause_us;         // after the identification entry, before the codes
    bool time_limit_bit;          // DQ5 reports a byte that cannot be programmed
    uint32_t page;                // bytes a program command takes: 1, or the page
    uint64_t load_timeout_us;     // pages: the next load must follow within this
    uint64_t load_end_us;         // pages: programming starts this long after the last load
    uint32_t sector;              // sector erase (30h) size; 0 none modelled
    uint64_t sector_erase_ns;     // typical
};

inline constexpr Family kFamilies[] = {
    {.name = "W29C", .code = RomNumber::ROM_WIN29C, .maker = 0xDA, .device = 0xC1, .a1 = 0x5555,
     .a2 = 0x2AAA, .wrong1 = 0x555, .wrong2 = 0x2AA, .program_ns = 5'000'000,
     .erase_ns = 50'000'000, .id_pause_us = 10, .time_limit_bit = false, .page = 128,
     .load_timeout_us = 200, .load_end_us = 300, .sector = 0, .sector_erase_ns = 0},
    {.name = "MX29F", .code = RomNumber::ROM_MX29F, .maker = 0xC2, .device = 0x18, .a1 = 0x555,
     .a2 = 0x2AA, .wrong1 = 0x556, .wrong2 = 0x2AB, .program_ns = 7'000,
     .erase_ns = 2'000'000'000, .id_pause_us = 0, .time_limit_bit = true, .page = 1,
     .load_timeout_us = 0, .load_end_us = 0, .sector = 0, .sector_erase_ns = 0},
    {.name = "AT49F", .code = RomNumber::ROM_AT49F, .maker = 0x1F, .device = 0x04, .a1 = 0x5555,
     .a2 = 0x2AAA, .wrong1 = 0x555, .wrong2 = 0x2AA, .program_ns = 10'000,
     .erase_ns = 10'000'000'000, .id_pause_us = 0, .time_limit_bit = false, .page = 1,
     .load_timeout_us = 0, .load_end_us = 0, .sector = 0, .sector_erase_ns = 0},
    // SST39SF010A datasheet: TBP 14 us, TSCE 70 ms, TSE 18 ms typical.
    {.name = "SST39SF010A", .code = RomNumber::ROM_SST39SF, .maker = 0xBF, .device = 0xB5,
     .a1 = 0x5555, .a2 = 0x2AAA, .wrong1 = 0x555, .wrong2 = 0x2AA, .program_ns = 14'000,
     .erase_ns = 70'000'000, .id_pause_us = 0, .time_limit_bit = false, .page = 1,
     .load_timeout_us = 0, .load_end_us = 0, .sector = 4096, .sector_erase_ns = 18'000'000},
    // Am29F010B datasheet: byte 7 us, chip 8 s, sector 1 s typical.
    {.name = "AM29F010", .code = RomNumber::ROM_AM29F, .maker = 0x01, .device = 0x20,
     .a1 = 0x555, .a2 = 0x2AA, .wrong1 = 0x556, .wrong2 = 0x2AB, .program_ns = 7'000,
     .erase_ns = 8'000'000'000, .id_pause_us = 0, .time_limit_bit = true, .page = 1,
     .load_timeout_us = 0, .load_end_us = 0, .sector = 16384, .sector_erase_ns = 1'000'000'000},
    // AT29C010A datasheet: tBLC 150 us, tWC 10 ms, tEC 20 ms; the codes after
    // the entry's write cycle.
    {.name = "AT29C010A", .code = RomNumber::ROM_AT29C, .maker = 0x1F, .device = 0xD5,
     .a1 = 0x5555, .a2 = 0x2AAA, .wrong1 = 0x555, .wrong2 = 0x2AA, .program_ns = 10'000'000,
     .erase_ns = 20'000'000, .id_pause_us = 10'000, .time_limit_bit = false, .page = 128,
     .load_timeout_us = 150, .load_end_us = 150, .sector = 0, .sector_erase_ns = 0},
};

// The emulator's part names, for value-parameterised tests.
inline std::vector<const char*> family_names() {
    std::vector<const char*> names;
    for (const Family& f : kFamilies) names.push_back(f.name);
    return names;
}

}  // namespace vv::test
