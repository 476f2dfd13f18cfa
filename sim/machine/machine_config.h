// What a machine is made of, as the machine file describes it, checked and
// with every path made absolute.
#pragma once
#include <array>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "seam/platform.h"
#include "sim/machine/chip_descriptor.h"
#include "sim/machine/flash_chip.h"

namespace vv::sim {

constexpr uint32_t kIoSize = 0x20;         // BAR4: 32 ports
constexpr uint32_t kWindowSize = kLargestChip;  // BAR5: the whole chip
constexpr uint16_t kControlPort = 0x10;    // offsets from the I/O base
constexpr uint16_t kCommandPort = 0x14;
constexpr size_t kMaxCards = 24;  // PCI slots: bus 0, devices 8 to 31

enum class ChipKind : uint8_t { family, none, foreign };

struct CardConfig {
    uint16_t device = kDeviceK4;
    ChipKind chip = ChipKind::family;
    const ChipDescriptor* family = &kChipDescriptors[0];  // for ChipKind::family
    uint8_t maker = 0;   // for ChipKind::foreign
    uint8_t chip_device = 0;
    uint32_t rom_kb = 64;
    std::string flash;              // host file of the contents; empty: not saved
    std::vector<uint8_t> contents;  // at power-on: kChipSize bytes, or empty (erased)
    uint16_t io_base = 0xD000;
    uint32_t window = 0xFEB00000;
    bool window_prefetchable = false;  // BAR5 reads with its prefetchable flag, bit 3
    // False: the command register reads with memory decoding off, as a BIOS
    // set for a plug-and-play OS leaves a card it did not configure.
    bool decoding = true;
    uint32_t rom_base = 0;  // the expansion ROM base register at power-on
    bool hidden = false;
    std::vector<uint16_t> config_read_fails;
    std::vector<uint16_t> config_write_fails;
    ChipFaults faults;
};

enum class DiskState : uint8_t { ready, none, write_protected, changed, error };

struct DisketteConfig {
    DiskState state = DiskState::none;
    uint8_t error = 0;  // the BIOS status of DiskState::error
    // A BIOS that does not wait for the motor: the first access after a
    // diskette becomes ready answers a time-out once.
    bool spin_up = false;
    // Under --dos: file reads from this diskette meet a data error once
    // this many bytes have been read (-1: never).
    int64_t read_error_after = -1;
    // File writes to this diskette meet a write fault once this many bytes
    // have been written (-1: never).
    int64_t write_error_after = -1;
};

// What the DOS PC's board and DOS do that a program must leave as found or
// survive (verovave-sim --dos only; sim/dos_pc/README.md).
enum class A20Holder : uint8_t { none, keyboard, port92 };

struct DosPcBoard {
    A20Holder a20_at_start = A20Holder::none;  // the gate holding A20 on at start
    bool nmi_masked_at_start = false;
    // Port 70h reads back the last index written, bit 7 (NMI) included;
    // false: it reads FFh, as the IBM AT's write-only port.
    bool cmos_index_readable = true;
    bool dos_ignore_allowed = true;  // DOS offers Ignore to a critical-error handler
    // The big segment limits are taken away after these window reads.
    std::vector<uint64_t> limit_losses;
};

struct MachineConfig {
    std::vector<CardConfig> cards;
    std::array<DisketteConfig, 2> diskettes;  // A:, B:
    std::array<std::string, 26> dirs;  // host folder of each drive; empty: no such drive
    uint8_t current_drive = 2;         // 0 = A:
    uint64_t power_cut_after_out32 = 0;  // 0: no power cut
    uint64_t power_cut_after_us = 0;     // 0: none at a modeled time
    bool power_cut_tear = false;         // work under way is left torn
    // Under --dos: every BIOS and DOS interrupt returns with garbage in the
    // high word of ESP, as some BIOSes leave it.
    bool bios_dirties_esp = false;
    bool pci_bios = true;  // false: the BIOS has no PCI services at all
    bool a20_port92_only = false;  // the keyboard controller does not gate A20
    bool dos_fail_allowed = true;  // DOS offers Fail to a critical-error handler
    uint16_t dos_version = 0x0500;  // what INT 21h 30h tells: major * 256 + minor
    // The date and time at start, in calendar seconds (sim/machine/rtc.h);
    // unset: the host's local time when the machine starts.
    std::optional<int64_t> clock_start{};
    DosPcBoard dos_pc;
};

// I/O bases of a card the firmware gave no I/O space: BAR4 reads 0x0001 or
// 0xFFFF, and the card decodes no port.
constexpr uint16_t kIoUnassigned = 0x0000;
constexpr uint16_t kIoAllOnes = 0xFFFE;
// The window of a card the firmware gave no memory space: BAR5 reads 0,
// and the card decodes no window.
constexpr uint32_t kWindowUnassigned = 0;

// Default addresses, distinct per card.
constexpr uint16_t default_io_base(size_t card) {
    return static_cast<uint16_t>(0xD000 + 0x100 * card);
}
constexpr uint32_t default_window(size_t card) {
    return static_cast<uint32_t>(0xFEB00000u - kWindowSize * card);
}

}  // namespace vv::sim
