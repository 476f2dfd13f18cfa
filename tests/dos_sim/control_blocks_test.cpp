// DOS's memory control blocks lie in memory between the blocks: a program
// that writes past the end of its own (as the stack of a program that gave
// back too much of its memory does) destroys the next one. DOS then fails
// its memory calls and halts at its end; the emulated PC ends the run with
// 98 saying so.
#include <gtest/gtest.h>

#include "support/sim_harness.h"

namespace vv::test {
namespace {

struct OverrunCase {
    const char* name;
    const char* letter;  // OVERRUN.COM's choice
    int code;
    const char* err;
};

class ControlBlocks : public SimFixture, public ::testing::WithParamInterface<OverrunCase> {};

TEST_P(ControlBlocks, WrittenOverAsUnderDos) {
    const OverrunCase& c = GetParam();
    write_machine(MachineFile{.cards = {}, .drives = {{'C', {.dir = "."}}}});
    const auto r = run({c.letter}, {.dos = VV_OVERRUN_COM});
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.err, c.err);
}

// The program's PSP is at 0806h, so the block it keeps ends below 0826h.
INSTANTIATE_TEST_SUITE_P(
    Table, ControlBlocks,
    ::testing::Values(
        OverrunCase{"past_its_block", "p", 98,
                    "verovave-sim: the program ended with DOS's memory control block at 0826:0000 "
                    "written over: DOS halts (\"Memory allocation error\")\n"},
        OverrunCase{"last_byte_of_its_block", "e", 5, ""},
        OverrunCase{"memory_asked_for_meanwhile", "r", 7, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vv::test
