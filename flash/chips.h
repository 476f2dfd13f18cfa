// The three flash chip families as data: unlock addresses, identification
// and the waits, in delay units, that their drivers keep.
#pragma once
#include <cstdint>

namespace vv {

struct ChipFamily {
    const char* name;     // as the main screen names it
    uint16_t A1;          // first unlock address
    uint16_t A2;          // second unlock address
    uint8_t maker;        // identification, offset 0
    uint8_t device;       // identification, offset 1
    bool long_id_entry;   // AA 55 80 AA 55 60 instead of AA 55 90
    uint16_t id_wait;     // after the identification entry
    bool id_exit;         // AA 55 F0 and a wait of 10 after reading the ID
    uint32_t final_wait;  // after byte programming (W29C pages: per page)
    bool time_limit_bit;  // DQ5 reports a program or erase that cannot finish
};

// Command bytes of the JEDEC sequences.
namespace cmd {
constexpr uint8_t unlock1 = 0xAA;
constexpr uint8_t unlock2 = 0x55;
constexpr uint8_t setup = 0x80;      // erase / long identification set-up
constexpr uint8_t id_long = 0x60;    // W29C six-cycle identification
constexpr uint8_t id_entry = 0x90;
constexpr uint8_t id_exit = 0xF0;    // also the reset of the read sequence
constexpr uint8_t chip_erase = 0x10;
constexpr uint8_t program = 0xA0;
}  // namespace cmd

// Status bits while a chip is busy.
namespace status {
constexpr uint8_t time_limit = 0x20;  // DQ5
}  // namespace status

constexpr ChipFamily kWin29c{"Winbond W29C", 0x5555, 0x2AAA, 0xDA, 0xC1, true, 10, true, 10000, false};
// The MX29F leaves identification mode only on a reset: without one, a warm
// restart would find the ID bytes where the option ROM should be.
constexpr ChipFamily kMx29f{"Macronix MX29F", 0x555, 0x2AA, 0xC2, 0x18, false, 2, true, 5000, true};
constexpr ChipFamily kAt49f{"Atmel AT49F", 0x5555, 0x2AAA, 0x1F, 0x04, false, 10, true, 50000, true};

// The family of a chip type code (1 to 3), nullptr for any other code.
inline const ChipFamily* family_for(char rom_number) {
    static constexpr const ChipFamily* families[] = {&kWin29c, &kMx29f, &kAt49f};
    if (rom_number < 1 || rom_number > 3) return nullptr;
    return families[rom_number - 1];
}

constexpr uint32_t kEraseWait = 50000;
constexpr uint16_t kIdExitWait = 10;
constexpr uint16_t kMxReadWait = 10;
constexpr uint32_t kPageSize = 128;

// Completion polls (pairs of reads) before a program is given up as stuck:
// far past a 10 s chip erase still running when the first byte is sent.
constexpr uint32_t kTogglePairsMax = 64u * 1024u * 1024u;

}  // namespace vv
