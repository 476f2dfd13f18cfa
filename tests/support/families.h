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
};

inline constexpr Family kFamilies[] = {
    {.name = "W29C", .code = RomNumber::ROM_WIN29C, .maker = 0xDA, .device = 0xC1, .a1 = 0x5555,
     .a2 = 0x2AAA, .wrong1 = 0x555, .wrong2 = 0x2AA, .program_ns = 5'000'000,
     .erase_ns = 50'000'000, .id_pause_us = 10, .time_limit_bit = false},
    {.name = "MX29F", .code = RomNumber::ROM_MX29F, .maker = 0xC2, .device = 0x18, .a1 = 0x555,
     .a2 = 0x2AA, .wrong1 = 0x556, .wrong2 = 0x2AB, .program_ns = 7'000,
     .erase_ns = 2'000'000'000, .id_pause_us = 0, .time_limit_bit = true},
    {.name = "AT49F", .code = RomNumber::ROM_AT49F, .maker = 0x1F, .device = 0x04, .a1 = 0x5555,
     .a2 = 0x2AAA, .wrong1 = 0x555, .wrong2 = 0x2AA, .program_ns = 10'000,
     .erase_ns = 10'000'000'000, .id_pause_us = 0, .time_limit_bit = false},
};

// The emulator's part names, for value-parameterised tests.
inline std::vector<const char*> family_names() {
    std::vector<const char*> names;
    for (const Family& f : kFamilies) names.push_back(f.name);
    return names;
}

}  // namespace vv::test
