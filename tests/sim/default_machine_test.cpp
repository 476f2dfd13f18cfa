// The sample option ROMs and the default machine made from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <numeric>

#include "sim/machine/sample_rom.h"
#include "tests/sim/bus.h"

namespace vv::sim::test {
namespace {

bool contains(const std::vector<uint8_t>& data, std::string_view text) {
    return std::search(data.begin(), data.end(), text.begin(), text.end()) != data.end();
}

// The sum runs in unsigned int from 0u and the cast keeps its low eight bits, so bytes adding up
// to 0x300 give 0. `size` must not exceed data.size(), as nothing here checks it.
uint8_t byte_sum(const std::vector<uint8_t>& data, size_t size) {
    return static_cast<uint8_t>(std::accumulate(data.begin(), data.begin() + static_cast<long>(size), 0u));
}

TEST(SampleRom, IsAValidOptionRom) {
    for (const uint32_t size : {512u, 16384u, 32768u, 65536u}) {
        const std::vector<uint8_t> rom = build_option_rom(size, 0x4B36, 0x0200, "test ROM");
        ASSERT_EQ(rom.size(), size);
        EXPECT_EQ(rom[0], 0x55);
        EXPECT_EQ(rom[1], 0xAA);
        // Byte 2 counts 512-byte blocks: the largest size here, 65536, gives 128, which still fits
        // a byte.
        EXPECT_EQ(rom[2] * 512u, size);
        EXPECT_EQ(rom[3], 0xCB) << "the entry returns far at once";
        EXPECT_EQ(byte_sum(rom, size), 0);
        EXPECT_TRUE(contains(rom, "PCIR"));
        EXPECT_TRUE(contains(rom, "test ROM"));
    }
    // 1000 is not a whole number of 512-byte blocks, so the length byte could not state it.
    EXPECT_THROW(build_option_rom(1000, 0x4B34, 1, "x"), std::invalid_argument);
    EXPECT_TRUE(contains(sample_rom(), "TALVERO QUARN 66 option ROM v1.03"));
    EXPECT_TRUE(contains(sample_update(), "TALVERO QUARN 66 option ROM v1.04"));
    EXPECT_EQ(sample_update().size() % 16384, 0u);
}

// Points XDG_STATE_HOME at a fresh folder for each test, so load_default() makes its machine there
// and not among the files of whoever runs the tests.
class DefaultMachine : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_STATE_HOME");
        had_ = old != nullptr;
        // Copied, because setenv may invalidate the pointer that getenv returned.
        if (had_) old_ = old;
        setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
    }
    void TearDown() override {
        // An unset variable and an empty one are different states, so the flag decides which of
        // them comes back.
        if (had_)
            setenv("XDG_STATE_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_STATE_HOME");
    }
    TempDir dir;
    bool had_ = false;
    std::string old_;
};

TEST_F(DefaultMachine, IsCreatedOnFirstUse) {
    auto m = Machine::load_default();
    const auto state = dir / "verovave-sim";
    EXPECT_TRUE(std::filesystem::exists(state / "machine.json"));

    uint16_t loc = 0, lo = 0, hi = 0;
    ASSERT_EQ(m->pci_find(0x4B34, 0x1C7E, 0, &loc), 0);
    // Index 1 asks for a second such card; 0x86 in the high byte is the PCI BIOS's "device not
    // found". The accesses below go on using `loc`, so this search must leave the first card's
    // location in it.
    EXPECT_EQ(m->pci_find(0x4B34, 0x1C7E, 1, &loc), 0x8600);
    // Sizes the expansion ROM register: after all ones are written, the address bits that stay 0
    // give the size. 0xFFFF0001 has the enable bit in bit 0 and the mask 0xFFFF0000, hence 0x10000
    // bytes.
    m->pci_write16(loc, 0x30, 0xFFFF);
    m->pci_write16(loc, 0x32, 0xFFFF);
    m->pci_read16(loc, 0x30, &lo);
    m->pci_read16(loc, 0x32, &hi);
    EXPECT_EQ(hi << 16 | lo, 0xFFFF0001) << "decodes 64 KB";

    // A W29C chip holding the v1.03 ROM.
    m->out8(kControl, 1);
    // Each value packs a chip address above a data byte: 0x5555AA writes 0xAA at 0x5555. The
    // sequence AA, 55, 90 makes the chip answer reads with its identification codes; the one
    // ending in F0 below returns it to its data.
    for (uint32_t v : {0x5555AAu, 0x2AAA55u, 0x555590u}) m->out32(kCommand, v);
    for (int us = 0; us < 10; ++us) m->out8(0xEB, 0);  // the W29C's pause before its codes
    EXPECT_EQ(m->rd16(kWindow), 0xC1DA);
    for (uint32_t v : {0x5555AAu, 0x2AAA55u, 0x5555F0u}) m->out32(kCommand, v);
    const std::vector<uint8_t>& flash = m->card(0).chip()->contents();
    EXPECT_EQ(flash[0], 0x55);
    EXPECT_EQ(flash[1], 0xAA);
    // Sums the length the ROM states for itself, not the whole chip, whose remaining bytes are
    // outside the checksum.
    EXPECT_EQ(byte_sum(flash, flash[2] * 512u), 0);
    EXPECT_TRUE(contains(flash, "v1.03"));

    // A: holds the v1.04 image; B: is empty; C: is where we are.
    std::string host;
    ASSERT_TRUE(m->resolve("a:\\kvx66.bin", &host));
    std::ifstream in(host, std::ios::binary);
    // With parentheses instead of braces this could be parsed as a function declaration.
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(image, sample_update());
    uint8_t sector[512];
    EXPECT_EQ(m->disk_read(0, 0, 1, 1, sector).status, 0);
    EXPECT_EQ(m->disk_read(1, 0, 1, 1, sector).status, 0x80);
    // Drives count from 1 here, so 3 is C:, while disk_read above counts diskette drives from 0.
    EXPECT_EQ(m->current_drive(), 3);
    ASSERT_TRUE(m->resolve("x.bin", &host));
    EXPECT_EQ(host, (std::filesystem::current_path() / "x.bin").string());
}

TEST_F(DefaultMachine, KeepsTheUsersFlash) {
    {
        // The inner scope ends the first machine before the second one loads, so what the second
        // holds must come from the saved file.
        auto m = Machine::load_default();
        m->out8(kControl, 1);
        // These six writes are the chip erase command. An erased chip reads 0xFF throughout,
        // unlike the sample ROM, so a load that put the sample back would show.
        for (uint32_t v : {0x5555AAu, 0x2AAA55u, 0x555580u, 0x5555AAu, 0x2AAA55u, 0x555510u})
            m->out32(kCommand, v);
        m->save_flash();
    }
    auto m = Machine::load_default();
    EXPECT_EQ(m->card(0).chip()->contents(), std::vector<uint8_t>(kChipSize, 0xFF));
}

TEST_F(DefaultMachine, LivesUnderHomeWithoutXdgStateHome) {
    // The fixture has already set this variable, so it must go before the path under HOME is
    // tried; TearDown restores it.
    unsetenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    const std::string old_home = home != nullptr ? home : "";
    setenv("HOME", dir.path().c_str(), 1);
    Machine::load_default();
    EXPECT_TRUE(std::filesystem::exists(dir / ".local/state/verovave-sim/machine.json"));
    setenv("HOME", old_home.c_str(), 1);
}

}  // namespace
}  // namespace vv::sim::test
