// The signature last: the order of the header kilobyte's bus cycles, and
// power cuts swept over every one of them and sampled across the rest of
// the update. 0x55 0xAA at offset 0 must mean the whole image is there, and
// an update from whatever was left must succeed.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "app/operations.h"
#include "flash/card_bus.h"
#include "flash/drivers.h"
#include "flash/flashsub.h"
#include "image/update.h"
#include "support/families.h"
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
    // A W29C rewrites the signature's page as a whole, and a cut while it
    // programs leaves 0x55 0xAA over the page's erased second half: no order
    // of writes avoids that last window.
    bool torn_signature_page;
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

    // The card's flash after an update from `start` on a machine with
    // `faults` (a power cut, or none), and the update's result: 0xFF when
    // the power was cut.
    std::vector<uint8_t> update_from(const std::vector<uint8_t>& start, const test::Json& faults,
                                     uint8_t* result) {
        SimBench b;
        b.write_file("IMG.BIN", image);
        b.write_file("card0.rom", start);
        test::MachineFile machine = standard_machine({{GetParam().chip, 64}});
        machine.faults = faults;
        vv::Run& run = b.start(machine, "img.bin<Enter>");
        try {
            *result = static_cast<uint8_t>(update_card(run));
        } catch (const sim::PowerCut&) {
            *result = 0xFF;
        }
        return b.flash();
    }

    // The modeled time after each bus cycle of an update from the older
    // ROM, and where its phases begin.
    struct Timeline {
        std::vector<uint64_t> at_us;  // every cycle of the run, start-up's included
        size_t first = 0;             // the update's first cycle
        size_t erase = 0;             // the chip erase command
        uint64_t end_us = 0;          // the update's end
    };
    Timeline timeline() {
        SimBench b;
        b.write_file("IMG.BIN", image);
        b.write_file("card0.rom", older);
        vv::Run& run = b.start(standard_machine({{GetParam().chip, 64}}), "img.bin<Enter>");
        Timeline t;
        std::vector<uint32_t> cycles;
        b.platform().out32_log = &cycles;
        b.platform().after_out32 = [&] { t.at_us.push_back(b.machine().now_ns() / 1000); };
        t.first = b.platform().out32_count;
        // Start-up's cycles took their time too.
        t.at_us.assign(t.first, 0);
        cycles.assign(t.first, 0);
        EXPECT_EQ(update_card(run), Result::RES_PASS);
        t.end_us = b.machine().now_ns() / 1000;
        const uint32_t a1 = family_for(run.ROM_NUMBER)->A1;
        t.erase = static_cast<size_t>(std::find(cycles.begin(), cycles.end(), a1 << 8 | 0x10) - cycles.begin());
        return t;
    }

    // A valid signature stands only over the old ROM untouched or the new
    // one whole (or, on a W29C, the new one but for its last page's tear).
    bool safe(const std::vector<uint8_t>& flash) const {
        if (!(flash[0] == 0x55 && flash[1] == 0xAA) || flash == older || flash == expected())
            return true;
        std::vector<uint8_t> torn = expected();
        std::fill(torn.begin() + 64, torn.begin() + 128, 0xFF);
        return GetParam().torn_signature_page && flash == torn;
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
        const auto left = update_from(older, test::power_cut_after(cut), &result);
        ASSERT_EQ(result, 0xFF) << "not cut at " << cut << " of " << total;
        if (left[0] == 0x55 && left[1] == 0xAA) {
            ASSERT_TRUE(left == expected() || left == older) << "cut at " << cut << " of " << total;
        }
        if (++redo % 3 == 0 || cut == total - 1) {
            EXPECT_EQ(update_from(left, {}, &result), expected()) << "redo after cut " << cut;
            EXPECT_EQ(result, static_cast<uint8_t>(Result::RES_PASS));
        }
    }
}

// The order itself: the old signature made invalid before the erase, then
// every block, the header kilobyte from its far end, the signature's
// program units last (0xAA before 0x55 byte by byte).
TEST_P(PowerCutSweep, TheSignatureReachesTheChipLast) {
    SimBench b;
    b.write_file("IMG.BIN", image);
    b.write_file("card0.rom", older);
    vv::Run& run = b.start(standard_machine({{GetParam().chip, 64}}), "img.bin<Enter>");
    std::vector<uint32_t> cycles;
    b.platform().out32_log = &cycles;
    ASSERT_EQ(update_card(run), Result::RES_PASS);
    // The data cycles: those after each unlocked program command.
    const ChipFamily& f = *family_for(run.ROM_NUMBER);
    const uint32_t a1 = f.A1, a2 = f.A2;
    const bool pages = f.program_unit > 1;
    std::vector<uint32_t> offsets;
    std::vector<size_t> sent_at;  // the index of each data cycle
    for (size_t k = 2; k + 1 < cycles.size(); ++k)
        if (cycles[k - 2] == (a1 << 8 | 0xAA) && cycles[k - 1] == (a2 << 8 | 0x55) &&
            cycles[k] == (a1 << 8 | 0xA0))
            for (size_t d = k + 1; d <= k + (pages ? 128 : 1); ++d) {
                offsets.push_back(cycles[d] >> 8);
                sent_at.push_back(d);
            }
    const size_t erase = static_cast<size_t>(
        std::find(cycles.begin(), cycles.end(), a1 << 8 | 0x10) - cycles.begin());
    // First the old signature is made invalid: the units that hold it, with
    // 0x00 in bytes 0 and 1 and the rest of a page as the chip held it.
    const uint32_t head = pages ? 128 : 2;
    ASSERT_EQ(offsets.size(), head + 16384u + 1024u);
    for (uint32_t o = 0; o < head; ++o) {
        EXPECT_EQ(offsets[o], o);
        EXPECT_EQ(cycles[sent_at[o]] & 0xFF, o < 2 ? 0x00 : older[o]) << o;
    }
    EXPECT_LT(sent_at[head - 1], erase);
    EXPECT_GT(sent_at[head], erase);
    std::vector<uint32_t> header(offsets.begin() + head + 16384, offsets.end());
    std::vector<uint32_t> expected;
    for (uint32_t o = head; o < 1024; ++o) expected.push_back(o);
    if (pages) {
        for (uint32_t o = 0; o < 128; ++o) expected.push_back(o);
    } else {
        expected.push_back(1);
        expected.push_back(0);
    }
    EXPECT_EQ(header, expected);
}

// Power cuts at modeled times that tear the work under way, in every phase
// of the update: the signature's removal, the erase, the block, the header.
// Each cut is followed by a new update, which must succeed.
TEST_P(PowerCutSweep, NoSignatureOverAnUnfinishedRomWhenTheCutTears) {
    const Timeline t = timeline();
    std::set<uint64_t> cuts;
    // Right after a cycle, and half-way to the next: inside a busy period
    // wherever one follows.
    const auto sample = [&](size_t from, size_t to, size_t n) {
        for (size_t k = 0; k < n; ++k) {
            const size_t i = from + (to - from) * k / n;
            cuts.insert(t.at_us[i]);
            cuts.insert((t.at_us[i] + t.at_us[i + 1]) / 2);
        }
    };
    // Inside every wait between two cycles: where a program runs.
    const auto waits = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const uint64_t gap = t.at_us[i + 1] - t.at_us[i];
            if (gap <= 2) continue;
            for (const uint64_t into : {uint64_t{2}, gap / 4, gap / 2}) cuts.insert(t.at_us[i] + into);
        }
    };
    sample(t.first, t.erase, 6);  // the signature's removal
    waits(t.first, t.erase);
    const uint64_t erase_us = t.at_us[t.erase + 1] - t.at_us[t.erase];
    for (uint64_t k = 0; k <= 8; ++k) cuts.insert(t.at_us[t.erase] + 1 + (erase_us - 2) * k / 8);
    const size_t header = t.at_us.size() - GetParam().header_cycles;
    sample(t.erase + 1, header, 6);  // the block
    sample(header, t.at_us.size() - 8, 6);
    sample(t.at_us.size() - 8, t.at_us.size() - 1, 7);  // the units holding the signature
    waits(t.at_us.size() - 8, t.at_us.size() - 1);
    for (uint64_t k = 0; k < 6; ++k) cuts.insert(t.at_us.back() + (t.end_us - t.at_us.back()) * k / 6);

    for (const uint64_t cut : cuts) {
        uint8_t result = 0;
        const auto left = update_from(older, test::power_cut_at(cut, true), &result);
        ASSERT_EQ(result, 0xFF) << "not cut at " << cut << " us";
        EXPECT_TRUE(safe(left)) << "cut at " << cut << " us";
        EXPECT_EQ(update_from(left, {}, &result), expected()) << "redo after the cut at " << cut << " us";
        EXPECT_EQ(result, static_cast<uint8_t>(Result::RES_PASS));
    }
}

// Without the signature's removal the erase window is unsafe: the driver's
// erase alone, cut half-way with its work torn, leaves the old first
// kilobyte, 0x55 0xAA included, over a ROM whose top is erased.
TEST_P(PowerCutSweep, AnEraseCutShortKeepsTheOldSignature) {
    const auto erase = [&](const test::Json& faults, uint64_t* started_us) {
        SimBench b;
        b.write_file("card0.rom", older);
        test::MachineFile machine = standard_machine({{GetParam().chip, 64}});
        machine.faults = faults;
        vv::Run& run = b.start(machine);
        b.platform().after_out32 = [&] { *started_us = b.machine().now_ns() / 1000; };
        EXPECT_EQ(flash_enable_flash_memory_access(run.flash), CardStatus::ok);
        try {
            CardBus bus(run.flash);
            (void)chip_erase(bus, *family_for(run.ROM_NUMBER));
        } catch (const sim::PowerCut&) {
        }
        return std::pair{b.flash(), b.machine().now_ns() / 1000};
    };
    uint64_t started = 0;
    const uint64_t ended = erase({}, &started).second;
    // Half-way through the chip's busy period, which may end long before
    // the driver's fixed wait does.
    uint64_t erase_us = ended - started;
    for (const test::Family& f : test::kFamilies)
        if (std::string(f.name) == GetParam().chip) erase_us = std::min(erase_us, f.erase_ns / 1000);
    const auto left = erase(test::power_cut_at(started + erase_us / 2, true), &started).first;
    EXPECT_EQ(left[0], 0x55);
    EXPECT_EQ(left[1], 0xAA);
    EXPECT_FALSE(safe(left));
}

// Each family's header kilobyte is 1024 / unit program commands of three
// unlock cycles and `unit` data cycles.
std::vector<SweepCase> sweep_cases() {
    std::vector<SweepCase> cases;
    for (const test::Family& f : test::kFamilies) {
        const uint32_t unit = family_for(f.code)->program_unit;
        cases.push_back(SweepCase{f.name, 1024 / unit * (3 + unit), unit > 1});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Families, PowerCutSweep, ::testing::ValuesIn(sweep_cases()),
                         [](const auto& info) { return std::string(info.param.chip); });

}  // namespace
}  // namespace vv
