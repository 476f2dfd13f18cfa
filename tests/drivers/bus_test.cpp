// The drivers on a recording bus: the exact cycles, reads and waits each
// operation makes, and how it reads the chip's answers, with no card and
// no emulated chip behind them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flash/drivers.h"
#include "support/recording_bus.h"

namespace vv {
namespace {

using Lines = std::vector<std::string>;

struct IdCase {
    const char* name;
    uint16_t (*check)(ChipBus&);
    std::vector<uint8_t> codes;  // what offsets 0 and 1 read
    uint16_t result;
    Lines lines;
};

class Identification : public ::testing::TestWithParam<IdCase> {};

TEST_P(Identification, SendsItsEntryReadsTwoBytesAndLeaves) {
    const IdCase& c = GetParam();
    test::RecordingBus bus;
    bus.answers.assign(c.codes.begin(), c.codes.end());
    EXPECT_EQ(c.check(bus), c.result);
    EXPECT_EQ(bus.lines, c.lines);
}

const Lines kW29cId = {"cmd 5555 AA", "cmd 2AAA 55", "cmd 5555 80", "cmd 5555 AA", "cmd 2AAA 55",
                       "cmd 5555 60", "delay 10",    "rd8 00000",   "rd8 00001",   "cmd 5555 AA",
                       "cmd 2AAA 55", "cmd 5555 F0", "delay 10"};
const Lines kMx29fId = {"cmd 0555 AA", "cmd 02AA 55", "cmd 0555 90", "delay 2",    "rd8 00000",
                        "rd8 00001",   "cmd 0555 AA", "cmd 02AA 55", "cmd 0555 F0", "delay 10"};
const Lines kAt49fId = {"cmd 5555 AA", "cmd 2AAA 55", "cmd 5555 90", "delay 10",   "rd8 00000",
                        "rd8 00001",   "cmd 5555 AA", "cmd 2AAA 55", "cmd 5555 F0", "delay 10"};

INSTANTIATE_TEST_SUITE_P(
    Families, Identification,
    ::testing::Values(IdCase{"w29c", check_win29c, {0xDA, 0xC1}, 0, kW29cId},
                      IdCase{"w29c_swapped", check_win29c, {0xC1, 0xDA}, 1, kW29cId},
                      IdCase{"mx29f", check_mx29f, {0xC2, 0x18}, 0, kMx29fId},
                      IdCase{"mx29f_swapped", check_mx29f, {0x18, 0xC2}, 1, kMx29fId},
                      IdCase{"at49f", check_at49f, {0x1F, 0x04}, 0, kAt49fId},
                      IdCase{"at49f_swapped", check_at49f, {0x04, 0x1F}, 1, kAt49fId}),
    [](const auto& info) { return std::string(info.param.name); });

// The completion poll's last pair decides: agreeing, the unit is done;
// still toggling, the chip is stuck; an MX29F's DQ5 with two reads that
// still differ ends the write at once and puts the chip back in read mode.
struct PollCase {
    const char* name;
    RomNumber family;
    std::vector<uint8_t> answers;
    ChipStatus status;
    Lines tail;  // the last lines of the one-byte program
};

class Polls : public ::testing::TestWithParam<PollCase> {};

TEST_P(Polls, TheLastPairDecides) {
    const PollCase& c = GetParam();
    test::RecordingBus bus;
    bus.answers.assign(c.answers.begin(), c.answers.end());
    const uint8_t byte = 0x5A;
    EXPECT_EQ(chip_program(bus, *family_for(c.family), 0x10123, 1, &byte), c.status);
    ASSERT_GE(bus.lines.size(), c.tail.size());
    EXPECT_EQ(Lines(bus.lines.end() - static_cast<long>(c.tail.size()), bus.lines.end()), c.tail);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Polls,
    ::testing::Values(
        PollCase{"at49f_done", RomNumber::ROM_AT49F, {0x5A, 0x5A}, ChipStatus::done,
                 {"data 10123 5A", "poll 10123 stop 00", "delay 50000"}},
        PollCase{"at49f_stuck", RomNumber::ROM_AT49F, {0x40, 0x00}, ChipStatus::stuck,
                 {"data 10123 5A", "poll 10123 stop 00"}},
        PollCase{"mx29f_time_limit", RomNumber::ROM_MX29F, {0x60, 0x20, 0x60, 0x20},
                 ChipStatus::stuck,
                 {"poll 10123 stop 20", "rd8 10123", "rd8 10123", "cmd 0555 AA", "cmd 02AA 55",
                  "cmd 0555 F0"}},
        // DQ5 rose as the byte finished: the two reads after it agree.
        PollCase{"mx29f_time_limit_then_done", RomNumber::ROM_MX29F, {0x60, 0x20, 0x5A, 0x5A},
                 ChipStatus::done, {"poll 10123 stop 20", "rd8 10123", "rd8 10123", "delay 5000"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BusReads, WordsForW29cAndBytesAfterAResetForMx29f) {
    test::RecordingBus words;
    std::vector<uint8_t> buf(1024);
    read_win29c(words, 0xFC00, 1, buf.data());
    ASSERT_EQ(words.lines.size(), 512u);
    EXPECT_EQ(words.lines.front(), "rd16 0FC00");
    EXPECT_EQ(words.lines.back(), "rd16 0FFFE");

    test::RecordingBus bytes;
    read_mx29f(bytes, 0x10000, 1, buf.data());
    ASSERT_EQ(bytes.lines.size(), 3u + 2 * 1024);
    EXPECT_EQ(Lines(bytes.lines.begin(), bytes.lines.begin() + 5),
              (Lines{"cmd 0555 AA", "cmd 02AA 55", "cmd 0555 F0", "rd8 10000", "delay 10"}));
    EXPECT_EQ(bytes.lines.back(), "delay 10");
}

TEST(BusErase, SixCyclesTheFixedWaitThenThePoll) {
    test::RecordingBus bus;
    bus.answers = {0xFF, 0xFF};
    EXPECT_EQ(erase_at49f(bus), ChipStatus::done);
    EXPECT_EQ(bus.lines, (Lines{"cmd 5555 AA", "cmd 2AAA 55", "cmd 5555 80", "cmd 5555 AA",
                                "cmd 2AAA 55", "cmd 5555 10", "delay 50000", "poll 00000 stop 00"}));
}

}  // namespace
}  // namespace vv
