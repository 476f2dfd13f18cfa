// The flash chip families as data: one entry each with its identification,
// how it is read and written, its geometry, the waits in delay units that
// its driver keeps and the datasheet times they are chosen against. Nothing
// else tells the families apart.
#pragma once
#include <cstdint>

#include "seam/card_facts.h"

namespace vv {

// How the window is read: 16-bit words, or bytes after a reset, each
// followed by a wait.
enum class ReadMode : uint8_t { words, bytes_after_reset };

// How a part of the chip is erased.
enum class EraseKind : uint8_t {
    chip_only,     // only with the whole chip
    sector,        // with the whole chip, or on its own by a sector erase
    page_written,  // each page is erased as it is written, and with the chip
    lockable_boot, // with the whole chip, unless its lockout was set
};

// `count` parts of `size` bytes each, from the chip's lowest offset upwards.
struct EraseRegion {
    uint32_t size;
    uint16_t count;
    EraseKind kind;
};
constexpr uint8_t kMaxEraseRegions = 4;

// Datasheet figures in microseconds: what the waits of the row, in delay
// units of about 1 us, are chosen against.
struct ChipTimes {
    uint32_t id_us;           // the codes show this long after the identification entry
    uint32_t program_max_us;  // one program unit, worst case
    uint32_t erase_max_us;    // the whole chip, worst case
    const char* datasheet;    // where the figures come from
};

// The chip type code, held in ROM_NUMBER.
enum class RomNumber : uint8_t {
    ROM_UNKNOWN = 0,
    ROM_WIN29C = 1,
    ROM_MX29F = 2,
    ROM_AT49F = 3,
    // Parts still sold for the socket; identified only after the three above.
    ROM_SST39SF = 4,
    ROM_AM29F = 5,
    ROM_AT29C = 6,
};

struct ChipFamily {
    RomNumber code;
    const char* name;       // as the main screen names it
    uint16_t A1;            // first unlock address
    uint16_t A2;            // second unlock address
    uint8_t maker;          // identification, offset 0
    uint8_t device;         // identification, offset 1
    bool long_id_entry;     // AA 55 80 AA 55 60 instead of AA 55 90
    uint16_t id_wait;       // after the identification entry
    bool id_exit;           // AA 55 F0 and a wait after reading the ID
    uint16_t id_exit_wait;
    // A family whose identification sequence is the same bus cycles as an
    // earlier row's is told by the codes that row's check read: no cycle of
    // its own. ROM_UNKNOWN: it sends its own.
    RomNumber id_read_by;
    ReadMode read;
    // Bytes taken by one program command: a page is loaded whole after it,
    // a byte chip takes one byte.
    uint32_t program_unit;
    bool id_before_erase;   // identified once more right before the erase: its reset
    uint32_t final_wait;    // after byte programming (pages: after each page)
    bool time_limit_bit;    // DQ5 reports a program or erase that cannot finish
    // Sends of one program unit before a wrong read-back fails the update:
    // a page chip erases a page as it programs it, so a page can go again;
    // a byte can only lose bits.
    uint8_t program_tries;
    // Completion polls (pairs of reads) before a program or erase is given
    // up as stuck.
    uint32_t poll_pairs;
    uint32_t size;          // bytes
    EraseRegion regions[kMaxEraseRegions];  // count 0 ends the list
    ChipTimes times;
};

constexpr uint8_t kPageTries = 3;
constexpr uint32_t kPageSize = 128;
constexpr uint16_t kIdExitWait = 10;

// Completion polls (pairs of reads) before a program is given up as stuck:
// far past a 10 s chip erase still running when the first byte is sent.
constexpr uint32_t kTogglePairsMax = 64u * 1024u * 1024u;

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

// In the order identification tries them: the first that answers wins.
// The first three are the card's own parts, checked as they always were.
// inline: one copy in the program, however many files use it.
inline constexpr ChipFamily kChipFamilies[] = {
    {.code = RomNumber::ROM_WIN29C, .name = "Winbond W29C", .A1 = 0x5555, .A2 = 0x2AAA, .maker = 0xDA, .device = 0xC1,
     .long_id_entry = true, .id_wait = 10, .id_exit = true, .id_exit_wait = kIdExitWait,
     .id_read_by = RomNumber::ROM_UNKNOWN, .read = ReadMode::words,
     .program_unit = kPageSize, .id_before_erase = false, .final_wait = 10000,
     .time_limit_bit = false, .program_tries = kPageTries, .poll_pairs = kTogglePairsMax,
     .size = kLargestChip,
     .regions = {{.size = kPageSize, .count = 1024, .kind = EraseKind::page_written}},
     .times = {.id_us = 10, .program_max_us = 10000, .erase_max_us = 50000,
               .datasheet = "Winbond W29C010 / W29EE011 (one chip erase figure given)"}},
    // The MX29F leaves identification mode only on a reset: without one, a
    // warm restart would find the ID bytes where the option ROM should be.
    {.code = RomNumber::ROM_MX29F, .name = "Macronix MX29F", .A1 = 0x555, .A2 = 0x2AA, .maker = 0xC2, .device = 0x18,
     .long_id_entry = false, .id_wait = 2, .id_exit = true, .id_exit_wait = kIdExitWait,
     .id_read_by = RomNumber::ROM_UNKNOWN, .read = ReadMode::bytes_after_reset,
     .program_unit = 1, .id_before_erase = true, .final_wait = 5000,
     .time_limit_bit = true, .program_tries = 1, .poll_pairs = kTogglePairsMax,
     .size = kLargestChip,
     .regions = {{.size = 0x10000, .count = 1, .kind = EraseKind::sector},
                 {.size = 0x8000, .count = 1, .kind = EraseKind::sector},
                 {.size = 0x2000, .count = 2, .kind = EraseKind::sector},
                 {.size = 0x4000, .count = 1, .kind = EraseKind::sector}},
     .times = {.id_us = 0, .program_max_us = 210, .erase_max_us = 15000000,
               .datasheet = "Macronix MX29F001T (erase maximum chosen)"}},
    // The AT49F has data polling and the toggle bit only: what its bit 5
    // reads while busy is not defined, and a byte it cannot program simply
    // ends, holding what it could; the read-back finds it.
    {.code = RomNumber::ROM_AT49F, .name = "Atmel AT49F", .A1 = 0x5555, .A2 = 0x2AAA, .maker = 0x1F, .device = 0x04,
     .long_id_entry = false, .id_wait = 10, .id_exit = true, .id_exit_wait = kIdExitWait,
     .id_read_by = RomNumber::ROM_UNKNOWN, .read = ReadMode::words,
     .program_unit = 1, .id_before_erase = false, .final_wait = 50000,
     .time_limit_bit = false, .program_tries = 1, .poll_pairs = kTogglePairsMax,
     .size = kLargestChip,
     .regions = {{.size = 0x18000, .count = 1, .kind = EraseKind::chip_only},
                 {.size = 0x2000, .count = 2, .kind = EraseKind::chip_only},
                 {.size = 0x4000, .count = 1, .kind = EraseKind::lockable_boot}},
     .times = {.id_us = 0, .program_max_us = 50, .erase_max_us = 10000000,
               .datasheet = "Atmel AT49F001T / AT49F001NT (one chip erase figure given)"}},
    // The SST39SF010A answers the AT49F's sequence (same unlock addresses,
    // codes within 150 ns): its codes are told from what that check read.
    // No DQ5: a byte that cannot be programmed ends holding what it could.
    {.code = RomNumber::ROM_SST39SF, .name = "SST SST39SF010A", .A1 = 0x5555, .A2 = 0x2AAA,
     .maker = 0xBF, .device = 0xB5,
     .long_id_entry = false, .id_wait = 10, .id_exit = true, .id_exit_wait = kIdExitWait,
     .id_read_by = RomNumber::ROM_AT49F, .read = ReadMode::words,
     .program_unit = 1, .id_before_erase = false, .final_wait = 20,
     .time_limit_bit = false, .program_tries = 1, .poll_pairs = kTogglePairsMax,
     .size = kLargestChip,
     .regions = {{.size = 0x1000, .count = 32, .kind = EraseKind::sector}},
     .times = {.id_us = 0, .program_max_us = 20, .erase_max_us = 100000,
               .datasheet = "SST / Microchip SST39SF010A"}},
    // The AM29F010 decodes A10-A0 like the MX29F and answers its sequence;
    // like it, it leaves identification only on a reset and takes an erase
    // only from read mode. Its chip erase may run past the common poll
    // bound, so it polls twice as long.
    {.code = RomNumber::ROM_AM29F, .name = "AMD AM29F010", .A1 = 0x555, .A2 = 0x2AA,
     .maker = 0x01, .device = 0x20,
     .long_id_entry = false, .id_wait = 2, .id_exit = true, .id_exit_wait = kIdExitWait,
     .id_read_by = RomNumber::ROM_MX29F, .read = ReadMode::bytes_after_reset,
     .program_unit = 1, .id_before_erase = true, .final_wait = 300,
     .time_limit_bit = true, .program_tries = 1, .poll_pairs = 2 * kTogglePairsMax,
     .size = kLargestChip,
     .regions = {{.size = 0x4000, .count = 8, .kind = EraseKind::sector}},
     .times = {.id_us = 0, .program_max_us = 300, .erase_max_us = 64000000,
               .datasheet = "AMD Am29F010B (chip erase maximum chosen: eight sectors at theirs)"}},
    // The AT29C010A shows its codes only when its entry, a write cycle, has
    // ended (up to 10 ms), and leaves them the same way: no check before it
    // waits so long, so it sends its own sequence. Software data protection
    // stays on: every page goes after AA 55 A0.
    {.code = RomNumber::ROM_AT29C, .name = "Atmel AT29C010A", .A1 = 0x5555, .A2 = 0x2AAA,
     .maker = 0x1F, .device = 0xD5,
     .long_id_entry = false, .id_wait = 10000, .id_exit = true, .id_exit_wait = 10000,
     .id_read_by = RomNumber::ROM_UNKNOWN, .read = ReadMode::words,
     .program_unit = kPageSize, .id_before_erase = false, .final_wait = 10000,
     .time_limit_bit = false, .program_tries = kPageTries, .poll_pairs = kTogglePairsMax,
     .size = kLargestChip,
     .regions = {{.size = kPageSize, .count = 1024, .kind = EraseKind::page_written}},
     .times = {.id_us = 10000, .program_max_us = 10000, .erase_max_us = 20000,
               .datasheet = "Atmel AT29C010A (identification wait chosen: its write cycle maximum)"}},
};

// The family of a chip type code, nullptr for ROM_UNKNOWN.
inline const ChipFamily* family_for(RomNumber rom_number) {
    for (const ChipFamily& f : kChipFamilies)
        if (f.code == rom_number) return &f;
    return nullptr;
}

// The offset where a family's first part of `kind` begins; the size when it
// has none.
constexpr uint32_t region_start(const ChipFamily& f, EraseKind kind) {
    uint32_t at = 0;
    for (const EraseRegion& r : f.regions) {
        if (r.count != 0 && r.kind == kind) return at;
        at += r.size * r.count;
    }
    return f.size;
}

constexpr uint32_t kEraseWait = 50000;
constexpr uint16_t kMxReadWait = 10;

// Bytes a family takes in one program operation.
constexpr uint32_t program_unit(const ChipFamily& f) { return f.program_unit; }

}  // namespace vv
