// The chip drivers on the emulated chips: the bus cycles they send, read
// back from the machine's trace, and what the chips end up holding.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "flash/card_bus.h"
#include "flash/drivers.h"
#include "flash/flashsub.h"
#include "sim/machine.h"
#include "sim/sim_platform.h"
#include "support/families.h"
#include "support/machine_file.h"
#include "support/null_frontend.h"
#include "support/pattern.h"
#include "support/sim_harness.h"
#include "support/temp_dir.h"

namespace vv {
namespace {

using test::pattern;

// One card on an emulated PC, set up and with flash access enabled.
class Bench {
public:
    Bench(const char* chip, const test::Json& faults = {}) {
        const test::MachineFile file{
            .cards = {{.chip = chip, .rom_kb = 128, .faults = faults, .io_base = 0xD000,
                       .window = 0xFEB00000}},
            .drives = {{'C', {.dir = "."}}},
            .current_drive = "C"};
        file.write(dir_ / "m.json");
        machine_ = sim::Machine::load((dir_ / "m.json").string());
        platform_ = std::make_unique<sim::SimPlatform>(*machine_, screen_);
        bus_ = std::make_unique<CardBus>(run());
        EXPECT_EQ(flash_setup(run(), 0x4B34, 0), CardStatus::ok);
        EXPECT_EQ(flash_enable_flash_memory_access(run()), CardStatus::ok);
    }
    ~Bench() { stop_trace(); }
    Flash run() { return Flash{*platform_, fs_}; }
    ChipBus& bus() { return *bus_; }
    void start_trace() {
        trace_ = std::fopen((dir_ / "trace").c_str(), "w");
        machine_->set_trace(trace_);
    }
    std::vector<std::string> stop_trace() {
        std::vector<std::string> lines;
        if (trace_ == nullptr) return lines;
        machine_->set_trace(nullptr);
        std::fclose(trace_);
        trace_ = nullptr;
        std::ifstream in(dir_ / "trace");
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    const std::vector<uint8_t>& flash() { return machine_->card(0).chip()->contents(); }
    // Byte reads of the window so far, as the machine counts them.
    uint64_t rd8_count() const { return test::Json::parse(machine_->stats_json())["rd8"]; }
    std::vector<uint8_t> read_back(const ChipFamily& f, uint32_t off, uint16_t kb) {
        std::vector<uint8_t> buf(kb * 1024u);
        chip_read(*bus_, f, off, kb, buf.data());
        return buf;
    }

private:
    test::TempDir dir_{"vv-drv"};
    test::NullFrontend screen_;
    std::unique_ptr<sim::Machine> machine_;
    std::unique_ptr<sim::SimPlatform> platform_;
    FlashState fs_;
    std::unique_ptr<CardBus> bus_;
    std::FILE* trace_ = nullptr;
};

int count_prefix(const std::vector<std::string>& t, const std::string& prefix) {
    int n = 0;
    for (const auto& l : t) n += l.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
}

TEST(Drivers, PageWriteOfOneKilobyte) {
    Bench b("W29C");
    const auto data = pattern(1024, 3);
    b.start_trace();
    EXPECT_EQ(write_win29c(b.bus(), 0, 1, data.data()), ChipStatus::done);
    const auto t = b.stop_trace();
    EXPECT_EQ(count_prefix(t, "out32 "), 1048);
    EXPECT_EQ(count_prefix(t, "delay 2710"), 8);  // 10,000 units
    EXPECT_EQ(count_prefix(t, "delay "), 8);
    EXPECT_EQ(b.read_back(*family_for(RomNumber::ROM_WIN29C), 0, 1), data);
}

struct ByteWriteCase {
    const char* chip;
    RomNumber family;
    const char* final_wait;
};

class ByteWrites : public ::testing::TestWithParam<ByteWriteCase> {};

TEST_P(ByteWrites, SixteenKilobytesAtFourKilobytesIn) {
    Bench b(GetParam().chip);
    const ChipFamily& d = *family_for(GetParam().family);
    ASSERT_EQ(chip_erase(b.bus(), d), ChipStatus::done);
    const auto data = pattern(16384, 5);
    b.start_trace();
    EXPECT_EQ(chip_program(b.bus(), d, 0x4000, 16384, data.data()), ChipStatus::done);
    const auto t = b.stop_trace();
    EXPECT_EQ(count_prefix(t, "out32 "), 65536);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back(), GetParam().final_wait);
    EXPECT_EQ(count_prefix(t, "delay "), 1);
    EXPECT_EQ(b.read_back(d, 0x4000, 16), data);
}

INSTANTIATE_TEST_SUITE_P(Families, ByteWrites,
                         ::testing::Values(ByteWriteCase{"AT49F", RomNumber::ROM_AT49F, "delay C350"},
                                           ByteWriteCase{"MX29F", RomNumber::ROM_MX29F, "delay 1388"},
                                           ByteWriteCase{"SST39SF010A", RomNumber::ROM_SST39SF, "delay 14"},
                                           ByteWriteCase{"AM29F010", RomNumber::ROM_AM29F, "delay 12C"}));

// The MX29F stays in identification mode until reset: the check resets it
// after its reads, so the window shows the ROM again.
TEST(Drivers, CheckMx29fResetsTheChipAfterItsReads) {
    Bench b("MX29F");
    b.start_trace();
    EXPECT_EQ(check_mx29f(b.bus()), 0);
    const auto t = b.stop_trace();
    ASSERT_EQ(t.size(), 10u);
    EXPECT_EQ(t[0], "out32 D014 000555AA");
    EXPECT_EQ(t[1], "out32 D014 0002AA55");
    EXPECT_EQ(t[2], "out32 D014 00055590");
    EXPECT_EQ(t[3], "delay 2");
    EXPECT_EQ(t[4], "rd8 FEB00000 -> C2");
    EXPECT_EQ(t[5], "rd8 FEB00001 -> 18");
    EXPECT_EQ(t[6], "out32 D014 000555AA");
    EXPECT_EQ(t[7], "out32 D014 0002AA55");
    EXPECT_EQ(t[8], "out32 D014 000555F0");
    EXPECT_EQ(t[9], "delay A");
}

// Every family's check ends with AA 55 F0 at its own unlock addresses and
// the family's wait (10 ms where leaving is a write cycle), after which the
// window shows the ROM again.
TEST(Drivers, ChecksLeaveTheChipInReadMode) {
    for (const test::Family& row : test::kFamilies) {
        const ChipFamily& f = *family_for(row.code);
        Bench b(row.name);
        b.start_trace();
        EXPECT_TRUE(chip_check(b.bus(), f)) << row.name;
        const auto t = b.stop_trace();
        ASSERT_GE(t.size(), 4u);
        char line[40];
        std::snprintf(line, sizeof line, "out32 D014 00%04XAA", f.A1);
        EXPECT_EQ(t[t.size() - 4], line) << row.name;
        std::snprintf(line, sizeof line, "out32 D014 00%04XF0", f.A1);
        EXPECT_EQ(t[t.size() - 2], line) << row.name;
        std::snprintf(line, sizeof line, "delay %X", f.id_exit_wait);
        EXPECT_EQ(t.back(), line) << row.name;
        const Flash fl = b.run();
        EXPECT_EQ(fl.pf.rd8(fl.fs.flash_memory), b.flash()[0]) << row.name;
        EXPECT_EQ(fl.pf.rd8(fl.fs.flash_memory + 1), b.flash()[1]) << row.name;
    }
}

// A family told by an earlier row's codes: that row's own check, sent to
// the part, reads the part's codes, and leaves it reading its array.
TEST(Drivers, AnEarlierRowsCheckReadsTheCodesOfTheFamiliesItTells) {
    int told = 0;
    for (const test::Family& row : test::kFamilies) {
        const ChipFamily& f = *family_for(row.code);
        if (f.id_read_by == RomNumber::ROM_UNKNOWN) continue;
        ++told;
        Bench b(row.name);
        EXPECT_EQ(chip_id(b.bus(), *family_for(f.id_read_by)), row.device << 8 | row.maker) << row.name;
        const Flash fl = b.run();
        EXPECT_EQ(fl.pf.rd8(fl.fs.flash_memory), b.flash()[0]) << row.name;
    }
    EXPECT_GT(told, 0);
}

TEST(Drivers, ReadMx29fStartsWithItsResetEvenWithoutACheck) {
    Bench b("MX29F");
    b.start_trace();
    std::vector<uint8_t> buf(1024);
    read_mx29f(b.bus(), 0, 1, buf.data());
    const auto t = b.stop_trace();
    ASSERT_GE(t.size(), 5u);
    EXPECT_EQ(t[0], "out32 D014 000555AA");
    EXPECT_EQ(t[1], "out32 D014 0002AA55");
    EXPECT_EQ(t[2], "out32 D014 000555F0");
    EXPECT_EQ(t[3].substr(0, 13), "rd8 FEB00000 ");
    EXPECT_EQ(t[4], "delay A");
    EXPECT_EQ(count_prefix(t, "rd8 "), 1024);
}

TEST(Drivers, ReadWin29cUsesWordsFromTheOffset) {
    Bench b("W29C");
    b.start_trace();
    std::vector<uint8_t> buf(16384);
    read_win29c(b.bus(), 0xC000, 16, buf.data());
    const auto t = b.stop_trace();
    EXPECT_EQ(count_prefix(t, "rd16 "), 8192);
    EXPECT_EQ(t.size(), 8192u);
    EXPECT_EQ(t.front().substr(0, 14), "rd16 FEB0C000 ");
    EXPECT_EQ(t.back().substr(0, 14), "rd16 FEB0FFFE ");
}

TEST(Drivers, DataCyclesCarryAddressBit16CommandCyclesDoNot) {
    Bench b("AT49F");
    ASSERT_EQ(erase_at49f(b.bus()), ChipStatus::done);
    const auto data = pattern(2048, 9);
    b.start_trace();
    EXPECT_EQ(write_at49f(b.bus(), 0xFC00, 2, data.data()), ChipStatus::done);
    const auto t = b.stop_trace();
    const std::vector<uint32_t> values = test::out32_values(t);
    ASSERT_EQ(values.size(), 2048u * 4);
    // Byte 1024 lies at 0x10000: its data cycle is the 4th output of its group.
    EXPECT_EQ(values[1024 * 4 + 3], 0x01000000u | data[1024]);
    for (size_t k = 0; k < values.size(); k += 4) ASSERT_EQ(values[k] >> 24, 0u);
    EXPECT_EQ(b.read_back(*family_for(RomNumber::ROM_AT49F), 0xFC00, 2), data);
}

struct RoundTrip {
    const char* chip;
    RomNumber family;
    test::Json faults;
};

class RoundTrips : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTrips, EraseProgramReadWholeChip) {
    Bench b(GetParam().chip, GetParam().faults);
    const ChipFamily& d = *family_for(GetParam().family);
    const auto data = pattern(131072, 11);
    ASSERT_EQ(chip_erase(b.bus(), d), ChipStatus::done);
    for (uint32_t block = 0; block < 8; ++block)
        ASSERT_EQ(chip_program(b.bus(), d, block * 16384, 16384, data.data() + block * 16384), ChipStatus::done)
            << block;
    EXPECT_EQ(b.read_back(d, 0, 128), data);
}

// Every family, at its typical times and at its datasheet's slowest.
std::vector<RoundTrip> round_trips() {
    std::vector<RoundTrip> trips;
    for (const test::Json& faults : {test::Json{}, test::Json{{"slow", true}}})
        for (const test::Family& f : test::kFamilies) trips.push_back(RoundTrip{f.name, f.code, faults});
    return trips;
}

INSTANTIATE_TEST_SUITE_P(Chips, RoundTrips, ::testing::ValuesIn(round_trips()));

// A bit asked to go from 0 to 1 cannot be programmed: the MX29F says so at
// once with DQ5 and toggles until it is reset. The write ends there, not
// after the poll's whole bound, and the chip reads its array again.
TEST(Drivers, AByteThatCannotBeProgrammedEndsAtItsTimeLimitBit) {
    for (const test::Family& row : test::kFamilies) {
        if (!row.time_limit_bit) continue;
        Bench b(row.name);
        const ChipFamily& f = *family_for(row.code);
        const uint8_t zero = 0x00, ones = 0xFF;
        ASSERT_EQ(chip_program(b.bus(), f, 0x100, 1, &zero), ChipStatus::done);
        const uint64_t before = b.rd8_count();
        EXPECT_EQ(chip_program(b.bus(), f, 0x100, 1, &ones), ChipStatus::stuck) << row.name;
        EXPECT_LT(b.rd8_count() - before, 16u) << row.name;
        const Flash fl = b.run();
        EXPECT_EQ(fl.pf.rd8(fl.fs.flash_memory + 0x100), 0x00) << row.name;
        EXPECT_EQ(fl.pf.rd8(fl.fs.flash_memory + 0x101), 0xFF) << row.name;
    }
}

TEST(Drivers, AChipThatNeverSettlesEndsTheWriteWithAFailure) {
    for (const test::Family& f : test::kFamilies) {
        Bench b(f.name, {{"stuck_busy", true}});
        const auto data = pattern(1024, 1);
        EXPECT_EQ(chip_program(b.bus(), *family_for(f.code), 0, 1024, data.data()), ChipStatus::stuck)
            << f.name;
    }
}

}  // namespace
}  // namespace vv
