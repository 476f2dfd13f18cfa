// A machine with one card, driven by raw bus cycles as a driver would:
// the control port, command-port doublewords, reads through the window.
#pragma once
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "sim/machine.h"
#include "support/families.h"
#include "support/pattern.h"
#include "support/temp_dir.h"

namespace vv::sim::test {

using vv::test::pattern;
using vv::test::TempDir;

constexpr uint16_t kIoBase = 0xD000;
constexpr uint16_t kControl = kIoBase + 0x10;
constexpr uint16_t kCommand = kIoBase + 0x14;
constexpr uint32_t kWindow = 0xFEB00000;

using vv::test::Family;
inline constexpr const Family& kW29C = vv::test::kFamilies[0];
inline constexpr const Family& kMX29F = vv::test::kFamilies[1];
inline constexpr const Family& kAT49F = vv::test::kFamilies[2];
inline constexpr const Family& kSST39SF = vv::test::kFamilies[3];
inline constexpr const Family& kAM29F = vv::test::kFamilies[4];
inline constexpr const Family& kAT29C = vv::test::kFamilies[5];

inline CardConfig card_with(const char* chip, ChipFaults faults = {},
                            std::vector<uint8_t> contents = {}) {
    CardConfig c;
    c.family = find_chip_descriptor(chip);
    c.faults = faults;
    c.contents = std::move(contents);
    c.io_base = kIoBase;
    c.window = kWindow;
    return c;
}

inline MachineConfig machine_with(std::vector<CardConfig> cards) {
    MachineConfig m;
    m.cards = std::move(cards);
    m.dirs[2] = std::filesystem::temp_directory_path().string();
    return m;
}

// A whole chip of the shared pattern, seeded so that the bytes the tests
// read at the start are neither identification codes nor erased.
inline std::vector<uint8_t> patterned() { return pattern(kChipSize, 0x30); }

struct Bus {
    explicit Bus(const Family& f, ChipFaults faults = {}, std::vector<uint8_t> contents = {})
        : Bus(f, machine_with({card_with(f.name, std::move(faults), std::move(contents))})) {}
    Bus(const Family& f, const MachineConfig& config) : family(f), m(config) {
        m.out8(kControl, 0x01);
    }

    void cycle(uint32_t address, uint8_t data) { m.out32(kCommand, address << 8 | data); }
    void cycles(std::initializer_list<std::pair<uint32_t, uint8_t>> list) {
        for (const auto& [a, d] : list) cycle(a, d);
    }
    void command(uint8_t code) { cycles({{family.a1, 0xAA}, {family.a2, 0x55}, {family.a1, code}}); }
    // Identification entry, and the pause the datasheet asks before the codes.
    void identify() {
        command(0x90);
        wait_us(family.id_pause_us);
    }
    void erase() {
        cycles({{family.a1, 0xAA}, {family.a2, 0x55}, {family.a1, 0x80},
                {family.a1, 0xAA}, {family.a2, 0x55}, {family.a1, 0x10}});
    }
    void program(uint32_t address, uint8_t data) {
        command(0xA0);
        cycle(address, data);
    }
    uint8_t rd(uint32_t offset) { return m.rd8(kWindow + offset); }
    // Time passes: delay-port writes, 1 us each.
    void wait_us(uint64_t us) {
        for (uint64_t i = 0; i < us; ++i) m.out8(0xEB, 0);
    }
    // Reads at `offset` until two in a row agree (the toggle bit stands
    // still); returns how many reads that took.
    uint64_t poll(uint32_t offset) {
        uint64_t reads = 1;
        uint8_t last = rd(offset);
        while (true) {
            const uint8_t now = rd(offset);
            ++reads;
            if (now == last) return reads;
            last = now;
        }
    }
    const std::vector<uint8_t>& flash() { return m.card(0).chip()->contents(); }

    const Family& family;
    Machine m;
};

}  // namespace vv::sim::test
