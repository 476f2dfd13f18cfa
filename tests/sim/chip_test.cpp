// The flash chips against their datasheets, through raw bus cycles.
#include <gtest/gtest.h>

#include "tests/sim/bus.h"

namespace vv::sim::test {
namespace {


// --- Identification -------------------------------------------------------

enum class Entry { three_cycle, six_cycle, three_cycle_wrong_addresses, six_cycle_wrong_addresses };

struct IdCase {
    const Family* family;
    Entry entry;
    bool enters;
};

void enter(Bus& b, Entry e) {
    const Family& f = b.family;
    switch (e) {
        case Entry::three_cycle:
            b.cycles({{f.a1, 0xAA}, {f.a2, 0x55}, {f.a1, 0x90}});
            break;
        case Entry::six_cycle:
            b.cycles({{f.a1, 0xAA}, {f.a2, 0x55}, {f.a1, 0x80}, {f.a1, 0xAA}, {f.a2, 0x55}, {f.a1, 0x60}});
            break;
        case Entry::three_cycle_wrong_addresses:
            b.cycles({{f.wrong1, 0xAA}, {f.wrong2, 0x55}, {f.wrong1, 0x90}});
            break;
        case Entry::six_cycle_wrong_addresses:
            b.cycles({{f.wrong1, 0xAA}, {f.wrong2, 0x55}, {f.wrong1, 0x80},
                      {f.wrong1, 0xAA}, {f.wrong2, 0x55}, {f.wrong1, 0x60}});
            break;
    }
}

class Identification : public ::testing::TestWithParam<IdCase> {};

TEST_P(Identification, ShowsCodesOnlyForItsOwnSequence) {
    const IdCase& c = GetParam();
    const std::vector<uint8_t> array = patterned();
    Bus b(*c.family, {}, array);
    enter(b, c.entry);
    b.wait_us(c.family->id_pause_us);
    if (c.enters) {
        EXPECT_EQ(b.rd(0), c.family->maker);
        EXPECT_EQ(b.rd(1), c.family->device);
    } else {
        EXPECT_EQ(b.rd(0), array[0]);
        EXPECT_EQ(b.rd(1), array[1]);
    }
    EXPECT_EQ(b.flash(), array);
}

INSTANTIATE_TEST_SUITE_P(
    Chips, Identification,
    ::testing::Values(IdCase{&kW29C, Entry::three_cycle, true}, IdCase{&kW29C, Entry::six_cycle, true},
                      IdCase{&kW29C, Entry::three_cycle_wrong_addresses, false},
                      IdCase{&kW29C, Entry::six_cycle_wrong_addresses, false},
                      IdCase{&kMX29F, Entry::three_cycle, true}, IdCase{&kMX29F, Entry::six_cycle, false},
                      IdCase{&kMX29F, Entry::three_cycle_wrong_addresses, false},
                      IdCase{&kAT49F, Entry::three_cycle, true}, IdCase{&kAT49F, Entry::six_cycle, false},
                      IdCase{&kAT49F, Entry::three_cycle_wrong_addresses, false},
                      IdCase{&kSST39SF, Entry::three_cycle, true}, IdCase{&kSST39SF, Entry::six_cycle, false},
                      IdCase{&kSST39SF, Entry::three_cycle_wrong_addresses, false},
                      IdCase{&kAM29F, Entry::three_cycle, true}, IdCase{&kAM29F, Entry::six_cycle, false},
                      IdCase{&kAM29F, Entry::three_cycle_wrong_addresses, false},
                      IdCase{&kAT29C, Entry::three_cycle, true}, IdCase{&kAT29C, Entry::six_cycle, false},
                      IdCase{&kAT29C, Entry::three_cycle_wrong_addresses, false}));

// The parts that compare only A10-A0 take the long unlock addresses too.
TEST(Identification, A10ToA0PartsTakeLongUnlockAddresses) {
    for (const Family* f : {&kMX29F, &kAM29F}) {
        Bus b(*f, {}, patterned());
        b.cycles({{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x90}});
        EXPECT_EQ(b.rd(0), f->maker) << f->name;
        EXPECT_EQ(b.rd(1), f->device) << f->name;
    }
}

TEST(Identification, LayoutOfTheCodes) {
    const std::vector<uint8_t> array = patterned();
    for (const Family* f : {&kMX29F, &kAM29F}) {
        // A1 = 0: A0 selects maker or device; A1 = 1, A0 = 0: the sector
        // protect status, 00 for an unprotected sector; all over the chip.
        Bus b(*f, {}, array);
        b.identify();
        EXPECT_EQ(b.rd(0x1F00), f->maker) << f->name;
        EXPECT_EQ(b.rd(0x1F01), f->device) << f->name;
        EXPECT_EQ(b.rd(0x1F02), 0x00) << f->name;
        EXPECT_EQ(b.rd(0x0012), 0x00) << f->name;
    }
    for (const Family* f : {&kW29C, &kSST39SF, &kAT29C}) {
        Bus b(*f, {}, array);  // other offsets read the array
        b.identify();
        EXPECT_EQ(b.rd(0x1F00), array[0x1F00]) << f->name;
        EXPECT_EQ(b.rd(0x1F01), array[0x1F01]) << f->name;
    }
    for (const bool locked : {false, true}) {
        ChipFaults f;
        f.boot_block_locked = locked;
        Bus b(kAT49F, f, array);  // offset 2: the boot-block lock bit; no other bit is defined
        b.identify();
        EXPECT_EQ(b.rd(2) & 1, locked ? 1 : 0);
    }
}

// The W29C shows its codes 10 us after the entry, the AT29C010A when the
// entry's write cycle has ended; a driver that reads sooner must not find
// them.
TEST(Identification, CodesNeedTheirPause) {
    const std::vector<uint8_t> array = patterned();
    for (const auto& [f, e] : {std::pair{&kW29C, Entry::three_cycle}, std::pair{&kW29C, Entry::six_cycle},
                               std::pair{&kAT29C, Entry::three_cycle}}) {
        Bus b(*f, {}, array);
        enter(b, e);
        b.wait_us(f->id_pause_us - 1);
        EXPECT_EQ(b.rd(0), array[0]) << f->name;
        b.wait_us(1);
        EXPECT_EQ(b.rd(0), f->maker) << f->name;
        EXPECT_EQ(b.rd(1), f->device) << f->name;
    }
}

struct ExitCase {
    const Family* family;
    const char* how;
    bool back_to_array;
};

class IdentificationExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(IdentificationExit, ReturnsToReadModeAsTheDatasheetSays) {
    const ExitCase& c = GetParam();
    const std::vector<uint8_t> array = patterned();
    Bus b(*c.family, {}, array);
    b.identify();
    const std::string how = c.how;
    if (how == "AA 55 F0") b.command(0xF0);
    if (how == "F0") b.cycle(0x1234, 0xF0);
    if (how == "broken") b.cycles({{c.family->a1, 0xAA}, {c.family->a1, 0xAA}});
    EXPECT_EQ(b.rd(0), c.back_to_array ? array[0] : c.family->maker) << how;
}

INSTANTIATE_TEST_SUITE_P(
    Chips, IdentificationExit,
    ::testing::Values(ExitCase{&kW29C, "AA 55 F0", true}, ExitCase{&kW29C, "F0", false},
                      ExitCase{&kMX29F, "AA 55 F0", true}, ExitCase{&kMX29F, "F0", true},
                      ExitCase{&kMX29F, "broken", true}, ExitCase{&kAT49F, "AA 55 F0", true},
                      ExitCase{&kAT49F, "F0", true}, ExitCase{&kSST39SF, "AA 55 F0", true},
                      ExitCase{&kSST39SF, "F0", true}, ExitCase{&kAM29F, "AA 55 F0", true},
                      ExitCase{&kAM29F, "F0", true}, ExitCase{&kAM29F, "broken", true},
                      ExitCase{&kAT29C, "AA 55 F0", true}, ExitCase{&kAT29C, "F0", false}));

// --- Programming ----------------------------------------------------------

TEST(Programming, NeedsTheControlPortAndTheUnlockPrefix) {
    for (const Family& f : vv::test::kFamilies) {
        const std::vector<uint8_t> array = patterned();
        Machine m(machine_with({card_with(f.name, {}, array)}));
        // Control port still 0: the chip sees no command cycle.
        m.out32(kCommand, f.a1 << 8 | 0xAA);
        m.out32(kCommand, f.a2 << 8 | 0x55);
        m.out32(kCommand, f.a1 << 8 | 0x90);
        EXPECT_EQ(m.rd8(kWindow), array[0]) << f.name;

        Bus b(f, {}, array);
        b.cycle(0x100, 0x00);  // a bare write: protection, or simply no command
        b.wait_us(20000);
        EXPECT_EQ(b.flash(), array) << f.name;
    }
}

// The families that program pages (`pages`), or bytes.
std::vector<const Family*> chips_programming(bool pages) {
    std::vector<const Family*> chips;
    for (const Family& f : vv::test::kFamilies)
        if ((f.page > 1) == pages) chips.push_back(&f);
    return chips;
}
std::vector<const Family*> byte_chips() { return chips_programming(false); }
std::vector<const Family*> page_chips() { return chips_programming(true); }

TEST(Programming, ByteChipsProgramErasedAndPartlyProgrammedBytes) {
    for (const Family* f : byte_chips()) {
        std::vector<uint8_t> array(kChipSize, 0xFF);
        array[0x4321] = 0xF0;
        Bus b(*f, {}, array);
        b.program(0x4320, 0x5A);  // erased byte: takes the value
        b.poll(0x4320);
        b.program(0x4321, 0x30);  // only clears bits 7, 6
        b.poll(0x4321);
        EXPECT_EQ(b.flash()[0x4320], 0x5A) << f->name;
        EXPECT_EQ(b.flash()[0x4321], 0x30) << f->name;
        EXPECT_EQ(b.rd(0x4321), 0x30) << f->name;
    }
}

// MX29F, AM29F010: bit 5 set, toggling until a reset. AT49F, SST39SF010A:
// no bit 5 at all; the byte ends after its programming time holding what it
// could take.
TEST(Programming, AskingForAOneOnAByteChip) {
    for (const Family* f : byte_chips()) {
        std::vector<uint8_t> array(kChipSize, 0xFF);
        array[0x10] = 0x0F;
        Bus b(*f, {}, array);
        b.program(0x10, 0xF3);  // bits 7-4 would have to go from 0 to 1
        if (f->time_limit_bit) {
            b.wait_us(100000);  // far past any program time
            const uint8_t s1 = b.rd(0x10);
            const uint8_t s2 = b.rd(0x10);
            EXPECT_EQ(s1 & 0x20, 0x20) << f->name;
            EXPECT_NE(s1 & 0x40, s2 & 0x40) << f->name << ": bit 6 toggles";
            EXPECT_EQ(s1 & 0x80, 0x00) << f->name << ": bit 7 inverse of the data's bit 7";
            b.program(0x20, 0x00);  // ignored: still stuck
            b.cycle(0, 0xF0);       // reset
        } else {
            b.wait_us(f->program_ns / 1000);
            EXPECT_FALSE(b.m.card(0).chip()->busy(b.m.now_ns())) << f->name;
        }
        EXPECT_EQ(b.rd(0x10), 0x03) << f->name << ": the bits that could clear did";
        EXPECT_EQ(b.rd(0x20), 0xFF) << f->name;
    }
}

TEST(Programming, PageChipsRewriteTheWholePage) {
    for (const Family* f : page_chips()) {
        std::vector<uint8_t> array(kChipSize, 0x00);  // everything programmed to 0
        Bus b(*f, {}, array);
        b.command(0xA0);
        for (uint32_t i = 0; i < 64; ++i) b.cycle(0x1080 + i, static_cast<uint8_t>(0xC0 | i));
        b.wait_us(f->load_end_us + f->program_ns / 1000);  // loading ends, page programmed
        for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(b.rd(0x1080 + i), 0xC0 | i) << f->name << i;
        for (uint32_t i = 64; i < 128; ++i) EXPECT_EQ(b.rd(0x1080 + i), 0xFF) << f->name << i;
        EXPECT_EQ(b.rd(0x107F), 0x00) << f->name;  // the pages around are untouched
        EXPECT_EQ(b.rd(0x1100), 0x00) << f->name;
    }
}

TEST(Programming, PageChipsLoseALoadOutsideThePageAndEndLoading) {
    for (const Family* f : page_chips()) {
        Bus b(*f);
        b.command(0xA0);
        b.cycle(0x200, 0x11);
        b.cycle(0x201, 0x22);
        b.cycle(0x280, 0x33);  // next page
        b.wait_us(f->program_ns / 1000);
        EXPECT_EQ(b.rd(0x200), 0x11) << f->name;
        EXPECT_EQ(b.rd(0x201), 0x22) << f->name;
        EXPECT_EQ(b.rd(0x280), 0xFF) << f->name;
    }
}

struct PauseCase {
    const Family* family;
    uint64_t pause_us;
    bool second_load_taken;
};

class PageLoadPause : public ::testing::TestWithParam<PauseCase> {};

// W29C: 200 us; AT29C010A: within its byte load cycle time, 150 us, at
// whose end loading has closed.
TEST_P(PageLoadPause, LoadsMustFollowWithinTheByteLoadTime) {
    const Family& f = *GetParam().family;
    Bus b(f);
    b.command(0xA0);
    for (uint32_t i = 0; i < 10; ++i) b.cycle(0x400 + i, 0x40);
    b.wait_us(GetParam().pause_us - 1);  // the load itself takes 1 us
    b.cycle(0x40A, 0x41);
    b.wait_us(20000);
    EXPECT_EQ(b.rd(0x409), 0x40);
    EXPECT_EQ(b.rd(0x40A), GetParam().second_load_taken ? 0x41 : 0xFF);
    EXPECT_EQ(b.rd(0x40B), 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Chips, PageLoadPause,
                         ::testing::Values(PauseCase{&kW29C, 150, true}, PauseCase{&kW29C, 200, true},
                                           PauseCase{&kW29C, 201, false}, PauseCase{&kW29C, 250, false},
                                           PauseCase{&kW29C, 400, false}, PauseCase{&kAT29C, 100, true},
                                           PauseCase{&kAT29C, 149, true}, PauseCase{&kAT29C, 150, false},
                                           PauseCase{&kAT29C, 200, false}));

// W29C: 300 us after the last load; AT29C010A: 150 us.
TEST(Programming, PageLoadingEndsItsTimeAfterTheLastLoad) {
    for (const Family* f : page_chips()) {
        Bus b(*f);
        b.command(0xA0);
        b.cycle(0x600, 0x5A);
        const uint64_t last_load = b.m.now_ns();
        b.wait_us(f->load_end_us - 1);
        EXPECT_EQ(b.rd(0x600), 0xFF) << f->name << ": still loading, the array shows the old byte";
        b.wait_us(1);
        const uint8_t s1 = b.rd(0x600);
        const uint8_t s2 = b.rd(0x600);
        EXPECT_NE(s1 & 0x40, s2 & 0x40) << f->name << ": programming, bit 6 toggles";
        EXPECT_EQ(s1 & 0x80, ~0x5A & 0x80) << f->name;
        b.poll(0x600);
        EXPECT_GE(b.m.now_ns(), last_load + f->load_end_us * 1000 + f->program_ns) << f->name;
        EXPECT_EQ(b.rd(0x600), 0x5A) << f->name;
    }
}

// The time-out alone starts the page: no count of loads does, and a byte
// loaded twice keeps the later value.
TEST(Programming, W29cLoadsCountNothing) {
    Bus b(kW29C);
    b.command(0xA0);
    b.cycle(0x900, 0x01);  // loaded again below
    for (uint32_t i = 1; i < 128; ++i) b.cycle(0x900 + i, static_cast<uint8_t>(i));
    EXPECT_EQ(b.rd(0x97F), 0xFF) << "128 loads, still loading: the array shows the old byte";
    b.cycle(0x900, 0xA5);
    b.wait_us(kW29C.load_end_us);
    b.poll(0x900);
    EXPECT_EQ(b.rd(0x900), 0xA5);
    for (uint32_t i = 1; i < 128; ++i) EXPECT_EQ(b.rd(0x900 + i), i) << i;
}

// A listed page load stops after its 64th byte, as a paused program's
// would: the time-out starts the page with what it has; the bytes sent
// later find the chip busy.
TEST(Faults, PageLoadsListedStopAfterTheir64thByte) {
    ChipFaults f;
    f.load_timeout_pages = {2};
    Bus b(kW29C, f, std::vector<uint8_t>(kChipSize, 0x00));
    for (const uint32_t page : {0x000u, 0x080u, 0x100u}) {
        b.command(0xA0);
        for (uint32_t i = 0; i < 128; ++i) b.cycle(page + i, 0x5A);
        b.wait_us(kW29C.load_end_us);
        b.poll(page);
    }
    for (uint32_t i = 0; i < 128; ++i) {
        EXPECT_EQ(b.rd(0x000 + i), 0x5A) << i;
        EXPECT_EQ(b.rd(0x080 + i), i < 64 ? 0x5A : 0xFF) << i;
        EXPECT_EQ(b.rd(0x100 + i), 0x5A) << i;
    }
}

// --- Busy time and status -------------------------------------------------

void start_program(Bus& b, uint32_t offset, uint8_t data) {
    if (b.family.page > 1) {
        b.command(0xA0);
        for (uint32_t i = 0; i < b.family.page; ++i) b.cycle(offset + i, data);
        b.wait_us(b.family.load_end_us);  // the time-out starts it
    } else {
        b.program(offset, data);
    }
}

struct TimeCase {
    const Family* family;
    bool slow;
    uint64_t program_ns;  // from the datasheet
};

class BusyTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(BusyTime, StatusToggles_UntilTheModeledEnd) {
    const TimeCase& c = GetParam();
    ChipFaults f;
    f.slow = c.slow;
    Bus b(*c.family, f);
    start_program(b, 0x800, 0x12);
    const uint64_t start = b.m.now_ns();
    uint8_t previous = b.rd(0x800);
    EXPECT_EQ(previous & 0x80, 0x80) << "bit 7: inverse of the data's bit 7";
    uint64_t status_reads = 1;
    while (b.m.now_ns() + kMemoryReadNs < start + c.program_ns) {
        const uint8_t s = b.rd(0x800);
        ASSERT_EQ((s ^ previous) & 0x40, 0x40) << "bit 6 toggles on every read";
        ASSERT_EQ(s & 0x80, 0x80);
        previous = s;
        ++status_reads;
    }
    EXPECT_EQ(b.rd(0x800), 0x12) << "the read that completes at the end sees the data";
    EXPECT_EQ(b.m.now_ns(), start + c.program_ns);
    EXPECT_EQ(status_reads, c.program_ns / kMemoryReadNs - 1);
}

INSTANTIATE_TEST_SUITE_P(Chips, BusyTime,
                         ::testing::Values(TimeCase{&kW29C, false, 5'000'000},
                                           TimeCase{&kW29C, true, 10'000'000},
                                           TimeCase{&kMX29F, false, 7'000},
                                           TimeCase{&kAT49F, false, 10'000},
                                           TimeCase{&kSST39SF, false, 14'000},
                                           TimeCase{&kSST39SF, true, 20'000},
                                           TimeCase{&kAM29F, false, 7'000},
                                           TimeCase{&kAM29F, true, 300'000},
                                           TimeCase{&kAT29C, false, 10'000'000}));

TEST(BusyTime, SlowByteChipsTakeLongerThanTypical) {
    for (const Family* f : byte_chips()) {
        ChipFaults slow;
        slow.slow = true;
        Bus b(*f, slow);
        b.program(0x10, 0x00);
        b.wait_us(f->program_ns / 1000);
        EXPECT_TRUE(b.m.card(0).chip()->busy(b.m.now_ns())) << f->name;
    }
}

struct EraseCase {
    const Family* family;
    uint64_t erase_us;
};

class ChipErase : public ::testing::TestWithParam<EraseCase> {};

TEST_P(ChipErase, IgnoresCommandsUntilItEnds) {
    const EraseCase& c = GetParam();
    Bus b(*c.family, {}, patterned());
    b.erase();
    const uint64_t started = b.m.now_ns();
    // A program and an identification entry while the erase runs: ignored.
    start_program(b, 0x100, 0x00);
    b.command(0x90);
    b.wait_us(c.erase_us - 200 - (b.m.now_ns() - started) / 1000);
    EXPECT_TRUE(b.m.card(0).chip()->busy(b.m.now_ns()));
    EXPECT_EQ(b.rd(0) & 0x80, 0x00) << "bit 7 reads 0 during an erase";
    b.wait_us(200);
    EXPECT_EQ(b.rd(0), 0xFF) << "array mode, not identification";
    EXPECT_EQ(b.rd(0x100), 0xFF) << "the program sent during the erase did nothing";
    EXPECT_EQ(b.flash(), std::vector<uint8_t>(kChipSize, 0xFF));
}

INSTANTIATE_TEST_SUITE_P(Chips, ChipErase,
                         ::testing::Values(EraseCase{&kW29C, 50'000}, EraseCase{&kMX29F, 2'000'000},
                                           EraseCase{&kAT49F, 10'000'000}, EraseCase{&kSST39SF, 70'000},
                                           EraseCase{&kAM29F, 8'000'000}, EraseCase{&kAT29C, 20'000}));

// AA 55 80 AA 55, then 30 at any address of a sector: that sector alone is
// erased, busy for the datasheet's sector erase time. A part without one
// in its datasheet takes 30 as a broken sequence.
TEST(SectorErase, ErasesTheSectorOfTheAddressOnly) {
    for (const Family& f : vv::test::kFamilies) {
        if (f.sector == 0 && &f != &kAT29C) continue;
        const std::vector<uint8_t> array = patterned();
        Bus b(f, {}, array);
        const uint32_t inside = 3 * (f.sector != 0 ? f.sector : 0x1000) + 0x123;
        b.cycles({{f.a1, 0xAA}, {f.a2, 0x55}, {f.a1, 0x80}, {f.a1, 0xAA}, {f.a2, 0x55}, {inside, 0x30}});
        if (f.sector == 0) {
            b.wait_us(100);
            EXPECT_EQ(b.flash(), array) << f.name;
            EXPECT_EQ(b.rd(inside), array[inside]) << f.name;
            continue;
        }
        const uint64_t started = b.m.now_ns();
        const uint32_t base = 3 * f.sector;
        b.wait_us(f.sector_erase_ns / 1000 - 10);
        EXPECT_TRUE(b.m.card(0).chip()->busy(b.m.now_ns())) << f.name;
        b.poll(base);
        EXPECT_GE(b.m.now_ns(), started + f.sector_erase_ns) << f.name;
        EXPECT_LE(b.m.now_ns(), started + f.sector_erase_ns + 1000) << f.name << ": ends at its time";
        std::vector<uint8_t> expected = array;
        std::fill(expected.begin() + base, expected.begin() + base + f.sector, 0xFF);
        EXPECT_EQ(b.flash(), expected) << f.name;
    }
}

// --- Faults ---------------------------------------------------------------

TEST(Faults, StuckBusyNeverEnds) {
    for (const Family& f : vv::test::kFamilies) {
        ChipFaults stuck;
        stuck.stuck_busy = true;
        Bus b(f, stuck);
        start_program(b, 0x40, 0x00);
        b.wait_us(200'000);
        b.cycle(0, 0xF0);
        b.command(0xF0);
        const uint8_t s1 = b.rd(0x40);
        const uint8_t s2 = b.rd(0x40);
        EXPECT_NE(s1, s2) << f.name;
        EXPECT_TRUE(b.m.card(0).chip()->busy(b.m.now_ns())) << f.name;
    }
}

TEST(Faults, IgnoredProgramAndErase) {
    for (const Family& f : vv::test::kFamilies) {
        const std::vector<uint8_t> array = patterned();
        ChipFaults faults;
        faults.ignore_program = true;
        faults.ignore_erase = true;
        Bus b(f, faults, array);
        start_program(b, 0x100, 0x00);
        b.wait_us(11'000);
        b.erase();
        b.wait_us(11'000);
        EXPECT_EQ(b.flash(), array) << f.name;
    }
}

TEST(Faults, LockedBootBlockIsNeitherErasedNorProgrammed) {
    ChipFaults locked;
    locked.boot_block_locked = true;
    std::vector<uint8_t> array(kChipSize, 0x00);
    Bus b(kAT49F, locked, array);
    b.erase();
    b.wait_us(10'000'000);
    EXPECT_EQ(b.rd(0x1BFFF), 0xFF);
    EXPECT_EQ(b.rd(0x1C000), 0x00);
    EXPECT_EQ(b.rd(0x1FFFF), 0x00);
    b.program(0x1BFFF, 0x12);
    b.poll(0x1BFFF);
    b.program(0x1C000, 0x00);
    b.poll(0x1C000);
    EXPECT_EQ(b.flash()[0x1BFFF], 0x12);
    std::vector<uint8_t> top(b.flash().begin() + 0x1C000, b.flash().end());
    EXPECT_EQ(top, std::vector<uint8_t>(0x4000, 0x00));
}

TEST(Chips, NoneAndForeign) {
    CardConfig none = card_with("W29C");
    none.chip = ChipKind::none;
    CardConfig foreign = card_with("W29C");
    foreign.chip = ChipKind::foreign;
    foreign.maker = 0xBF;
    foreign.chip_device = 0x07;
    foreign.io_base = 0xD100;
    foreign.window = 0xFEA00000;
    Machine m(machine_with({none, foreign}));
    m.out8(kControl, 1);
    m.out8(0xD110, 1);
    m.out32(kCommand, 0x5555AA);
    m.out32(kCommand, 0x2AAA55);
    m.out32(kCommand, 0x555590);
    EXPECT_EQ(m.rd8(kWindow), 0xFF);
    EXPECT_EQ(m.rd16(kWindow + 0x1234), 0xFFFF);
    m.out32(0xD114, 0x5555AA);
    m.out32(0xD114, 0x2AAA55);
    m.out32(0xD114, 0x555590);
    EXPECT_EQ(m.rd8(0xFEA00000), 0xBF);
    EXPECT_EQ(m.rd8(0xFEA00001), 0x07);
}

}  // namespace
}  // namespace vv::sim::test
