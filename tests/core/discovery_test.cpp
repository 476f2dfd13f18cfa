// Card discovery and chip identification: counts, keys and screens.
#include <gtest/gtest.h>

#include "app/operations.h"
#include "support/fake_platform.h"

namespace vv {
namespace {

using test::row_attrs;
using test::row_text;

constexpr uint16_t kEsc = 0x011B, kEnter = 0x1C0D, kUp = 0x4800;

class Discovery : public ::testing::Test {
protected:
    void add_cards(uint16_t device, int n) {
        for (int k = 0; k < n; ++k) {
            test::FakeCard c;
            c.device = device;
            c.regs[0x20] = static_cast<uint16_t>(0xD001 + 0x100 * pf.cards.size());
            c.regs[0x26] = 0xFEB0;
            pf.cards.push_back(c);
        }
    }
    test::FakePlatform pf;
    vv::Run run{pf};
    const Screen& s() { return run.con.screen(); }
    // The search again as "/f ... /v" runs it, with only its own output.
    CardSearch find_cards_in_verbose_batch() {
        vv::Run batch(pf);
        batch.options.Param_Mode = 0xFF;
        batch.options.Verbose_Mode = 0xFF;
        pf.out.clear();
        return find_cards(batch);
    }
};

TEST_F(Discovery, BothModelsAreRefusedInEitherModeBeforeAnyBox) {
    for (uint8_t mode : {uint8_t{0}, uint8_t{0xFF}}) {
        test::FakePlatform fresh;
        pf = fresh;
        add_cards(0x4B34, 2);
        add_cards(0x4B36, 1);
        vv::Run r(pf);
        r.options.Param_Mode = mode;
        EXPECT_EQ(find_cards(r), CardSearch::none);
        EXPECT_EQ(pf.out, "K4 & K6 : could not be compossible");
        EXPECT_EQ(pf.presents, 0);
        EXPECT_TRUE(pf.waits.empty());
    }
}

TEST_F(Discovery, BatchCountsCardsAndLeavesTheLastOneSetUp) {
    add_cards(0x4B36, 3);
    run.options.Param_Mode = 0xFF;
    EXPECT_EQ(find_cards(run), CardSearch::ready);
    EXPECT_EQ(run.cards.DeviceID, 0x4B36);
    EXPECT_EQ(run.cards.DeviceCount, 3);
    EXPECT_EQ(run.fs.command_port, 0xD214);
    EXPECT_TRUE(pf.out.empty());
}

TEST_F(Discovery, BatchWithoutCardsSaysNothing) {
    run.options.Param_Mode = 0xFF;
    EXPECT_EQ(find_cards(run), CardSearch::none);
    EXPECT_TRUE(pf.out.empty());
    EXPECT_EQ(pf.presents, 0);
}

TEST_F(Discovery, AGapInTheCountEndsIt) {
    add_cards(0x4B34, 3);
    pf.cards[1].hidden = true;
    run.options.Param_Mode = 0xFF;
    EXPECT_EQ(find_cards(run), CardSearch::ready);
    EXPECT_EQ(run.cards.DeviceCount, 1);
}

TEST_F(Discovery, AtMostTenCardsAreCounted) {
    add_cards(0x4B34, 11);
    run.options.Param_Mode = 0xFF;
    EXPECT_EQ(find_cards(run), CardSearch::ready);
    EXPECT_EQ(run.cards.DeviceCount, 10);
}

TEST_F(Discovery, OneCardInteractiveDrawsNothing) {
    add_cards(0x4B34, 1);
    EXPECT_EQ(find_cards(run), CardSearch::ready);
    EXPECT_EQ(pf.presents, 0);
    EXPECT_TRUE(pf.out.empty());
    EXPECT_EQ(run.fs.command_port, 0xD014);
}

TEST_F(Discovery, NoCardBoxWaitsForEscThenResetsTheScreen) {
    pf.keys = {kEnter, 'x', kEsc};
    EXPECT_EQ(find_cards(run), CardSearch::none);
    EXPECT_EQ(pf.waits.size(), 3u);
    EXPECT_EQ(row_text(s(), 1), std::string(80, ' '));
    EXPECT_EQ(s().at(12, 40).attr, 0x07);
}

// Without a PCI BIOS nothing can be looked for: the user is told that, not
// that there is no card, and no second model is asked for.
TEST_F(Discovery, NoPciBiosIsSaidAsSuch) {
    add_cards(0x4B34, 1);
    pf.no_pci_bios = true;
    pf.keys = {};
    EXPECT_THROW((void)find_cards(run), test::OutOfKeys);  // the box waits for ESC
    EXPECT_EQ(pf.finds, 1);
    EXPECT_EQ(row_text(s(), 13, 25, 54), "\xBA   This PC has no PCI BIOS: \xBA");
    EXPECT_EQ(row_text(s(), 14, 25, 54), "\xBA  Quarn 66 cannot be found. \xBA");

    EXPECT_EQ(find_cards_in_verbose_batch(), CardSearch::none);
    EXPECT_EQ(pf.out, "Fail: This PC has no PCI BIOS!\r\n");
}

// A configuration register that fails while the second of two cards is
// counted is no end of the count (the card is there): a box naming it, or
// one line under "/v", and a hardware error. The first card counted is put
// back at the run's end like any other.
TEST_F(Discovery, FailedConfigAccessWhileCountingIsAHardwareError) {
    add_cards(0x4B34, 2);
    pf.cards[1].read_fails = {0x20};
    pf.keys = {};
    EXPECT_THROW((void)find_cards(run), test::OutOfKeys);  // the box waits for ESC
    EXPECT_EQ(row_text(s(), 12, 25, 54), "\xBA  Warning :                 \xBA");
    EXPECT_EQ(row_text(s(), 13, 25, 54), "\xBA  Configuration register    \xBA");
    EXPECT_EQ(row_text(s(), 14, 25, 54), "\xBA  0x20 cannot be read !!    \xBA");
    EXPECT_EQ(row_text(s(), 15, 25, 54), "\xBA          ESC : Exit        \xBA");

    pf.cards[1].read_fails = {};
    pf.cards[1].write_fails = {0x32};
    EXPECT_EQ(find_cards_in_verbose_batch(), CardSearch::setup_failed);
    EXPECT_EQ(pf.out, "Fail: Configuration register 0x32 cannot be written!\r\n");
}

// A card whose I/O base has no room for its ports (unassigned, all ones,
// or so high that +0x17 would wrap into the DMA controller's ports) is found
// but never written to: a box, or one line under "/v", and the run ends.
struct IoBaseCase {
    const char* name;
    uint16_t bar4;
    bool usable;
};

class DiscoveryIoBase : public Discovery, public ::testing::WithParamInterface<IoBaseCase> {};

TEST_P(DiscoveryIoBase, OnlyAUsableBaseGetsPortOutput) {
    const IoBaseCase& c = GetParam();
    add_cards(0x4B34, 1);
    pf.cards[0].regs[0x20] = c.bar4;
    pf.keys = {};
    if (c.usable) {
        EXPECT_EQ(find_cards(run), CardSearch::ready);
        EXPECT_EQ(run.fs.command_port, (c.bar4 & 0xFFFE) + 0x14);
        ASSERT_FALSE(pf.out8s.empty());
        EXPECT_EQ(pf.out8s[0].first, (c.bar4 & 0xFFFE) + 0x10);
        return;
    }
    EXPECT_THROW((void)find_cards(run), test::OutOfKeys);  // the box waits for ESC
    EXPECT_TRUE(pf.out8s.empty());
    EXPECT_TRUE(pf.out32s.empty());
    EXPECT_EQ(row_text(s(), 13, 25, 54), "\xBA  Quarn 66 has no usable    \xBA");
    EXPECT_EQ(row_text(s(), 14, 25, 54), "\xBA  I/O ports (BIOS set-up).  \xBA");

    EXPECT_EQ(find_cards_in_verbose_batch(), CardSearch::none);
    EXPECT_EQ(pf.out, "Fail: Talvero Quarn 66 has no I/O ports!\r\n");
    EXPECT_TRUE(pf.out8s.empty());
    EXPECT_TRUE(pf.out32s.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DiscoveryIoBase,
    ::testing::Values(IoBaseCase{"unassigned", 0x0001, false},
                      IoBaseCase{"all_ones", 0xFFFF, false},
                      IoBaseCase{"would_wrap", 0xFFF1, false},
                      IoBaseCase{"highest_that_fits", 0xFFE1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A card another run holds ends the search at once, before anything is
// written to it or to the cards after it: a box naming its place and the
// holder where the platform knows it, or one line under "/v".
struct InUseCase {
    const char* name;
    int in_use;  // index of the held card among three
    uint32_t holder;
    const char* box_row;
    const char* line;
};

class DiscoveryInUse : public Discovery, public ::testing::WithParamInterface<InUseCase> {};

TEST_P(DiscoveryInUse, NothingIsWrittenToTheHeldCardOrAfterIt) {
    const InUseCase& c = GetParam();
    add_cards(0x4B34, 3);
    pf.cards[static_cast<size_t>(c.in_use)].in_use = true;
    pf.cards[static_cast<size_t>(c.in_use)].holder = c.holder;
    const auto untouched = [&] {
        for (const auto& w : pf.config_writes) EXPECT_LT(w.loc >> 3, c.in_use) << w.reg;
        EXPECT_EQ(pf.out8s.size(), 3u * static_cast<size_t>(c.in_use));  // control port, delay
        EXPECT_TRUE(pf.out32s.empty());
    };
    pf.keys = {};
    EXPECT_THROW((void)find_cards(run), test::OutOfKeys);  // the box waits for ESC
    untouched();
    const std::string place = "\xBA Quarn 66 at PCI 00:" + std::string(c.in_use == 0 ? "00" : "02") + ".0 is \xBA";
    EXPECT_EQ(row_text(s(), 12, 25, 54), "\xBA  Warning :                 \xBA");
    EXPECT_EQ(row_text(s(), 13, 25, 54), place);
    EXPECT_EQ(row_text(s(), 14, 25, 54), c.box_row);
    EXPECT_EQ(row_text(s(), 15, 25, 54), "\xBA          ESC : Exit        \xBA");

    pf.config_writes.clear();
    pf.out8s.clear();
    EXPECT_EQ(find_cards_in_verbose_batch(), CardSearch::none);
    EXPECT_EQ(pf.out, c.line);
    untouched();
}

INSTANTIATE_TEST_SUITE_P(
    Table, DiscoveryInUse,
    ::testing::Values(
        InUseCase{"first_holder_known", 0, 4194304, "\xBA in use by process 4194304. \xBA",
                  "Fail: Talvero Quarn 66 card 1 (PCI 00:00.0) is in use by process 4194304!\r\n"},
        InUseCase{"third_holder_unknown", 2, 0, "\xBA in use by another run.     \xBA",
                  "Fail: Talvero Quarn 66 card 3 (PCI 00:02.0) is in use by another run!\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Discovery, NoCardBoxAsDrawn) {
    pf.keys = {};
    EXPECT_THROW((void)find_cards(run), test::OutOfKeys);
    // Box at rows 8-16, columns 25-54, yellow on blue over a cyan screen.
    EXPECT_EQ(row_text(s(), 8, 25, 54),
              "\xC9" + std::string(28, '\xCD') + "\xBB");
    EXPECT_EQ(row_text(s(), 9, 25, 54), "\xBA  TALVERO  TECHNOLOGY  INC. \xBA");
    EXPECT_EQ(row_text(s(), 10, 25, 54), "\xBA Flash Memory Utility v1.04 \xBA");
    EXPECT_EQ(row_text(s(), 11, 25, 54), "\xCC" + std::string(28, '\xCD') + "\xB9");
    EXPECT_EQ(row_text(s(), 12, 25, 54), "\xBA  Warning :                 \xBA");
    EXPECT_EQ(row_text(s(), 13, 25, 54), "\xBA       Talvero Quarn 66     \xBA");
    EXPECT_EQ(row_text(s(), 14, 25, 54), "\xBA       is not found !!      \xBA");
    EXPECT_EQ(row_text(s(), 15, 25, 54), "\xBA          ESC : Exit        \xBA");
    EXPECT_EQ(row_text(s(), 16, 25, 54), "\xC8" + std::string(28, '\xCD') + "\xBC");
    EXPECT_EQ(row_attrs(s(), 12, 25, 54), std::string(30, '\x1E'));
    EXPECT_EQ(s().at(1, 1).attr, 0x37);
    EXPECT_EQ(row_attrs(s(), 17, 27, 56), std::string(30, '\x07'));
}

TEST_F(Discovery, SelectionBoxAndItsKeys) {
    add_cards(0x4B34, 3);
    // Ignored: 0, 4, a letter, an arrow, Enter. Then 2 picks index 1.
    pf.keys = {'0', '4', 'a', kUp, kEnter, '2'};
    EXPECT_EQ(find_cards(run), CardSearch::ready);
    EXPECT_EQ(run.fs.command_port, 0xD114);
    EXPECT_EQ(run.cards.Card_Index, 1);
    EXPECT_EQ(row_text(s(), 11, 25, 54), "\xBA      There are 3 cards of  \xBA");
    EXPECT_EQ(row_text(s(), 15, 25, 54), "\xBA       Select(1,2,..):      \xBA");
    EXPECT_EQ(row_text(s(), 16, 25, 54), "\xBA          ESC:EXIT          \xBA");
    EXPECT_EQ(row_text(s(), 17, 25, 54), "\xC8" + std::string(28, '\xCD') + "\xBC");
    // Cursor back at the first blank after the colon; nothing echoed.
    EXPECT_EQ(s().cursor_row, 15);
    EXPECT_EQ(s().cursor_col, 48);
    EXPECT_EQ(s().at(15, 48).ch, ' ');
}

TEST_F(Discovery, ColonPicksTheTenthOfTenCards) {
    add_cards(0x4B34, 10);
    pf.keys = {':'};
    EXPECT_EQ(find_cards(run), CardSearch::ready);
    EXPECT_EQ(run.fs.command_port, 0xD914);
}

TEST_F(Discovery, EscInTheSelectionLeaves) {
    add_cards(0x4B34, 2);
    pf.keys = {'3', kEsc};
    EXPECT_EQ(find_cards(run), CardSearch::none);
    EXPECT_EQ(s().at(10, 40).attr, 0x07);
}

// Chip identification: the order of the checks and the warning box.
// Batch mode has nobody to press ESC: no box, no key, one line under "/v".
TEST_F(Discovery, UnknownChipInBatchModeWaitsForNoKeyAndDisablesAccess) {
    add_cards(0x4B34, 1);
    run.options.Param_Mode = 0xFF;
    run.options.Verbose_Mode = 0xFF;
    ASSERT_EQ(find_cards(run), CardSearch::ready);
    pf.config_writes.clear();
    EXPECT_EQ(identify_card(run), RomNumber::ROM_UNKNOWN);
    EXPECT_TRUE(pf.waits.empty());
    EXPECT_EQ(pf.presents, 0);
    EXPECT_EQ(pf.out, "Fail: The Flash Memory type is unknown!\r\n");
    ASSERT_GE(pf.config_writes.size(), 2u);
    EXPECT_EQ(pf.config_writes[pf.config_writes.size() - 2].reg, 0x32);
    EXPECT_EQ(pf.config_writes.back().reg, 0x30);
}

TEST_F(Discovery, UnknownChipBoxAsDrawn) {
    add_cards(0x4B34, 1);
    ASSERT_EQ(find_cards(run), CardSearch::ready);
    EXPECT_THROW(identify_card(run), test::OutOfKeys);
    EXPECT_EQ(row_text(s(), 8, 23, 52), "\xC9" + std::string(28, '\xCD') + "\xBB");
    EXPECT_EQ(row_text(s(), 13, 23, 52), "\xBA    The Flash Memory type   \xBA");
    EXPECT_EQ(row_text(s(), 14, 23, 52), "\xBA         is unknow !!       \xBA");
    EXPECT_EQ(row_attrs(s(), 13, 23, 52), std::string(30, '\x1E'));
}

struct ChipCase {
    uint8_t maker, device;
    RomNumber expected;
    size_t out32s;  // command cycles sent: which checks ran
};

class ChipOrder : public ::testing::TestWithParam<ChipCase> {};

TEST_P(ChipOrder, FirstFamilyThatAnswersWins) {
    test::FakePlatform pf;
    test::FakeCard c;
    c.regs[0x20] = 0xD001;
    c.regs[0x26] = 0xFEB0;
    pf.cards = {c};
    pf.memory[0xFEB00000] = GetParam().maker;
    pf.memory[0xFEB00001] = GetParam().device;
    pf.keys = {kEsc};
    vv::Run run(pf);
    ASSERT_EQ(find_cards(run), CardSearch::ready);
    EXPECT_EQ(identify_card(run), GetParam().expected);
    EXPECT_EQ(pf.out32s.size(), GetParam().out32s);
    if (GetParam().expected != RomNumber::ROM_UNKNOWN) {
        EXPECT_EQ(pf.presents, 0);  // nothing drawn
    }
}

// W29C: 6 entry + 3 exit; MX29F: 3 entry + 3 reset; AT49F: 3 entry + 3 exit.
// The SST39SF010A and the AM29F010 are told by what the AT49F's and the
// MX29F's checks read, at no cycle of their own; the AT29C010A, and an
// unknown chip, cost its own 3 entry + 3 exit.
INSTANTIATE_TEST_SUITE_P(Table, ChipOrder,
                         ::testing::Values(ChipCase{0xDA, 0xC1, RomNumber::ROM_WIN29C, 9},
                                           ChipCase{0xC2, 0x18, RomNumber::ROM_MX29F, 15},
                                           ChipCase{0x1F, 0x04, RomNumber::ROM_AT49F, 21},
                                           ChipCase{0xBF, 0xB5, RomNumber::ROM_SST39SF, 21},
                                           ChipCase{0x01, 0x20, RomNumber::ROM_AM29F, 21},
                                           ChipCase{0x1F, 0xD5, RomNumber::ROM_AT29C, 27},
                                           ChipCase{0xC1, 0xDA, RomNumber::ROM_UNKNOWN, 27}));

}  // namespace
}  // namespace vv
