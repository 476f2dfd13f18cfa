// The flash chip families as data, from their datasheets. The command state
// machine (flash_chip.cpp) is the same for all of them and reads only this.
#pragma once
#include <cstdint>
#include <string_view>

namespace vv::sim {

constexpr uint32_t kChipSize = 0x20000;  // every part here is 1 Mbit, 128 KB
constexpr uint32_t kChipAddressMask = kChipSize - 1;  // A16-A0 reach the chip

constexpr uint64_t kMicrosecond = 1000;  // the modeled clock counts nanoseconds
constexpr uint64_t kMillisecond = 1000 * kMicrosecond;
constexpr uint64_t kSecond = 1000 * kMillisecond;

// Where identification mode shows the maker and device codes.
enum class IdLayout : uint8_t {
    offsets_0_1,  // offset 0 maker, offset 1 device, other offsets read the array
    a0_mirrored,  // A0 alone selects maker or device, all over the chip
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
    bool lock_bit_at_2;  // identification offset 2: bit 0 is the boot-block lock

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

    uint32_t boot_block_base;  // first offset of a lockable top boot block; 0 none
};

// Figures marked "chosen" are where the datasheets are silent or give one
// figure only; the emulator's documentation lists the same choices.
constexpr ChipDescriptor kChipDescriptors[] = {
    // Winbond W29C010 / W29C011A / W29EE011: 128-byte pages, software data
    // protection always on.
    {"W29C", 0xDA, 0xC1, 0x7FFF, 0x5555, 0x2AAA,
     /*id_entry_after_80=*/true, /*lone_f0_resets=*/false, /*broken_sequence_leaves_id=*/false,
     IdLayout::offsets_0_1, /*lock_bit_at_2=*/false,
     /*page_size=*/128, 200 * kMicrosecond, 300 * kMicrosecond, /*zero_to_one_sticks=*/false,
     5 * kMillisecond, 10 * kMillisecond,
     50 * kMillisecond, 50 * kMillisecond,  // chosen: one erase figure given
     0},
    // Macronix MX29F001T: decodes A10-A0 for commands.
    {"MX29F", 0xC2, 0x18, 0x07FF, 0x0555, 0x02AA,
     false, true, true,
     IdLayout::a0_mirrored, false,
     1, 0, 0, true,
     7 * kMicrosecond, 210 * kMicrosecond,
     2 * kSecond, 15 * kSecond,  // chosen
     0},
    // Atmel AT49F001T / AT49F001NT: top boot block of 16 KB.
    {"AT49F", 0x1F, 0x04, 0x7FFF, 0x5555, 0x2AAA,
     false, true, false,
     IdLayout::offsets_0_1, true,
     1, 0, 0, true,
     10 * kMicrosecond, 50 * kMicrosecond,
     10 * kSecond, 10 * kSecond,  // chosen: one erase figure given
     0x1C000},
};

// A chip of another make ({"id": [maker, device]} in the machine file): a
// plain JEDEC byte-programming part that answers with the IDs given.
constexpr ChipDescriptor kForeignChip = {
    "foreign", 0x00, 0x00, 0x7FFF, 0x5555, 0x2AAA,
    false, true, false,
    IdLayout::offsets_0_1, false,
    1, 0, 0, true,
    20 * kMicrosecond, 100 * kMicrosecond,
    1 * kSecond, 5 * kSecond,
    0};

constexpr const ChipDescriptor* find_chip_descriptor(std::string_view name) {
    for (const ChipDescriptor& d : kChipDescriptors)
        if (name == d.name) return &d;
    return nullptr;
}

}  // namespace vv::sim
