// Power cuts at a modeled time: the machine stops there, and with "tear"
// the chip's work under way is left as a cut leaves it at its worst.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/sim/bus.h"

namespace vv::sim::test {
namespace {

enum class Work { byte, page, erase };

constexpr uint32_t kByteAt = 0x4321;
constexpr uint8_t kByteData = 0x5A;  // over an erased byte: 0xA5 to clear
constexpr uint32_t kPageAt = 0x1080;

// Starts the work; returns when (modeled ns) the chip begins it.
uint64_t begin(Bus& b, Work w) {
    switch (w) {
        case Work::byte:
            b.program(kByteAt, kByteData);
            return b.m.now_ns();
        case Work::page:
            b.command(0xA0);
            for (uint32_t i = 0; i < 128; ++i) b.cycle(kPageAt + i, static_cast<uint8_t>(i));
            return b.m.now_ns() + b.family.load_end_us * 1000;
        case Work::erase:
            b.erase();
            return b.m.now_ns();
    }
    return 0;
}

uint64_t duration_ns(const Family& f, Work w) { return w == Work::erase ? f.erase_ns : f.program_ns; }

std::vector<uint8_t> start_contents(Work w) {
    std::vector<uint8_t> a = patterned();
    if (w == Work::byte) a[kByteAt] = 0xFF;
    return a;
}

enum class Left { before, torn, done };

struct TearCase {
    const Family* family;
    Work work;
    int64_t cut_us;  // from the start of the work (negative: before it)
    bool tear;
    Left left;
};

class PowerCutAtATime : public ::testing::TestWithParam<TearCase> {};

TEST_P(PowerCutAtATime, LeavesTheWorkAsTheCutFoundIt) {
    const TearCase& c = GetParam();
    const std::vector<uint8_t> before = start_contents(c.work);
    uint64_t start = 0;
    {
        Bus dry(*c.family, {}, before);
        start = begin(dry, c.work);
    }
    ASSERT_EQ(start % 1000, 0u);
    const uint64_t cut_us = static_cast<uint64_t>(static_cast<int64_t>(start / 1000) + c.cut_us);
    MachineConfig cfg = machine_with({card_with(c.family->name, {}, before)});
    cfg.power_cut_after_us = cut_us;
    cfg.power_cut_tear = c.tear;
    Bus b(*c.family, cfg);
    try {
        begin(b, c.work);
        b.wait_us(duration_ns(*c.family, c.work) / 1000 + 1000);
        FAIL() << "no power cut";
    } catch (const PowerCut&) {
        EXPECT_EQ(b.m.now_ns(), cut_us * 1000) << "the machine stops at the time given";
    }

    std::vector<uint8_t> done = before;
    switch (c.work) {
        case Work::byte: done[kByteAt] = kByteData; break;
        case Work::page:
            for (uint32_t i = 0; i < 128; ++i) done[kPageAt + i] = static_cast<uint8_t>(i);
            break;
        case Work::erase: done.assign(kChipSize, 0xFF); break;
    }
    const std::vector<uint8_t>& flash = b.flash();
    if (c.left == Left::before) {
        EXPECT_EQ(flash, before);
        return;
    }
    if (c.left == Left::done) {
        EXPECT_EQ(flash, done);
        return;
    }

    switch (c.work) {
        case Work::byte: {
            // Cells only clear; some that had to clear did not.
            const uint8_t v = flash[kByteAt];
            EXPECT_EQ(v & kByteData, kByteData) << std::hex << int(v);
            EXPECT_NE(v, kByteData);
            std::vector<uint8_t> rest = flash;
            rest[kByteAt] = before[kByteAt];
            EXPECT_EQ(rest, before);
            break;
        }
        case Work::page:
            // Erased, with only its first half programmed.
            for (uint32_t i = 0; i < 128; ++i)
                EXPECT_EQ(flash[kPageAt + i], i < 64 ? i : 0xFF) << i;
            EXPECT_EQ(flash[kPageAt - 1], before[kPageAt - 1]);
            EXPECT_EQ(flash[kPageAt + 128], before[kPageAt + 128]);
            break;
        case Work::erase: {
            // From the top down, in whole kilobytes, as far as the time went.
            const uint64_t erased = 128 * static_cast<uint64_t>(c.cut_us) * 1000 / c.family->erase_ns * 1024;
            const uint32_t kept = kChipSize - static_cast<uint32_t>(erased);
            EXPECT_TRUE(std::equal(before.begin(), before.begin() + kept, flash.begin()));
            EXPECT_TRUE(std::all_of(flash.begin() + kept, flash.end(), [](uint8_t v) { return v == 0xFF; }));
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Machine, PowerCutAtATime,
    ::testing::Values(TearCase{&kMX29F, Work::byte, 3, true, Left::torn},
                      TearCase{&kAT49F, Work::byte, 1, true, Left::torn},
                      TearCase{&kAT49F, Work::byte, 3, false, Left::done},
                      TearCase{&kMX29F, Work::byte, 7, true, Left::done},  // its 7 us were up
                      TearCase{&kMX29F, Work::byte, -1, true, Left::before},
                      TearCase{&kW29C, Work::page, 2500, true, Left::torn},
                      TearCase{&kW29C, Work::page, 2500, false, Left::done},
                      TearCase{&kW29C, Work::page, -100, true, Left::before},  // still loading: lost
                      TearCase{&kW29C, Work::erase, 12'500, true, Left::torn},
                      TearCase{&kMX29F, Work::erase, 1'000'000, true, Left::torn},
                      TearCase{&kAT49F, Work::erase, 9'999'999, true, Left::torn},
                      TearCase{&kAT49F, Work::erase, 2'500'000, false, Left::done},
                      TearCase{&kSST39SF, Work::byte, 5, true, Left::torn},
                      TearCase{&kSST39SF, Work::erase, 35'000, true, Left::torn},
                      TearCase{&kAM29F, Work::byte, 3, true, Left::torn},
                      TearCase{&kAM29F, Work::erase, 4'000'000, true, Left::torn},
                      TearCase{&kAT29C, Work::page, 5'000, true, Left::torn},
                      TearCase{&kAT29C, Work::page, -50, true, Left::before},  // still loading: lost
                      TearCase{&kAT29C, Work::erase, 10'000, true, Left::torn}));

// A cut that comes with a count of doublewords tears the same way: the
// erase command is the sixth cycle, cut right after it.
TEST(PowerCutAtATime, ACountedCutTearsToo) {
    MachineConfig cfg = machine_with({card_with("AT49F", {}, patterned())});
    cfg.power_cut_after_out32 = 6;
    cfg.power_cut_tear = true;
    Bus b(kAT49F, cfg);
    EXPECT_THROW(b.erase(), PowerCut);
    EXPECT_EQ(b.flash(), patterned());
}

}  // namespace
}  // namespace vv::sim::test
