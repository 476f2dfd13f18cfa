// The flash chip families as data, from their datasheets. The command state
// machine (flash_chip.cpp) is the same for all of them and reads only this.
#pragma once
#include <cstdint>
#include <string_view>

#include "seam/card_facts.h"

namespace vv::sim {

constexpr uint32_t kChipSize = kLargestChip;  // every part here is 1 Mbit, 128 KB
constexpr uint32_t kChipAddressMask = kChipSize - 1;  // A16-A0 reach the chip

constexpr uint64_t kMicrosecond = 1000;  // the modeled clock counts nanoseconds
constexpr uint64_t kMillisecond = 1000 * kMicrosecond;
constexpr uint64_t kSecond = 1000 * kMillisecond;

// Where identification mode shows the maker and device codes.
enum class IdLayout : uint8_t {
    offsets_0_1,     // offset 0 maker, offset 1 device, other offsets read the array
    a1_a0_mirrored,  // A1 = 0: A0 selects maker or device; A1 = 1: the sector
                     // protect status (00, none protected); all over the chip
};

struct ChipDescriptor {
    const char* name;  // as the machine file names it
    uint8_t maker;
    uint8_t device;

    // Command decoding: only these address lines are compared with the
    // unlock addresses, so 0x5555 also matches a chip that decodes A10-A0.
    uint32_t unlock_mask;
    uint32_t unlock1;  // first unlock address, already masked
    uint32_t unlock2;

    bool id_entry_after_80;          // AA 55 80 AA 55 60 enters identification too
    bool lone_f0_resets;             // F0 without the unlock prefix leaves identification
    bool broken_sequence_leaves_id;  // a wrong cycle in a sequence returns to read mode
    IdLayout id_layout;
    uint64_t id_pause_ns;  // the codes show only this long after the entry; the array before
    // Identification offset 2 of a part with a boot-block lockout: only bit
    // 0 is defined (1 locked); the other bits read as this byte has them.
    bool lock_byte_at_2;
    uint8_t lock_byte_unlocked;

    // Programming: a page chip loads up to page_size bytes after AA 55 A0
    // and rewrites the whole page; a byte chip programs one byte per command.
    uint32_t page_size;  // 1 for a byte chip
    uint64_t load_timeout_ns;  // a page load must follow the previous within this
    uint64_t load_end_ns;      // loading ends this long after the last load
    bool zero_to_one_sticks;   // 0 -> 1 asked: bit 5 set, busy until a reset

    uint64_t program_ns;      // typical: one byte, or one page from the end of loading
    uint64_t program_max_ns;  // datasheet maximum (the "slow" fault)
    uint64_t erase_ns;
    uint64_t erase_max_ns;

    // Sector erase (AA 55 80 AA 55, then 30 at any address of the sector):
    // uniform sectors of this size; 0 where the part is not modelled with one.
    uint32_t sector_size;
    uint64_t sector_erase_ns;
    uint64_t sector_erase_max_ns;

    uint32_t boot_block_base;  // first offset of a lockable top boot block; 0 none
};

// Figures marked "chosen" are where the datasheets are silent or give one
// figure only; the emulator's documentation lists the same choices.
constexpr ChipDescriptor kChipDescriptors[] = {
    // Winbond W29C010 / W29C011A / W29EE011: 128-byte pages, software data
    // protection always on.
    {.name = "W29C", .maker = 0xDA, .device = 0xC1,
     .unlock_mask = 0x7FFF, .unlock1 = 0x5555, .unlock2 = 0x2AAA,
     .id_entry_after_80 = true, .lone_f0_resets = false, .broken_sequence_leaves_id = false,
     .id_layout = IdLayout::offsets_0_1, .id_pause_ns = 10 * kMicrosecond,
     .lock_byte_at_2 = false, .lock_byte_unlocked = 0,
     .page_size = 128, .load_timeout_ns = 200 * kMicrosecond, .load_end_ns = 300 * kMicrosecond,
     .zero_to_one_sticks = false,
     .program_ns = 5 * kMillisecond, .program_max_ns = 10 * kMillisecond,
     .erase_ns = 50 * kMillisecond, .erase_max_ns = 50 * kMillisecond,  // chosen: one erase figure given
     .sector_size = 0, .sector_erase_ns = 0, .sector_erase_max_ns = 0,
     .boot_block_base = 0},
    // Macronix MX29F001T: decodes A10-A0 for commands; DQ5 reports a byte
    // that cannot be programmed.
    {.name = "MX29F", .maker = 0xC2, .device = 0x18,
     .unlock_mask = 0x07FF, .unlock1 = 0x0555, .unlock2 = 0x02AA,
     .id_entry_after_80 = false, .lone_f0_resets = true, .broken_sequence_leaves_id = true,
     .id_layout = IdLayout::a1_a0_mirrored, .id_pause_ns = 0,
     .lock_byte_at_2 = false, .lock_byte_unlocked = 0,
     .page_size = 1, .load_timeout_ns = 0, .load_end_ns = 0,
     .zero_to_one_sticks = true,
     .program_ns = 7 * kMicrosecond, .program_max_ns = 210 * kMicrosecond,
     .erase_ns = 2 * kSecond, .erase_max_ns = 15 * kSecond,  // chosen
     .sector_size = 0, .sector_erase_ns = 0, .sector_erase_max_ns = 0,
     .boot_block_base = 0},
    // Atmel AT49F001T / AT49F001NT: top boot block of 16 KB. Data polling
    // and the toggle bit only, no DQ5: a byte asked to go from 0 to 1 ends
    // after its programming time like any other.
    {.name = "AT49F", .maker = 0x1F, .device = 0x04,
     .unlock_mask = 0x7FFF, .unlock1 = 0x5555, .unlock2 = 0x2AAA,
     .id_entry_after_80 = false, .lone_f0_resets = true, .broken_sequence_leaves_id = false,
     .id_layout = IdLayout::offsets_0_1, .id_pause_ns = 0,
     .lock_byte_at_2 = true, .lock_byte_unlocked = 0xFE,  // chosen: as sibling parts read
     .page_size = 1, .load_timeout_ns = 0, .load_end_ns = 0,
     .zero_to_one_sticks = false,
     .program_ns = 10 * kMicrosecond, .program_max_ns = 50 * kMicrosecond,
     .erase_ns = 10 * kSecond, .erase_max_ns = 10 * kSecond,  // chosen: one erase figure given
     .sector_size = 0, .sector_erase_ns = 0, .sector_erase_max_ns = 0,
     .boot_block_base = 0x1C000},
    // SST / Microchip SST39SF010A: decodes A14-A0 for commands; uniform 4 KB
    // sectors; identification exits on a lone F0 too. Data polling and the
    // toggle bit only: a byte asked to go from 0 to 1 ends after its time.
    {.name = "SST39SF010A", .maker = 0xBF, .device = 0xB5,
     .unlock_mask = 0x7FFF, .unlock1 = 0x5555, .unlock2 = 0x2AAA,
     .id_entry_after_80 = false, .lone_f0_resets = true, .broken_sequence_leaves_id = false,
     .id_layout = IdLayout::offsets_0_1, .id_pause_ns = 0,  // TIDA 150 ns: within one bus cycle
     .lock_byte_at_2 = false, .lock_byte_unlocked = 0,
     .page_size = 1, .load_timeout_ns = 0, .load_end_ns = 0,
     .zero_to_one_sticks = false,
     .program_ns = 14 * kMicrosecond, .program_max_ns = 20 * kMicrosecond,
     .erase_ns = 70 * kMillisecond, .erase_max_ns = 100 * kMillisecond,
     .sector_size = 0x1000, .sector_erase_ns = 18 * kMillisecond, .sector_erase_max_ns = 25 * kMillisecond,
     .boot_block_base = 0},
    // AMD Am29F010B: decodes A10-A0 for commands, autoselect codes mirrored
    // as on the MX29F, eight 16 KB sectors, DQ5 on a byte that cannot be
    // programmed.
    {.name = "AM29F010", .maker = 0x01, .device = 0x20,
     .unlock_mask = 0x07FF, .unlock1 = 0x0555, .unlock2 = 0x02AA,
     .id_entry_after_80 = false, .lone_f0_resets = true, .broken_sequence_leaves_id = true,
     .id_layout = IdLayout::a1_a0_mirrored, .id_pause_ns = 0,
     .lock_byte_at_2 = false, .lock_byte_unlocked = 0,
     .page_size = 1, .load_timeout_ns = 0, .load_end_ns = 0,
     .zero_to_one_sticks = true,
     .program_ns = 7 * kMicrosecond, .program_max_ns = 300 * kMicrosecond,
     .erase_ns = 8 * kSecond, .erase_max_ns = 64 * kSecond,  // chosen: eight sectors at their maximum
     .sector_size = 0x4000, .sector_erase_ns = 1 * kSecond, .sector_erase_max_ns = 8 * kSecond,
     .boot_block_base = 0},
    // Atmel AT29C010A: 128-byte pages loaded within 150 us of each other,
    // software data protection on (as every page written after AA 55 A0
    // leaves it); its identification entry is a write cycle: the codes show
    // only when it ends. Leaves identification only on AA 55 F0.
    {.name = "AT29C010A", .maker = 0x1F, .device = 0xD5,
     .unlock_mask = 0x7FFF, .unlock1 = 0x5555, .unlock2 = 0x2AAA,
     .id_entry_after_80 = false, .lone_f0_resets = false, .broken_sequence_leaves_id = false,
     .id_layout = IdLayout::offsets_0_1, .id_pause_ns = 10 * kMillisecond,  // chosen: tWC maximum
     .lock_byte_at_2 = false, .lock_byte_unlocked = 0,
     .page_size = 128, .load_timeout_ns = 150 * kMicrosecond, .load_end_ns = 150 * kMicrosecond,
     .zero_to_one_sticks = false,
     .program_ns = 10 * kMillisecond, .program_max_ns = 10 * kMillisecond,  // chosen: one figure given
     .erase_ns = 20 * kMillisecond, .erase_max_ns = 20 * kMillisecond,      // chosen: one figure given
     .sector_size = 0, .sector_erase_ns = 0, .sector_erase_max_ns = 0,
     .boot_block_base = 0},
};

// A chip of another make ({"id": [maker, device]} in the machine file): a
// plain JEDEC byte-programming part that answers with the IDs given.
constexpr ChipDescriptor kForeignChip = {
    .name = "foreign", .maker = 0x00, .device = 0x00,
    .unlock_mask = 0x7FFF, .unlock1 = 0x5555, .unlock2 = 0x2AAA,
    .id_entry_after_80 = false, .lone_f0_resets = true, .broken_sequence_leaves_id = false,
    .id_layout = IdLayout::offsets_0_1, .id_pause_ns = 0,
    .lock_byte_at_2 = false, .lock_byte_unlocked = 0,
    .page_size = 1, .load_timeout_ns = 0, .load_end_ns = 0,
    .zero_to_one_sticks = true,
    .program_ns = 20 * kMicrosecond, .program_max_ns = 100 * kMicrosecond,
    .erase_ns = 1 * kSecond, .erase_max_ns = 5 * kSecond,
    .sector_size = 0, .sector_erase_ns = 0, .sector_erase_max_ns = 0,
    .boot_block_base = 0};

constexpr const ChipDescriptor* find_chip_descriptor(std::string_view name) {
    for (const ChipDescriptor& d : kChipDescriptors)
        if (name == d.name) return &d;
    return nullptr;
}

}  // namespace vv::sim
