// Controller setup: sizing, ports, window address, and the port format.
#include <gtest/gtest.h>

#include <cstdio>

#include "flash/flashsub.h"
#include "support/fake_platform.h"

namespace vv {
namespace {

test::FakeCard card_with(uint32_t rom_mask, uint16_t io = 0xD001) {
    test::FakeCard c;
    c.rom_mask = rom_mask;
    c.regs[0x20] = io;
    c.regs[0x24] = 0x0008;
    c.regs[0x26] = 0xFEB0;
    return c;
}

struct SizeCase {
    uint32_t rom_mask;
    int16_t bios_size;
};

class Sizing : public ::testing::TestWithParam<SizeCase> {};

TEST_P(Sizing, BiosSizeFromReadBack) {
    test::FakePlatform pf;
    pf.cards = {card_with(GetParam().rom_mask)};
    FlashState fs;
    const Flash run{pf, fs};
    ASSERT_EQ(flash_setup(run, 0x4B34, 0), CardStatus::ok);
    EXPECT_EQ(fs.bios_size, GetParam().bios_size);
}

// 16 KB and 32 KB cards both read back bits in 0xC000: limit 16.
INSTANTIATE_TEST_SUITE_P(Table, Sizing,
                         ::testing::Values(SizeCase{0xFFFFC000, 16}, SizeCase{0xFFFF8000, 16},
                                           SizeCase{0xFFFF0000, 64}, SizeCase{0xFFFE0000, 128},
                                           SizeCase{0x00000000, 128}));

// A card the firmware left unconfigured is refused as such, with nothing
// written to it: no sizing pattern, no control port.
struct ConfiguredCase {
    const char* name;
    uint16_t command, window_lo, window_hi;
    CardStatus status;
};

void PrintTo(const ConfiguredCase& c, std::ostream* os) { *os << c.name; }

class Configured : public ::testing::TestWithParam<ConfiguredCase> {};

TEST_P(Configured, UnconfiguredCardsAreRefusedUntouched) {
    const ConfiguredCase& c = GetParam();
    test::FakePlatform pf;
    pf.cards = {card_with(0xFFFF0000)};
    pf.cards[0].regs[0x04] = c.command;
    pf.cards[0].regs[0x24] = c.window_lo;
    pf.cards[0].regs[0x26] = c.window_hi;
    FlashState fs;
    const Flash run{pf, fs};
    EXPECT_EQ(flash_setup(run, 0x4B34, 0), c.status);
    if (c.status != CardStatus::ok) {
        EXPECT_TRUE(pf.config_writes.empty());
        EXPECT_TRUE(pf.out8s.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Configured,
    ::testing::Values(
        ConfiguredCase{"configured", 0x0003, 0x0000, 0xFEB0, CardStatus::ok},
        ConfiguredCase{"window_flags_only", 0x0003, 0x0008, 0x0000, CardStatus::window_unassigned},
        ConfiguredCase{"window_and_decoding_off", 0x0000, 0x0000, 0x0000, CardStatus::window_unassigned},
        ConfiguredCase{"no_decoding", 0x0000, 0x0000, 0xFEB0, CardStatus::decoding_off},
        ConfiguredCase{"io_only", 0x0001, 0x0000, 0xFEB0, CardStatus::decoding_off},
        ConfiguredCase{"memory_only", 0x0002, 0x0000, 0xFEB0, CardStatus::decoding_off},
        ConfiguredCase{"bus_master_too", 0x0007, 0x0000, 0xFEB0, CardStatus::ok}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlashSetup, PortsFromAnIoBarAndTheControlWriteWithItsDelay) {
    test::FakePlatform pf;
    pf.cards = {card_with(0xFFFF0000, 0xD001)};
    FlashState fs;
    const Flash run{pf, fs};
    ASSERT_EQ(flash_setup(run, 0x4B34, 0), CardStatus::ok);
    EXPECT_EQ(fs.control_port, 0xD010);
    EXPECT_EQ(fs.command_port, 0xD014);
    ASSERT_EQ(pf.out8s.size(), 3u);
    EXPECT_EQ(pf.out8s[0], (std::pair<uint16_t, uint8_t>{0xD010, 0x01}));
    EXPECT_EQ(pf.out8s[1].first, 0xEB);
    EXPECT_EQ(pf.out8s[2].first, 0xEB);
    // The sizing pattern: low word then high word.
    ASSERT_EQ(pf.config_writes.size(), 2u);
    EXPECT_EQ(pf.config_writes[0].reg, 0x30);
    EXPECT_EQ(pf.config_writes[0].value, 0xC000);
    EXPECT_EQ(pf.config_writes[1].reg, 0x32);
    EXPECT_EQ(pf.config_writes[1].value, 0x0003);
}

TEST(FlashSetup, IndexPastTheLastCardChangesNothing) {
    test::FakePlatform pf;
    pf.cards = {card_with(0xFFFF0000, 0xD001), card_with(0xFFFE0000, 0xD101)};
    FlashState fs;
    const Flash run{pf, fs};
    ASSERT_EQ(flash_setup(run, 0x4B34, 1), CardStatus::ok);
    const FlashState before = fs;
    EXPECT_NE(flash_setup(run, 0x4B34, 2), CardStatus::ok);
    EXPECT_EQ(fs.busdevfun, before.busdevfun);
    EXPECT_EQ(fs.command_port, before.command_port);
    EXPECT_EQ(fs.bios_size, 128);
}

TEST(FlashSetup, FailingConfigWriteEndsTheCallWithItsStatus) {
    test::FakePlatform pf;
    pf.cards = {card_with(0xFFFF0000)};
    pf.cards[0].write_fails = {0x32};
    FlashState fs;
    const Flash run{pf, fs};
    EXPECT_EQ(flash_setup(run, 0x4B34, 0), static_cast<CardStatus>(kPciBadRegisterNumber));
    EXPECT_EQ(fs.busdevfun, 0);  // found, so stored, then stopped
    EXPECT_TRUE(pf.out8s.empty());
}

TEST(FlashAccess, EnableStoresTheWindowAddressWithoutFlags) {
    test::FakePlatform pf;
    pf.cards = {card_with(0xFFFF0000)};
    FlashState fs;
    const Flash run{pf, fs};
    ASSERT_EQ(flash_setup(run, 0x4B34, 0), CardStatus::ok);
    EXPECT_EQ(flash_enable_flash_memory_access(run), CardStatus::ok);
    EXPECT_EQ(fs.flash_memory, 0xFEB00000u);  // 0x0008 is BAR5's prefetchable flag
    EXPECT_EQ(fs.failed_register, kNoRegister);
}

// A configuration read that fails is never taken as a value: the call fails
// with its status and names the register; the ROM size, the ports and the
// window address stay as they were.
struct ReadFailCase {
    uint16_t reg;
    bool in_setup;  // else in the enable
};

class FailedRead : public ::testing::TestWithParam<ReadFailCase> {};

TEST_P(FailedRead, IsAFailureNamingTheRegister) {
    const ReadFailCase& c = GetParam();
    test::FakePlatform pf;
    pf.cards = {card_with(0xFFFE0000)};  // 128 KB: the high word is read too
    FlashState fs;
    const Flash run{pf, fs};
    if (!c.in_setup) {
        ASSERT_EQ(flash_setup(run, 0x4B34, 0), CardStatus::ok);
    }
    const FlashState before = fs;
    pf.cards[0].read_fails = {c.reg};
    const CardStatus status =
        c.in_setup ? flash_setup(run, 0x4B34, 0) : flash_enable_flash_memory_access(run);
    EXPECT_EQ(status, static_cast<CardStatus>(kPciBadRegisterNumber));
    EXPECT_EQ(fs.failed_register, c.reg);
    EXPECT_FALSE(fs.failed_write);
    EXPECT_EQ(fs.flash_memory, before.flash_memory);
    EXPECT_EQ(fs.bios_size, before.bios_size);
    EXPECT_EQ(fs.control_port, before.control_port);
    if (c.in_setup) {
        EXPECT_TRUE(pf.out8s.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Registers, FailedRead,
                         ::testing::Values(ReadFailCase{0x20, true}, ReadFailCase{0x30, true},
                                           ReadFailCase{0x32, true}, ReadFailCase{0x24, false},
                                           ReadFailCase{0x26, false}),
                         [](const auto& info) {
                             char name[16];
                             std::snprintf(name, sizeof name, "reg_%02X", info.param.reg);
                             return std::string(name);
                         });

// The ROM base register is read before the sizing pattern goes in, once per
// card, and the disable puts back what was read, high word first.
TEST(FlashSetup, RomBaseReadBeforeSizingAndPutBackByTheDisable) {
    test::FakePlatform pf;
    pf.cards = {card_with(0xFFFF0000)};
    pf.cards[0].regs[0x30] = 0x0001;
    pf.cards[0].regs[0x32] = 0xFEC0;
    FlashState fs;
    const Flash run{pf, fs};
    ASSERT_EQ(flash_setup(run, 0x4B34, 0), CardStatus::ok);
    EXPECT_EQ(pf.cards[0].regs.at(0x32), 0x0003);
    ASSERT_EQ(flash_disable_flash_memory_access(run), CardStatus::ok);
    ASSERT_EQ(pf.config_writes.size(), 4u);
    EXPECT_EQ(pf.config_writes[2].reg, 0x32);
    EXPECT_EQ(pf.config_writes[2].value, 0xFEC0);
    EXPECT_EQ(pf.config_writes[3].reg, 0x30);
    EXPECT_EQ(pf.config_writes[3].value, 0x0001);
    // Set up again: the register as found is still the one put back.
    ASSERT_EQ(flash_setup(run, 0x4B34, 0), CardStatus::ok);
    EXPECT_TRUE(flash_put_back_cards(run));
    EXPECT_EQ(pf.cards[0].regs.at(0x30), 0x0001);
    EXPECT_EQ(pf.cards[0].regs.at(0x32), 0xFEC0);
    EXPECT_EQ(pf.out8s.back(), (std::pair<uint16_t, uint8_t>{0xD010, 0x00}));
}

// Only what was written is put back: a sizing write the card refused leaves
// its word alone at the end.
TEST(FlashSetup, PutBackWritesOnlyWhatTheRunChanged) {
    test::FakePlatform pf;
    pf.cards = {card_with(0xFFFF0000)};
    pf.cards[0].write_fails = {0x32};
    FlashState fs;
    const Flash run{pf, fs};
    EXPECT_EQ(flash_setup(run, 0x4B34, 0), static_cast<CardStatus>(kPciBadRegisterNumber));
    EXPECT_EQ(fs.failed_register, 0x32);
    EXPECT_TRUE(fs.failed_write);
    pf.config_writes.clear();
    EXPECT_TRUE(flash_put_back_cards(run));
    ASSERT_EQ(pf.config_writes.size(), 1u);
    EXPECT_EQ(pf.config_writes[0].reg, 0x30);
    EXPECT_EQ(pf.config_writes[0].value, 0);
    EXPECT_TRUE(pf.out8s.empty());  // the control port was never written
}

TEST(FlashAccess, DisableClearsTheRomBaseHighWordFirst) {
    test::FakePlatform pf;
    pf.cards = {card_with(0xFFFF0000)};
    FlashState fs;
    const Flash run{pf, fs};
    ASSERT_EQ(flash_setup(run, 0x4B34, 0), CardStatus::ok);
    pf.config_writes.clear();
    EXPECT_EQ(flash_disable_flash_memory_access(run), CardStatus::ok);
    ASSERT_EQ(pf.config_writes.size(), 2u);
    EXPECT_EQ(pf.config_writes[0].reg, 0x32);
    EXPECT_EQ(pf.config_writes[1].reg, 0x30);
    pf.cards[0].write_fails = {0x30};
    EXPECT_EQ(flash_disable_flash_memory_access(run), static_cast<CardStatus>(kPciBadRegisterNumber));
}

TEST(PortFormat, CommandAndDataCycles) {
    test::FakePlatform pf;
    FlashState fs;
    const Flash run{pf, fs};
    fs.command_port = 0xD014;
    command_cycle(run, 0x2AAA, 0x55);
    command_cycle(run, 0x5555, 0xAA);
    data_cycle(run, 0x10000, 0x12);
    data_cycle(run, 0x1FFFF, 0x34);
    ASSERT_EQ(pf.out32s.size(), 4u);
    EXPECT_EQ(pf.out32s[0].second, 0x2AAA55u);
    EXPECT_EQ(pf.out32s[1].second, 0x5555AAu);
    EXPECT_EQ(pf.out32s[2].second, 0x01000012u);
    EXPECT_EQ(pf.out32s[3].second, 0x01FFFF34u);
    EXPECT_EQ(pf.out32s[0].first, 0xD014);
}

}  // namespace
}  // namespace vv
