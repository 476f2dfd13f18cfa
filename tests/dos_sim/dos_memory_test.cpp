// DOS memory blocks: allocation, freeing and resizing as INT 21h 48h, 49h
// and 4Ah answer them, with their error codes and the largest block left.
#include <gtest/gtest.h>

#include <vector>

#include "sim/dos_pc/dos_memory.h"

namespace vv::sim::dospc {
namespace {

// The arena of the tests: control block at 0x1000, memory up to 0x2000.
constexpr uint16_t kFirst = 0x1000;
constexpr uint16_t kEnd = 0x2000;
constexpr uint16_t kAll = kEnd - kFirst - 1;

enum class Op { allocate, free, resize };

struct Step {
    Op op;
    uint16_t segment;     // free, resize
    uint16_t paragraphs;  // allocate, resize
    uint16_t error;
    uint16_t result;  // the block (allocate) or the largest block (on kErrNoMemory)
};

struct MemoryCase {
    const char* name;
    std::vector<Step> steps;
};

class Blocks : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(Blocks, AnswerAsDos) {
    DosMemory memory(kFirst, kEnd);
    int n = 0;
    for (const Step& s : GetParam().steps) {
        ++n;
        DosMemory::Result r{};
        if (s.op == Op::allocate) r = memory.allocate(s.paragraphs);
        if (s.op == Op::free) r.error = memory.free(s.segment);
        if (s.op == Op::resize) r = memory.resize(s.segment, s.paragraphs);
        EXPECT_EQ(r.error, s.error) << "step " << n;
        if (s.op == Op::allocate && s.error == 0) {
            EXPECT_EQ(r.segment, s.result) << "step " << n;
        }
        if (s.error == kErrNoMemory) {
            EXPECT_EQ(r.largest, s.result) << "step " << n;
        }
    }
}

// Each block is preceded by its control block: a block of N paragraphs at S
// puts the next block at S + N + 1.
INSTANTIATE_TEST_SUITE_P(
    Table, Blocks,
    ::testing::Values(
        MemoryCase{"first_fit_in_address_order",
                   {{Op::allocate, 0, 0x10, 0, 0x1001}, {Op::allocate, 0, 0x20, 0, 0x1012}}},
        MemoryCase{"too_much_tells_the_largest", {{Op::allocate, 0, 0xFFFF, kErrNoMemory, kAll}}},
        MemoryCase{"all_of_it_exactly",
                   {{Op::allocate, 0, kAll, 0, 0x1001}, {Op::allocate, 0, 1, kErrNoMemory, 0}}},
        MemoryCase{"a_freed_block_is_used_again",
                   {{Op::allocate, 0, 0x10, 0, 0x1001},
                    {Op::allocate, 0, 0x10, 0, 0x1012},
                    {Op::free, 0x1001, 0, 0, 0},
                    {Op::allocate, 0, 0x08, 0, 0x1001}}},
        MemoryCase{"freed_neighbours_join",
                   {{Op::allocate, 0, 0x10, 0, 0x1001},
                    {Op::allocate, 0, 0x10, 0, 0x1012},
                    {Op::allocate, 0, 0x10, 0, 0x1023},
                    {Op::free, 0x1001, 0, 0, 0},
                    {Op::free, 0x1012, 0, 0, 0},
                    {Op::allocate, 0, 0x21, 0, 0x1001}}},
        MemoryCase{"free_of_no_block",
                   {{Op::allocate, 0, 0x10, 0, 0x1001},
                    {Op::free, 0x1002, 0, kErrBadBlock, 0},
                    {Op::free, 0x1001, 0, 0, 0},
                    {Op::free, 0x1001, 0, kErrBadBlock, 0}}},
        MemoryCase{"shrinking_gives_the_rest_back",
                   {{Op::allocate, 0, kAll, 0, 0x1001},
                    {Op::resize, 0x1001, 0x100, 0, 0},
                    {Op::allocate, 0, 0x10, 0, 0x1102}}},
        MemoryCase{"growing_into_the_free_block_behind",
                   {{Op::allocate, 0, 0x10, 0, 0x1001},
                    {Op::resize, 0x1001, 0x40, 0, 0},
                    {Op::allocate, 0, 0x10, 0, 0x1042}}},
        MemoryCase{"growing_past_a_used_block_fails_with_what_fits",
                   {{Op::allocate, 0, 0x10, 0, 0x1001},
                    {Op::allocate, 0, 0x10, 0, 0x1012},
                    {Op::resize, 0x1001, 0x11, kErrNoMemory, 0x10}}},
        MemoryCase{"growing_past_the_end_fails_with_what_fits",
                   {{Op::allocate, 0, 0x10, 0, 0x1001},
                    {Op::resize, 0x1001, 0xFFFF, kErrNoMemory, kAll}}},
        MemoryCase{"resizing_no_block", {{Op::resize, 0x1001, 0x10, kErrBadBlock, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vv::sim::dospc
