// The chip family tables checked against themselves and each other: the
// core's (what the drivers do), the emulator's (what the parts do) and the
// test toolkit's list (what every family-wide test runs over). A new
// family missing from one of them, or a row that disagrees, fails here.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "flash/chips.h"
#include "sim/machine/chip_descriptor.h"
#include "support/families.h"

namespace vv {
namespace {

using sim::ChipDescriptor;

const ChipDescriptor& model_of(const test::Family& row) {
    const ChipDescriptor* d = sim::find_chip_descriptor(row.name);
    EXPECT_NE(d, nullptr) << row.name << " has no emulated part";
    return d != nullptr ? *d : sim::kForeignChip;
}

TEST(FamilyTables, EachCoreRowIsWholeInItself) {
    for (const ChipFamily& f : kChipFamilies) {
        SCOPED_TRACE(f.name);
        uint32_t total = 0;
        bool ended = false;
        for (const EraseRegion& r : f.regions) {
            if (r.count == 0) {
                ended = true;
                continue;
            }
            EXPECT_FALSE(ended) << "a region after the end of the list";
            EXPECT_GT(r.size, 0u);
            EXPECT_EQ(r.size % f.program_unit, 0u) << "a region that splits a program unit";
            total += r.size * r.count;
        }
        EXPECT_EQ(total, f.size) << "the erase regions do not add up to the chip";
        EXPECT_LE(f.size, kLargestChip);
        EXPECT_LT(f.A1, f.size);
        EXPECT_LT(f.A2, f.size);
        EXPECT_NE(f.A1, f.A2);
        EXPECT_GE(f.program_unit, 1u);
        EXPECT_EQ(f.size % f.program_unit, 0u);
        EXPECT_GE(f.program_tries, 1);
        EXPECT_NE(f.code, RomNumber::ROM_UNKNOWN);
        EXPECT_NE(std::string(f.times.datasheet), "");
        // The waits, in delay units of about 1 us, cover the datasheet's times.
        EXPECT_GE(f.id_wait, f.times.id_us);
        // A family told by another row's codes is sent that row's cycles:
        // they must be its own sequence, waited long enough for it.
        if (f.id_read_by != RomNumber::ROM_UNKNOWN) {
            const ChipFamily* by = family_for(f.id_read_by);
            ASSERT_NE(by, nullptr);
            EXPECT_EQ(by->A1, f.A1);
            EXPECT_EQ(by->A2, f.A2);
            EXPECT_EQ(by->long_id_entry, f.long_id_entry);
            EXPECT_GE(by->id_wait, f.times.id_us);
        }
        if (f.program_unit > 1) {
            EXPECT_GE(f.final_wait, f.times.program_max_us);
        }
    }
}

TEST(FamilyTables, IdsCodesAndNamesAreUnique) {
    std::set<std::pair<uint8_t, uint8_t>> ids, model_ids;
    std::set<RomNumber> codes;
    std::set<std::string> names, model_names;
    for (const ChipFamily& f : kChipFamilies) {
        EXPECT_TRUE(ids.insert({f.maker, f.device}).second) << f.name;
        EXPECT_TRUE(codes.insert(f.code).second) << f.name;
        EXPECT_TRUE(names.insert(f.name).second) << f.name;
    }
    for (const ChipDescriptor& d : sim::kChipDescriptors) {
        EXPECT_TRUE(model_ids.insert({d.maker, d.device}).second) << d.name;
        EXPECT_TRUE(model_names.insert(d.name).second) << d.name;
    }
}

// Every family of the core and every emulated part has its row in the
// toolkit's list, and every row has both.
TEST(FamilyTables, TheTestListHoldsEveryFamilyOnce) {
    std::set<RomNumber> listed;
    std::set<std::string> listed_parts;
    for (const test::Family& row : test::kFamilies) {
        EXPECT_NE(family_for(row.code), nullptr) << row.name << " is not in the core's table";
        EXPECT_TRUE(listed.insert(row.code).second) << row.name;
        EXPECT_TRUE(listed_parts.insert(row.name).second) << row.name;
        (void)model_of(row);
    }
    for (const ChipFamily& f : kChipFamilies) EXPECT_EQ(listed.count(f.code), 1u) << f.name;
    for (const ChipDescriptor& d : sim::kChipDescriptors)
        EXPECT_EQ(listed_parts.count(d.name), 1u) << d.name;
}

// What the driver is told of a family is what the emulated part does, and
// both are what the toolkit's datasheet row says.
TEST(FamilyTables, TheDriverFactsAreTheModelFacts) {
    for (const test::Family& row : test::kFamilies) {
        SCOPED_TRACE(row.name);
        const ChipFamily* core = family_for(row.code);
        ASSERT_NE(core, nullptr);
        const ChipDescriptor& model = model_of(row);
        EXPECT_EQ(core->maker, model.maker);
        EXPECT_EQ(core->device, model.device);
        EXPECT_EQ(core->maker, row.maker);
        EXPECT_EQ(core->device, row.device);
        // The unlock addresses fit the lines the part compares, and are its own.
        EXPECT_EQ(core->A1 & ~model.unlock_mask, 0u);
        EXPECT_EQ(core->A2 & ~model.unlock_mask, 0u);
        EXPECT_EQ(core->A1 & model.unlock_mask, model.unlock1);
        EXPECT_EQ(core->A2 & model.unlock_mask, model.unlock2);
        EXPECT_EQ(core->A1, row.a1);
        EXPECT_EQ(core->A2, row.a2);
        EXPECT_EQ(core->program_unit, model.page_size);
        EXPECT_EQ(core->size, sim::kChipSize);
        EXPECT_EQ(core->time_limit_bit, model.zero_to_one_sticks);
        EXPECT_EQ(core->time_limit_bit, row.time_limit_bit);
        EXPECT_EQ(core->long_id_entry, model.id_entry_after_80);
        EXPECT_EQ(uint64_t{core->times.id_us} * sim::kMicrosecond, model.id_pause_ns);
        EXPECT_EQ(uint64_t{core->times.program_max_us} * sim::kMicrosecond, model.program_max_ns);
        EXPECT_EQ(uint64_t{core->times.erase_max_us} * sim::kMicrosecond, model.erase_max_ns);
        // A lockable boot block lies where the part locks it.
        const uint32_t boot = region_start(*core, EraseKind::lockable_boot);
        EXPECT_EQ(boot, model.boot_block_base != 0 ? model.boot_block_base : core->size);
    }
}

}  // namespace
}  // namespace vv
