// VEROVAVE.COM on boards as unforgiving as real PCs: A20 held on by either
// gate or by neither, NMI masked or not at start, a CMOS index port that
// reads back or not, and the big segment limits taken away at chosen window
// reads (a TSR or BIOS back from protected mode). The emulated PC ends the
// run with 98 when the program breaks one of its rules (a write to port 70h
// not followed by 71h, a keyboard-controller write with interrupts on, a
// fault handed to IRQ5's owner) or leaves anything changed at its end (a
// vector, a card register, an A20 gate, the NMI mask). Each run must pass
// with the very bus cycles of the same job on the plain board.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/rom_image.h"
#include "support/sim_harness.h"
#include "support/trace_files.h"

namespace vv::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct BoardCase {
    const char* name;
    const char* chip;
    std::vector<std::string> args;
    std::string a20 = "";           // "port92": the keyboard controller has no gate
    std::string a20_at_start = "";  // "keyboard", "port92"
    std::string nmi_at_start = "";  // "off"
    bool cmos_index_readable = true;
    std::vector<uint64_t> limit_losses = {};
    // An erase of a byte-programming chip polls millions of times: left to
    // the test command's build without sanitizers.
    bool heavy = false;
};

class Board : public SimFixture, public ::testing::WithParamInterface<BoardCase> {
protected:
    SimResult play(const BoardCase& c, bool plain, const std::filesystem::path& trace) {
        auto old = make_rom(32768, 0x40, true, true, 7);
        old.resize(131072, 0xFF);
        write_file("card0.rom", old);
        std::filesystem::create_directories(dir / "floppy-a");
        write_file("floppy-a/KVX66.BIN", make_rom(32768, 64));
        std::filesystem::remove(dir / "OLD.BIN");
        MachineFile m = standard_machine({MachineCard{c.chip}});
        if (!plain) {
            m.a20 = c.a20;
            m.a20_at_start = c.a20_at_start;
            m.nmi_at_start = c.nmi_at_start;
            m.cmos_index_readable = c.cmos_index_readable;
            m.limit_losses = c.limit_losses;
        }
        write_machine(m);
        return run(c.args, {.trace_to = trace, .dos = VV_DOS_COM});
    }
    TempDir traces_{"vv-board-traces"};
};

TEST_P(Board, LeftAsFoundWithTheBusCyclesOfThePlainBoard) {
    const BoardCase& c = GetParam();
    if (kSanitized && c.heavy) GTEST_SKIP() << "millions of status reads: run without sanitizers";
    const SimResult plain = play(c, true, traces_.path() / "plain.trace");
    ASSERT_EQ(plain.code, 0) << plain.err;
    const SimResult r = play(c, false, traces_.path() / "board.trace");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(first_trace_difference(traces_.path() / "plain.trace", traces_.path() / "board.trace"),
              "");
}

const std::vector<std::string> kUpdate = {"/v", "/f", "a:\\kvx66.bin"};
const std::vector<std::string> kBackup = {"/v", "/b", "old.bin"};

// Window reads of the MX29F update: 1,090 before its chip erase, whose
// status poll then reads some 7.8 million times; the W29C's ROM is read
// from its 40th read on by one instruction in a loop without interrupt
// calls.
INSTANTIATE_TEST_SUITE_P(
    Table, Board,
    ::testing::Values(
        BoardCase{.name = "a20_held_by_the_keyboard_controller", .chip = "W29C", .args = kUpdate,
                  .a20_at_start = "keyboard"},
        BoardCase{.name = "a20_held_by_port92", .chip = "W29C", .args = kUpdate,
                  .a20_at_start = "port92"},
        BoardCase{.name = "a20_only_through_port92", .chip = "W29C", .args = kUpdate,
                  .a20 = "port92"},
        BoardCase{.name = "a20_held_by_port92_on_a_port92_board", .chip = "W29C", .args = kBackup,
                  .a20 = "port92", .a20_at_start = "port92"},
        BoardCase{.name = "nmi_masked_at_start", .chip = "W29C", .args = kUpdate,
                  .nmi_at_start = "off"},
        BoardCase{.name = "cmos_index_write_only", .chip = "W29C", .args = kUpdate,
                  .cmos_index_readable = false},
        BoardCase{.name = "limits_lost_twice_in_one_read_loop", .chip = "W29C", .args = kBackup,
                  .limit_losses = {100, 200}},
        BoardCase{.name = "limits_lost_at_identification_and_programming", .chip = "W29C",
                  .args = kUpdate, .limit_losses = {1, 5, 1100, 20000, 40000}},
        BoardCase{.name = "limits_lost_twice_in_one_erase_poll", .chip = "MX29F", .args = kUpdate,
                  .limit_losses = {20, 1100, 1200, 7900000}, .heavy = true},
        BoardCase{.name = "every_rule_at_once", .chip = "AT49F", .args = kBackup,
                  .a20 = "port92", .a20_at_start = "port92", .nmi_at_start = "off",
                  .cmos_index_readable = false, .limit_losses = {3, 300, 301}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vv::test
