// The signature last: the order of the header kilobyte's bus cycles, and
// power cuts swept over every one of them and sampled across the rest of
// the update. 0x55 0xAA at offset 0 must mean the whole image is there, and
// an update from whatever was left must succeed.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/operations.h"
#include "image/update.h"
#include "support/rom_image.h"
#include "support/sim_bench.h"

namespace vv {
namespace {

using test::make_rom;
using test::standard_machine;
using test::SimBench;

struct SweepCase {
    const char* chip;
    uint64_t header_cycles;  // bus cycles that program the header kilobyte
};

class PowerCutSweep : public ::testing::TestWithParam<SweepCase> {
protected:
    const std::vector<uint8_t> image = make_rom(16384, 0x20);
    const std::vector<uint8_t> older = make_rom(131072, 0x40, true, true, 5);

    std::vector<uint8_t> expected() const {
        std::vector<uint8_t> f(131072, 0xFF);
        std::copy(image.begin(), image.end(), f.begin());
        return f;
    }

    // The card's flash after an update from `start`, cut at bus cycle `cut`
    // (0: never), and the update's result when it was not cut.
    std::vector<uint8_t> update_from(const std::vector<uint8_t>& start, uint64_t cut,
                                     uint8_t* result = nullptr, uint64_t* cycles = nullptr) {
        SimBench b;
        b.write_file("IMG.BIN", image);
        b.write_file("card0.rom", start);
        test::MachineFile machine = standard_machine({{GetParam().chip, 64}});
        if (cut != 0) machine.faults = test::power_cut_after(cut);
        vv::Run& run = b.start(machine, "img.bin<Enter>");
        try {
            const uint8_t r = static_cast<uint8_t>(update_card(run));
            if (result != nullptr) *result = r;
        } catch (const sim::PowerCut&) {
            if (result != nullptr) *result = 0xFF;
        }
        if (cycles != nullptr) *cycles = b.platform().out32_count;
        return b.flash();
    }
};

// Every bus cycle of an update is watched: what the chip holds right after
// it is what a power cut there would leave (the machine stops at that cycle
// and keeps its array). Real cuts, each followed by a new update, are then
// made at points spread over the header kilobyte and the rest.
TEST_P(PowerCutSweep, NoSignatureOverAnUnfinishedRom) {
    uint64_t total = 0;
    {
        SimBench b;
        b.write_file("IMG.BIN", image);
        b.write_file("card0.rom", older);
        vv::Run& run = b.start(standard_machine({{GetParam().chip, 64}}), "img.bin<Enter>");
        const std::vector<uint8_t>& array = b.machine().card(0).chip()->contents();
        uint64_t unsafe = 0;
        b.platform().after_out32 = [&] {
            if (array[0] == 0x55 && array[1] == 0xAA && array != older && array != expected())
                ++unsafe;
        };
        ASSERT_EQ(update_card(run), Result::RES_PASS);
        EXPECT_EQ(unsafe, 0u) << "bus cycles after which a valid signature stood over a mixed ROM";
        EXPECT_EQ(b.flash(), expected());
        total = b.platform().out32_count;
    }

    const uint64_t window = GetParam().header_cycles;
    std::set<uint64_t> cuts;
    for (uint64_t n = total - 5; n <= total; ++n) cuts.insert(n);
    for (uint64_t k = 1; k <= 6; ++k) cuts.insert(total - window * k / 7);
    for (uint64_t k = 1; k <= 6; ++k) cuts.insert((total - window) * k / 7);

    uint8_t result = 0;
    int redo = 0;
    for (const uint64_t cut : cuts) {
        const auto left = update_from(older, cut, &result);
        ASSERT_EQ(result, 0xFF) << "not cut at " << cut << " of " << total;
        if (left[0] == 0x55 && left[1] == 0xAA) {
            ASSERT_TRUE(left == expected() || left == older) << "cut at " << cut << " of " << total;
        }
        if (++redo % 3 == 0 || cut == total - 1) {
            EXPECT_EQ(update_from(left, 0, &result), expected()) << "redo after cut " << cut;
            EXPECT_EQ(result, static_cast<uint8_t>(Result::RES_PASS));
        }
    }
}

// The order itself: after every block, the header kilobyte from its far
// end, the signature's program units last (0xAA before 0x55 byte by byte).
TEST_P(PowerCutSweep, TheSignatureReachesTheChipLast) {
    SimBench b;
    b.write_file("IMG.BIN", image);
    vv::Run& run = b.start(standard_machine({{GetParam().chip, 64}}), "img.bin<Enter>");
    std::vector<uint32_t> cycles;
    b.platform().out32_log = &cycles;
    ASSERT_EQ(update_card(run), Result::RES_PASS);
    // The data cycles: those after each unlocked program command.
    const bool mx = run.ROM_NUMBER == RomNumber::ROM_MX29F;
    const uint32_t a1 = mx ? 0x555 : 0x5555, a2 = mx ? 0x2AA : 0x2AAA;
    const bool pages = run.ROM_NUMBER == RomNumber::ROM_WIN29C;
    std::vector<uint32_t> offsets;
    for (size_t k = 2; k + 1 < cycles.size(); ++k)
        if (cycles[k - 2] == (a1 << 8 | 0xAA) && cycles[k - 1] == (a2 << 8 | 0x55) &&
            cycles[k] == (a1 << 8 | 0xA0))
            for (size_t d = k + 1; d <= k + (pages ? 128 : 1); ++d) offsets.push_back(cycles[d] >> 8);
    ASSERT_EQ(offsets.size(), 16384u + 1024u);
    std::vector<uint32_t> header(offsets.begin() + 16384, offsets.end());
    std::vector<uint32_t> expected;
    const uint32_t head = pages ? 128 : 2;
    for (uint32_t o = head; o < 1024; ++o) expected.push_back(o);
    if (pages) {
        for (uint32_t o = 0; o < 128; ++o) expected.push_back(o);
    } else {
        expected.push_back(1);
        expected.push_back(0);
    }
    EXPECT_EQ(header, expected);
}

INSTANTIATE_TEST_SUITE_P(Families, PowerCutSweep,
                         ::testing::Values(SweepCase{"W29C", 8 * (3 + 128)},
                                           SweepCase{"MX29F", 1024 * 4},
                                           SweepCase{"AT49F", 1024 * 4}),
                         [](const auto& info) { return std::string(info.param.chip); });

}  // namespace
}  // namespace vv
