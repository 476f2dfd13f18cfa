// The PCI side of the card: configuration space, the find service, the
// decoding of ports and memory that the registers set up.
#include <gtest/gtest.h>

#include "tests/sim/bus.h"

namespace vv::sim::test {
namespace {

uint16_t read_word(Machine& m, uint16_t location, uint16_t reg) {
    uint16_t v = 0;
    EXPECT_EQ(m.pci_read16(location, reg, &v), 0) << std::hex << reg;
    return v;
}

struct RomBarCase {
    uint32_t rom_kb;
    uint16_t low, high;                    // written
    uint16_t low_read, high_read;          // read back
};

class RomBaseRegister : public ::testing::TestWithParam<RomBarCase> {};

TEST_P(RomBaseRegister, ReadsBackOnlyTheDecodedAddressBits) {
    const RomBarCase& c = GetParam();
    CardConfig card = card_with("W29C");
    card.rom_kb = c.rom_kb;
    Machine m(machine_with({card}));
    const uint16_t loc = Machine::location_of(0);
    EXPECT_EQ(m.pci_write16(loc, 0x30, c.low), 0);
    EXPECT_EQ(m.pci_write16(loc, 0x32, c.high), 0);
    EXPECT_EQ(read_word(m, loc, 0x30), c.low_read);
    EXPECT_EQ(read_word(m, loc, 0x32), c.high_read);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RomBaseRegister,
    ::testing::Values(
        // All ones: the classic sizing.
        RomBarCase{16, 0xFFFF, 0xFFFF, 0xC001, 0xFFFF}, RomBarCase{32, 0xFFFF, 0xFFFF, 0x8001, 0xFFFF},
        RomBarCase{64, 0xFFFF, 0xFFFF, 0x0001, 0xFFFF}, RomBarCase{128, 0xFFFF, 0xFFFF, 0x0001, 0xFFFE},
        // The pattern 0x0003C000 with the enable bit clear.
        RomBarCase{16, 0xC000, 0x0003, 0xC000, 0x0003}, RomBarCase{32, 0xC000, 0x0003, 0x8000, 0x0003},
        RomBarCase{64, 0xC000, 0x0003, 0x0000, 0x0003}, RomBarCase{128, 0xC000, 0x0003, 0x0000, 0x0002},
        // Bits 10-1 always read 0.
        RomBarCase{16, 0x07FE, 0x0000, 0x0000, 0x0000}));

TEST(ConfigSpace, HeaderAndBars) {
    CardConfig card = card_with("MX29F");
    card.device = 0x4B36;
    card.io_base = 0xE100;
    card.window = 0xFE800000;
    Machine m(machine_with({card}));
    const uint16_t loc = Machine::location_of(0);
    EXPECT_EQ(read_word(m, loc, 0x00), 0x1C7E);
    EXPECT_EQ(read_word(m, loc, 0x02), 0x4B36);
    EXPECT_EQ(read_word(m, loc, 0x20), 0xE101) << "an I/O BAR: bit 0 set";
    EXPECT_EQ(read_word(m, loc, 0x22), 0x0000);
    EXPECT_EQ(read_word(m, loc, 0x24), 0x0000) << "32-bit memory, not prefetchable";
    EXPECT_EQ(read_word(m, loc, 0x26), 0xFE80);
    // Sizing the BARs: the window is 128 KB, the ports 32.
    m.pci_write16(loc, 0x24, 0xFFFF);
    m.pci_write16(loc, 0x26, 0xFFFF);
    EXPECT_EQ(read_word(m, loc, 0x24), 0x0000);
    EXPECT_EQ(read_word(m, loc, 0x26), 0xFFFE);
    m.pci_write16(loc, 0x20, 0xFFFF);
    EXPECT_EQ(read_word(m, loc, 0x20), 0xFFE1);
}

// A card the firmware gave no I/O space shows it in BAR4 and decodes no
// port: identification cycles sent where its ports would be reach no chip.
class UnassignedIoBase : public ::testing::TestWithParam<std::pair<uint16_t, uint16_t>> {};

TEST_P(UnassignedIoBase, Bar4ShowsItAndNoPortIsDecoded) {
    const auto [io_base, bar4] = GetParam();
    CardConfig card = card_with("W29C", {}, patterned());
    card.io_base = io_base;
    Machine m(machine_with({card}));
    EXPECT_EQ(read_word(m, Machine::location_of(0), 0x20), bar4);
    const uint16_t base = bar4 & 0xFFFC;
    for (uint16_t control : {uint16_t(base + 0x10), uint16_t(0x0010)}) m.out8(control, 0x01);
    for (uint16_t command : {uint16_t(base + 0x14), uint16_t(0x0014)})
        for (const auto& [a, d] : {std::pair<uint32_t, uint8_t>{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x90}})
            m.out32(command, a << 8 | d);
    EXPECT_EQ(m.rd8(kWindow), patterned()[0]);
    EXPECT_EQ(m.rd8(kWindow + 1), patterned()[1]);
}

INSTANTIATE_TEST_SUITE_P(Bases, UnassignedIoBase,
                         ::testing::Values(std::pair<uint16_t, uint16_t>{0x0000, 0x0001},
                                           std::pair<uint16_t, uint16_t>{0xFFFE, 0xFFFF}));

// A card the firmware left unconfigured: no window address, or memory
// decoding off. Its chip answers no read until an OS's enable turns
// decoding on.
struct UnconfiguredCase {
    const char* name;
    uint32_t window;
    bool decoding;
    uint16_t command;     // read at power-on
    uint16_t bar5_high;   // read at power-on
    uint32_t chip_at;     // where the chip answers once decoding is on; 0: nowhere
};

void PrintTo(const UnconfiguredCase& c, std::ostream* os) { *os << c.name; }

class UnconfiguredCard : public ::testing::TestWithParam<UnconfiguredCase> {};

TEST_P(UnconfiguredCard, AnswersNoWindowRead) {
    const UnconfiguredCase& c = GetParam();
    CardConfig card = card_with("W29C", {}, patterned());
    card.window = c.window;
    card.decoding = c.decoding;
    Machine m(machine_with({card}));
    const uint16_t loc = Machine::location_of(0);
    EXPECT_EQ(read_word(m, loc, 0x04), c.command);
    EXPECT_EQ(read_word(m, loc, 0x26), c.bar5_high);
    for (uint32_t at : {uint32_t{0}, kWindow}) EXPECT_EQ(m.rd8(at + 1), 0xFF) << std::hex << at;
    EXPECT_EQ(m.pci_write16(loc, 0x04, 0x0003), 0);
    for (uint32_t at : {uint32_t{0}, kWindow})
        EXPECT_EQ(m.rd8(at + 1), at == c.chip_at && at != 0 ? patterned()[1] : 0xFF) << std::hex << at;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnconfiguredCard,
    ::testing::Values(UnconfiguredCase{"window_unassigned", 0, true, 0x0003, 0x0000, 0},
                      UnconfiguredCase{"decoding_off", kWindow, false, 0x0001, 0xFEB0, kWindow},
                      UnconfiguredCase{"both", 0, false, 0x0001, 0x0000, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigSpace, StatusWords) {
    CardConfig card = card_with("W29C");
    card.config_read_fails = {0x24};
    card.config_write_fails = {0x32};
    Machine m(machine_with({card}));
    const uint16_t loc = Machine::location_of(0);
    uint16_t v = 0x1234;
    EXPECT_EQ(m.pci_read16(loc, 0x24, &v), 0x8700);
    EXPECT_EQ(v, 0x1234) << "a failed read gives no value";
    EXPECT_EQ(m.pci_read16(loc, 0x26, &v), 0);
    EXPECT_EQ(m.pci_read16(loc, 0x31, &v), 0x8700) << "odd register";
    EXPECT_EQ(m.pci_read16(loc, 0x100, &v), 0x8700);
    EXPECT_EQ(m.pci_write16(loc, 0x32, 0x0003), 0x8700);
    EXPECT_EQ(read_word(m, loc, 0x32), 0x0000) << "the failed write changed nothing";
    EXPECT_EQ(m.pci_write16(loc, 0x30, 0xC000), 0);
    EXPECT_EQ(read_word(m, Machine::location_of(5), 0x00), 0xFFFF) << "empty slot";
}

TEST(FindService, CountsMatchingCardsInPciOrder) {
    auto card = [](uint16_t device, bool hidden) {
        CardConfig c = card_with("W29C");
        c.device = device;
        c.hidden = hidden;
        return c;
    };
    std::vector<CardConfig> cards = {card(0x4B34, false), card(0x4B35, false), card(0x4B36, false),
                                     card(0x4B34, true),  card(0x4B34, false), card(0x4B36, false)};
    for (size_t i = 0; i < cards.size(); ++i) {
        cards[i].io_base = default_io_base(i);
        cards[i].window = default_window(i);
    }
    Machine m(machine_with(cards));
    struct Case {
        uint16_t device, vendor, index, status;
        int card;  // expected location, -1 none
    };
    const Case cases[] = {
        {0x4B34, 0x1C7E, 0, 0x0000, 0}, {0x4B34, 0x1C7E, 1, 0x8600, -1},  // hidden: a gap
        {0x4B34, 0x1C7E, 2, 0x0000, 4}, {0x4B34, 0x1C7E, 3, 0x8600, -1},
        {0x4B36, 0x1C7E, 0, 0x0000, 2}, {0x4B36, 0x1C7E, 1, 0x0000, 5},
        {0x4B36, 0x1C7E, 2, 0x8600, -1}, {0x4B35, 0x1C7E, 0, 0x0000, 1},  // foreign, by its own ID
        {0x4B34, 0x8086, 0, 0x8600, -1}, {0x4B34, 0xFFFF, 0, 0x8300, -1},
    };
    for (const Case& c : cases) {
        uint16_t loc = 0xBEEF;
        EXPECT_EQ(m.pci_find(c.device, c.vendor, c.index, &loc), c.status)
            << std::hex << c.device << " " << c.index;
        EXPECT_EQ(loc, c.card < 0 ? 0xBEEF : Machine::location_of(static_cast<size_t>(c.card)));
    }
}

TEST(Decoding, WindowPortsAndExpansionRom) {
    std::vector<uint8_t> array = patterned();
    Machine m(machine_with({card_with("W29C", {}, array)}));
    const uint16_t loc = Machine::location_of(0);
    EXPECT_EQ(m.rd8(kWindow + 0x1FFFF), array[0x1FFFF]);
    EXPECT_EQ(m.rd16(kWindow + 0x100), array[0x100] | array[0x101] << 8);
    EXPECT_EQ(m.rd16(kWindow + 0x1FFFF), 0xFF00 | array[0x1FFFF]) << "the high byte lies beyond";
    EXPECT_EQ(m.rd8(kWindow + 0x20000), 0xFF);
    EXPECT_EQ(m.rd8(kWindow - 1), 0xFF);

    // The expansion ROM decodes rom_kb (64) of the chip once enabled.
    m.pci_write16(loc, 0x32, 0xFE00);
    m.pci_write16(loc, 0x30, 0x0001);
    EXPECT_EQ(m.rd8(0xFE000000 + 0x1234), array[0x1234]);
    EXPECT_EQ(m.rd8(0xFE000000 + 0x10000), 0xFF);

    // Memory decoding off: the window is gone.
    m.pci_write16(loc, 0x04, 0x0001);
    EXPECT_EQ(m.rd8(kWindow), 0xFF);
    // BAR5 moved: the window follows.
    m.pci_write16(loc, 0x04, 0x0003);
    m.pci_write16(loc, 0x26, 0xFD00);
    EXPECT_EQ(m.rd8(0xFD000000 + 7), array[7]);
    EXPECT_EQ(m.rd8(kWindow + 7), 0xFF);
    // I/O decoding off: the control port no longer reaches the card.
    m.pci_write16(loc, 0x04, 0x0002);
    m.out8(kControl, 1);
    m.pci_write16(loc, 0x04, 0x0003);
    m.out32(kCommand, 0x5555AA);
    m.out32(kCommand, 0x2AAA55);
    m.out32(kCommand, 0x555590);
    EXPECT_EQ(m.rd8(0xFD000000), array[0]);
}

TEST(Decoding, CommandPortCarriesAddressBit16InBit24) {
    Machine m(machine_with({card_with("AT49F")}));
    m.out8(kControl, 1);
    m.out32(kCommand, 0x5555AA);
    m.out32(kCommand, 0x2AAA55);
    m.out32(kCommand, 0x5555A0);
    m.out32(kCommand, 0x01000012);  // offset 0x10000
    for (int i = 0; i < 100; ++i) m.rd8(kWindow);
    EXPECT_EQ(m.rd8(kWindow + 0x10000), 0x12);
    EXPECT_EQ(m.rd8(kWindow), 0xFF);
}

}  // namespace
}  // namespace vv::sim::test
