// A status poll taken in one step answers as the same poll read byte by
// byte: the pair returned, the clock, the counts, the trace lines, the
// array, and a power cut at the very read it falls on.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "sim/sim_platform.h"
#include "support/null_frontend.h"
#include "tests/sim/bus.h"

namespace vv::sim::test {
namespace {

enum class Work : uint8_t { erase, program_byte, program_over_zero };

struct PollCase {
    const char* label;
    const Family& family;
    Work work;
    ChipFaults faults;
    uint32_t max_pairs;
    uint8_t stop;
    uint64_t cut_after_us;  // 0: none
    bool tear;
};

// What one poll left behind.
struct Outcome {
    ReadPair pair{};
    bool cut = false;
    uint64_t now_ns = 0;
    std::string stats;
    std::string trace;
    std::vector<uint8_t> flash;
};

std::string read_all(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The reference: the seam's own poll, pairs of single reads.
class ReadingSingly final : public SimPlatform {
public:
    using SimPlatform::SimPlatform;
    ReadPair read_pairs(uint32_t address, uint32_t max_pairs, uint8_t stop) override {
        return Platform::read_pairs(address, max_pairs, stop);
    }
};

Outcome run(const PollCase& c, bool bulk, const TempDir& dir) {
    MachineConfig cfg = machine_with({card_with(c.family.name, c.faults, patterned())});
    cfg.power_cut_after_us = c.cut_after_us;
    cfg.power_cut_tear = c.tear;
    Bus bus(c.family, cfg);
    const std::string path = (dir / (bulk ? "bulk.txt" : "single.txt")).string();
    std::FILE* f = std::fopen(path.c_str(), "w");
    bus.m.set_trace(f);
    Outcome out;
    const uint32_t offset = 0x1234;
    try {
        switch (c.work) {
            case Work::erase: bus.erase(); break;
            case Work::program_byte: bus.program(offset, 0x00); break;
            // Bits that must go from 0 to 1: the MX29F's exceeded-time state.
            case Work::program_over_zero:
                bus.program(offset, 0x00);
                bus.poll(offset);
                bus.program(offset, 0xFF);
                break;
        }
        const uint32_t address = kWindow + offset;
        vv::test::NullFrontend frontend;
        SimPlatform in_one_step(bus.m, frontend);
        ReadingSingly singly(bus.m, frontend);
        Platform& platform = bulk ? static_cast<Platform&>(in_one_step) : singly;
        out.pair = platform.read_pairs(address, c.max_pairs, c.stop);
    } catch (const PowerCut&) {
        out.cut = true;
    }
    out.now_ns = bus.m.now_ns();
    out.stats = bus.m.stats_json();
    bus.m.save_flash();
    std::fclose(f);
    out.trace = read_all(path);
    out.flash = bus.flash();
    return out;
}

class Poll : public ::testing::TestWithParam<PollCase> {};

TEST_P(Poll, InOneStepAsReadSingly) {
    const PollCase& c = GetParam();
    TempDir dir;
    const Outcome single = run(c, false, dir);
    const Outcome bulk = run(c, true, dir);
    EXPECT_EQ(bulk.pair.first, single.pair.first);
    EXPECT_EQ(bulk.pair.second, single.pair.second);
    EXPECT_EQ(bulk.cut, single.cut);
    EXPECT_EQ(bulk.now_ns, single.now_ns);
    EXPECT_EQ(bulk.stats, single.stats);
    EXPECT_TRUE(bulk.trace == single.trace) << "traces of " << bulk.trace.size() << " and "
                                            << single.trace.size() << " bytes differ";
    EXPECT_TRUE(bulk.flash == single.flash);
}

ChipFaults slow() {
    ChipFaults f;
    f.slow = true;
    return f;
}
ChipFaults stuck() {
    ChipFaults f;
    f.stuck_busy = true;
    return f;
}

constexpr uint32_t kMany = 64u * 1024u * 1024u;  // the drivers' bound
constexpr uint32_t kLongEnough = 200000;  // pairs: 0.1 s of a poll, shorter than the erase
constexpr uint8_t kDq5 = 0x20;

// The W29C's erase and the byte programs end inside the poll; the byte
// chips' erases outlast the bound. Cuts fall inside an erase's poll at
// times that are not whole pairs.
INSTANTIATE_TEST_SUITE_P(
    Table, Poll,
    ::testing::Values(
        PollCase{"w29c_erase", kW29C, Work::erase, {}, kMany, 0, 0, false},
        PollCase{"mx29f_erase_bound", kMX29F, Work::erase, {}, kLongEnough, kDq5, 0, false},
        PollCase{"at49f_erase_bound", kAT49F, Work::erase, {}, kLongEnough, 0, 0, false},
        PollCase{"mx29f_program", kMX29F, Work::program_byte, {}, kMany, kDq5, 0, false},
        PollCase{"at49f_program_slow", kAT49F, Work::program_byte, slow(), kMany, 0, 0,
                 false},
        PollCase{"one_pair", kMX29F, Work::erase, {}, 1, kDq5, 0, false},
        PollCase{"one_pair_w29c", kW29C, Work::program_byte, {}, 1, 0, 0, false},
        PollCase{"stuck", kW29C, Work::erase, stuck(), 100000, 0, 0, false},
        PollCase{"stuck_program", kMX29F, Work::program_byte, stuck(), 100000, kDq5,
                 0, false},
        PollCase{"exceeded_stops_on_dq5", kMX29F, Work::program_over_zero, {}, kMany, kDq5, 0,
                 false},
        PollCase{"exceeded_not_asked", kMX29F, Work::program_over_zero, {}, 5000, 0, 0, false},
        PollCase{"toggle_bit_as_stop", kAT49F, Work::erase, {}, kMany, 0x40, 0, false},
        PollCase{"cut_in_erase", kW29C, Work::erase, {}, kMany, 0, 12345, false},
        PollCase{"cut_in_erase_torn", kMX29F, Work::erase, {}, kMany, kDq5, 23456, true},
        PollCase{"cut_in_stuck_poll", kAT49F, Work::erase, stuck(), kMany, 0, 777,
                 true}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vv::sim::test
