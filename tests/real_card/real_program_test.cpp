// The real verovave executable, its own port instructions and window reads
// included, through whole updates against the emulated card, compared with
// verovave-sim on the same machine: the same output, the same flash and the
// same bus cycles.
#include <gtest/gtest.h>

#include <map>

#include "real_card/card_bench.h"
#include "support/files.h"
#include "support/rom_image.h"
#include "support/sim_harness.h"
#include "support/text.h"
#include "support/trace_files.h"

namespace vv::test {
namespace {

// The port and memory cycles and configuration writes. Configuration reads
// differ by design: libpci reads whole headers, the program reads BARs at
// card selection, and Linux finds devices without a find call.
bool bus_cycle(const std::string& line) {
    return line.rfind("find ", 0) != 0 && line.rfind("cfgr ", 0) != 0;
}

class RealProgram : public SimFixture {
protected:
    void SetUp() override {
        const std::string why = real_program_unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        SimFixture::SetUp();
        std::filesystem::create_directory(dir / "floppy-a");
        twin_ = std::make_unique<TempDir>("vv-real-twin");
        traces_ = std::make_unique<TempDir>("vv-real-traces");
    }
    // Where each program's trace is left: beside the machine folders.
    std::filesystem::path sim_trace() const { return traces_->path() / "sim.trace"; }
    std::filesystem::path real_trace() const { return traces_->path() / "real.trace"; }
    // Both programs with `args`, each on its own copy of the machine folder:
    // both must end with 0 and give the same output and bus cycles.
    void run_both(const std::vector<std::string>& args) {
        std::filesystem::copy(dir, real_dir(), std::filesystem::copy_options::recursive |
                                                   std::filesystem::copy_options::overwrite_existing);
        const SimResult sim = run(args, {.trace_to = sim_trace()});
        const ProgramRun real =
            run_real_program(real_dir() / "machine.json", real_dir(), args, real_trace());

        ASSERT_EQ(sim.code, 0) << sim.err;
        EXPECT_EQ(real.code, 0) << real.err;
        EXPECT_EQ(real.out, sim.out);
        EXPECT_EQ(first_trace_difference(real_trace(), sim_trace(), bus_cycle), "");
    }
    // The real program's copy of the machine folder.
    std::filesystem::path real_dir() const { return twin_->path(); }
    std::unique_ptr<TempDir> twin_, traces_;
};

struct UpdateCase {
    const char* name;
    const char* chip;
    Json faults{};
};

class RealUpdate : public RealProgram, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(RealUpdate, SameCyclesAndFlashAsTheEmulator) {
    const UpdateCase& c = GetParam();
    write_file("card0.rom", make_rom(131072, 0, true, true, 7));
    write_file("kvx66.bin", make_rom(32768, 0x40));
    write_machine(standard_machine({{.chip = c.chip, .rom_kb = 64, .faults = c.faults}}));
    ASSERT_NO_FATAL_FAILURE(run_both({"/f", "kvx66.bin", "/v"}));
    EXPECT_EQ(read_bytes(real_dir() / "card0.rom"), read_file("card0.rom"));
}

// Each erase status read is a trap here: the MX29F's erase is polled some
// nine million times (minutes under the sanitizers); the AT49F's, four
// times as many, is left to the emulator's own tests. A page whose load
// stops half way (the program paused) is sent again and the update passes,
// as in the emulator.
INSTANTIATE_TEST_SUITE_P(Chips, RealUpdate,
                         ::testing::Values(UpdateCase{"W29C", "W29C"},
                                           UpdateCase{"W29C_page_load_interrupted", "W29C",
                                                      {{"load_timeout_pages", {3}}}},
                                           UpdateCase{"MX29F", "MX29F"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A backup of every card (/b): the same file and bus cycles as the emulator.
TEST_F(RealProgram, BackupGivesTheEmulatorsFileAndCycles) {
    const auto flash = make_rom(131072, 0, true, true, 7);
    write_file("card0.rom", flash);
    write_machine(standard_machine({{.chip = "MX29F", .rom_kb = 64}}));
    ASSERT_NO_FATAL_FAILURE(run_both({"/b", "old#.bin", "/v"}));
    ASSERT_TRUE(exists("old1.bin"));
    EXPECT_EQ(read_bytes(real_dir() / "old1.bin"), read_file("old1.bin"));
}

// A card the firmware gave no I/O space stops before any port output, with
// the one line that says so; its flash is untouched.
class RealUnassigned : public RealProgram, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(RealUnassigned, StopsBeforeAnyPortOutput) {
    const auto old = make_rom(131072, 0, true, true, 7);
    write_file("card0.rom", old);
    write_file("kvx66.bin", make_rom(32768, 0x40));
    write_machine(standard_machine({{.io_base = GetParam()}}));
    const ProgramRun real =
        run_real_program(dir / "machine.json", dir, {"/f", "kvx66.bin", "/v"}, real_trace());
    EXPECT_EQ(real.code, 1) << real.err;
    EXPECT_NE(real.err.find("the card at 0000:00:08.0 "), std::string::npos) << real.err;
    for (const std::string& line : lines_of(read_text(real_trace())))
        EXPECT_NE(line.substr(0, 3), "out") << line;
    EXPECT_EQ(read_file("card0.rom"), old);
}

INSTANTIATE_TEST_SUITE_P(Bases, RealUnassigned, ::testing::Values(0x0000, 0xFFFE));

// A configuration write the kernel refuses while the card is sized: a
// hardware error in one line, and the clean-up, which writes the card again,
// neither throws nor aborts. The card's ROM base register, its decoding (off
// when found, turned on for the run) and its power setting are put back.
TEST_F(RealProgram, RefusedConfigWriteIsAHardwareErrorAndTheCardIsPutBack) {
    const auto old = make_rom(131072, 0, true, true, 7);
    write_file("card0.rom", old);
    write_file("kvx66.bin", make_rom(32768, 0x40));
    write_machine(standard_machine({{.faults = {{"config_write_fails", {"0x32"}}}}}));
    const ProgramRun real =
        run_real_program(dir / "machine.json", dir, {"/f", "kvx66.bin"}, real_trace(), true);
    EXPECT_EQ(real.code, 6) << real.err;
    EXPECT_EQ(real.out, "");
    const auto said = lines_of(real.err);
    ASSERT_EQ(said.size(), 1u) << real.err;
    EXPECT_NE(said[0].find("configuration register 0x32 of 0000:00:08.0"), std::string::npos)
        << said[0];
    // The last value each register of the card was given.
    std::map<std::string, std::string> last;
    for (const std::string& line : lines_of(read_text(real_trace())))
        if (line.rfind("cfgw 0040 ", 0) == 0 && line.size() == 25 && line.substr(21) == "0000")
            last[line.substr(10, 2)] = line.substr(13, 4);
    EXPECT_EQ(last["30"], "0000");  // as found, after the sizing pattern
    EXPECT_EQ(last.count("32"), 0u);  // the refused write changed nothing to put back
    EXPECT_EQ(last["04"], "0000");  // decoding off again
    EXPECT_EQ(read_file("card0.rom"), old);
}

}  // namespace
}  // namespace vv::test
