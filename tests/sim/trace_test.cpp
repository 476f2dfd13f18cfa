// --trace lines, --stats keys and the power_cut fault: the contract other
// tests read.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/files.h"
#include "support/machine_file.h"
#include "tests/sim/bus.h"

namespace vv::sim::test {
namespace {

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

TEST(Trace, OneLinePerAccess_DelaysCoalesced) {
    TempDir dir;
    MachineConfig cfg = machine_with({card_with("W29C", {}, patterned())});
    cfg.diskettes[0] = {DiskState::ready, 0};
    Machine m(cfg);
    const std::string path = (dir / "trace.txt").string();
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    m.set_trace(f);

    uint16_t loc = 0, v = 0;
    uint8_t sector[512];
    m.pci_find(0x4B34, 0x1C7E, 0, &loc);
    m.pci_read16(loc, 0x20, &v);
    m.pci_write16(loc, 0x30, 0xC000);
    m.pci_find(0x4B36, 0x1C7E, 0, &loc);
    m.out8(kControl, 0x01);
    for (int i = 0; i < 10; ++i) m.out8(0xEB, 0);
    m.out32(kCommand, 0x5555AA);
    m.rd8(kWindow);
    m.rd16(kWindow);
    m.disk_read(0, 0, 1, 1, sector);
    m.disk_write(1, 0x4F, 1, 0x12, sector);
    m.out8(0xEB, 0x55);
    m.out8(0xEB, 0x00);
    m.save_flash();  // ends the run: the last delay reaches the trace
    std::fclose(f);

    const std::vector<std::string> expected = {
        "find 1C7E 4B34 0 -> 0000 0040",
        "cfgr 0040 20 -> 0000 D001",
        "cfgw 0040 30 C000 -> 0000",
        "find 1C7E 4B36 0 -> 8600 0000",
        "out8 D010 01",
        "delay A",
        "out32 D014 005555AA",
        "rd8 FEB00000 -> 30",
        "rd16 FEB00000 -> 3730",
        "int13 rd 0 0 1 1 -> 00",
        "int13 wr 1 4F 1 12 -> 80",
        "delay 2",
    };
    EXPECT_EQ(lines_of(path), expected);

    EXPECT_EQ(m.stats_json(),
              R"({"modeled_us":18,"find":2,"cfgr":1,"cfgw":1,"out8":1,"out32":1,)"
              R"("delay_units":12,"rd8":1,"rd16":1,"int13":2})");
    const auto stats = nlohmann::json::parse(m.stats_json());
    for (const char* key : {"modeled_us", "find", "cfgr", "cfgw", "out8", "out32", "delay_units",
                            "rd8", "rd16", "int13"})
        EXPECT_TRUE(stats.at(key).is_number_unsigned()) << key;
    EXPECT_EQ(stats.size(), 10u);
}

TEST(Clock, AdvancesOnlyWithAccesses) {
    Machine m(machine_with({card_with("W29C")}));
    uint16_t loc = 0;
    m.pci_find(0x4B34, 0x1C7E, 0, &loc);
    m.out8(0xEB, 0);
    m.out32(kCommand, 0);
    m.rd8(kWindow);
    m.rd16(kWindow);
    EXPECT_EQ(m.now_ns(), 3'500u);
    uint8_t sector[512];
    m.disk_read(0, 0, 1, 1, sector);
    EXPECT_EQ(m.now_ns(), 3'500u) << "diskette time is not modeled";
}

// --- Power cut ------------------------------------------------------------

struct CutCase {
    const char* chip;
    uint64_t after_out32;
    std::vector<std::pair<uint32_t, uint8_t>> expected;  // offset, byte in the saved file
};

class PowerCutFault : public ::testing::TestWithParam<CutCase> {};

TEST_P(PowerCutFault, SavesTheFlashAsItStood) {
    const CutCase& c = GetParam();
    TempDir dir;
    CardConfig card = card_with(c.chip);
    card.flash = (dir / "card.rom").string();
    MachineConfig cfg = machine_with({card});
    cfg.power_cut_after_out32 = c.after_out32;
    Machine m(cfg);
    m.out8(kControl, 1);
    const bool w29c = std::string(c.chip) == "W29C";
    const uint32_t a1 = w29c ? 0x5555 : 0x555, a2 = w29c ? 0x2AAA : 0x2AA;
    uint64_t sent = 0;
    try {
        // Two byte programs (MX29F), or one page of two loads (W29C).
        for (uint32_t off : {0x10u, 0x11u}) {
            if (!w29c || off == 0x10) {
                for (const auto& [a, d] : {std::pair{a1, 0xAA}, {a2, 0x55}, {a1, 0xA0}}) {
                    ++sent;
                    m.out32(kCommand, a << 8 | d);
                }
            }
            ++sent;
            m.out32(kCommand, off << 8 | 0x42);
            for (int i = 0; i < 40; ++i) m.rd8(kWindow + off);
        }
        FAIL() << "no power cut";
    } catch (const PowerCut&) {
        EXPECT_EQ(sent, c.after_out32) << "the cut comes right after the Nth doubleword";
    }
    m.save_flash();
    const std::vector<uint8_t> saved = vv::test::read_bytes(card.flash);
    ASSERT_EQ(saved.size(), kChipSize);
    for (const auto& [off, byte] : c.expected) EXPECT_EQ(saved[off], byte) << std::hex << off;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PowerCutFault,
    ::testing::Values(
        CutCase{"MX29F", 4, {{0x10, 0x42}, {0x11, 0xFF}}},  // first data cycle went through
        CutCase{"MX29F", 3, {{0x10, 0xFF}, {0x11, 0xFF}}},
        CutCase{"MX29F", 8, {{0x10, 0x42}, {0x11, 0x42}}},
        CutCase{"W29C", 5, {{0x10, 0xFF}, {0x11, 0xFF}}}));  // the page was still loading

TEST(PowerCutFault, AnOrderlyEndProgramsAPageStillLoading) {
    TempDir dir;
    CardConfig card = card_with("W29C");
    card.flash = (dir / "card.rom").string();
    Machine m(machine_with({card}));
    m.out8(kControl, 1);
    for (uint32_t v : {0x5555AAu, 0x2AAA55u, 0x5555A0u, 0x1042u, 0x1142u}) m.out32(kCommand, v);
    m.save_flash();
    const std::vector<uint8_t> saved = vv::test::read_bytes(card.flash);
    ASSERT_EQ(saved.size(), kChipSize);
    EXPECT_EQ(saved[0x10], 0x42);
    EXPECT_EQ(saved[0x11], 0x42);
}

TEST(PowerCutFault, TheProgramEndsWithExit97AndTheFlashSaved) {
    TempDir dir;
    vv::test::MachineFile{.cards = {{.chip = "W29C", .rom_kb = 64, .flash = "card.rom"}},
                          .faults = vv::test::power_cut_after(1)}
        .write(dir / "m.json");
    const std::string cmd = std::string(VV_SIM_BINARY) + " --machine " + (dir / "m.json").string() +
                            " --keys '' -- /f a:\\\\x.bin >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 97);
    EXPECT_EQ(vv::test::read_bytes((dir / "card.rom").string()), std::vector<uint8_t>(kChipSize, 0xFF));
}

}  // namespace
}  // namespace vv::sim::test
