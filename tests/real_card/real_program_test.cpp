// The real verovave executable, its own port instructions and window reads
// included, through whole updates against the emulated card, compared with
// verovave-sim on the same machine: the same output, the same flash and the
// same bus cycles.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "real_card/card_bench.h"
#include "real_card/real_card_fixture.h"
#include "support/files.h"
#include "support/rom_image.h"
#include "support/sim_harness.h"
#include "support/text.h"
#include "support/trace_files.h"
#include "term/trace_tap.h"

namespace vv::test {
namespace {

// The port and memory cycles and configuration writes. Configuration reads
// differ by design: libpci reads whole headers, the program reads BARs at
// card selection, and Linux finds devices without a find call; the kernel's
// files and port grants are Linux's alone.
bool bus_cycle(const std::string& line) {
    return line.rfind("find ", 0) != 0 && line.rfind("cfgr ", 0) != 0 &&
           line.rfind("sys ", 0) != 0;
}

class RealProgram : public RealCardFixture {
protected:
    void SetUp() override {
        RealCardFixture::SetUp();
        if (IsSkipped()) return;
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
                                           UpdateCase{"MX29F", "MX29F"},
                                           UpdateCase{"SST39SF010A", "SST39SF010A"}),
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

// Two runs at once on one card: the second finds it locked, names the
// first, and writes nothing to it; the first, held at its chip erase
// meanwhile, updates the card as if it had been alone.
TEST_F(RealProgram, ASecondRunFindsTheCardInUse) {
    const auto old = make_rom(131072, 0, true, true, 7);
    const auto image = make_rom(16384, 0x20);  // one block: each port output is a trap here
    write_file("card0.rom", old);
    write_file("kvx66.bin", image);
    write_machine(standard_machine({{.chip = "W29C", .rom_kb = 64}}));
    const TempDir locks("vv-real-locks"), output("vv-real-first");
    const std::vector<std::string> args{"/f", "kvx66.bin", "/v"};

    TraceTap tap(traces_->path() / "first.fifo", "00555510");  // the first run's chip erase
    const pid_t first = start_real_program(dir / "machine.json", dir, args,
                                           traces_->path() / "first.fifo", locks.path(), output.path());
    ASSERT_GT(first, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!tap.at_marker() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(tap.at_marker());

    const ProgramRun second = run_real_program(dir / "machine.json", dir, args, real_trace(), locks.path());
    EXPECT_EQ(second.code, 1) << second.err;
    EXPECT_EQ(second.out, "Fail: Talvero Quarn 66 card 1 (PCI 00:08.0) is in use by process " +
                              std::to_string(first) + "!\n");
    for (const std::string& line : lines_of(read_text(real_trace())))
        EXPECT_EQ(line.substr(0, 5), "cfgr ") << line;
    EXPECT_EQ(read_file("card0.rom"), old);

    tap.go_on();
    const ProgramRun done = finish_program(first, output.path());
    EXPECT_EQ(done.code, 0) << done.err;
    EXPECT_EQ(done.out, "Updating card 1 of 1..Pass!\n\n");
    std::vector<uint8_t> programmed(131072, 0xFF);
    std::copy(image.begin(), image.end(), programmed.begin());
    EXPECT_EQ(read_file("card0.rom"), programmed);
}

}  // namespace
}  // namespace vv::test

namespace vv::test {
namespace {

// A link planted at the card's lock file, to a file or to nothing: the
// program refuses with one line before the card is touched, and nothing is
// created or changed where the link leads.
class RealLockLink : public RealProgram, public ::testing::WithParamInterface<bool> {};

TEST_P(RealLockLink, RefusedWithOneLine) {
    const bool target_there = GetParam();
    const auto old = make_rom(131072, 0, true, true, 7);
    write_file("card0.rom", old);
    write_file("kvx66.bin", make_rom(32768, 0x40));
    write_machine(standard_machine({{.chip = "W29C", .rom_kb = 64}}));
    const TempDir locks("vv-real-locks"), elsewhere("vv-real-elsewhere");
    const std::filesystem::path target = elsewhere / "target";
    if (target_there) write_bytes(target, {'x'});
    const std::string lock = (locks / "verovave-0000:00:08.0.lock").string();
    ASSERT_EQ(::symlink(target.c_str(), lock.c_str()), 0);

    const ProgramRun real =
        run_real_program(dir / "machine.json", dir, {"/f", "kvx66.bin", "/v"}, real_trace(), locks.path());
    EXPECT_EQ(real.code, 1);
    // The program sees the folder where the system's lock folder is.
    EXPECT_EQ(real.err,
              "verovave: cannot lock the card at 0000:00:08.0 for this run: "
              "/run/lock/verovave-0000:00:08.0.lock is a symbolic link; remove it and run verovave again\n");
    EXPECT_EQ(real.out, "");
    for (const std::string& line : lines_of(read_text(real_trace())))
        EXPECT_EQ(line.substr(0, 5), "cfgr ") << line;
    EXPECT_EQ(read_file("card0.rom"), old);
    if (target_there) {
        EXPECT_EQ(read_bytes(target), std::vector<uint8_t>{'x'});
    } else {
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, RealLockLink, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "to_a_file" : "to_nothing"; });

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
        run_real_program(dir / "machine.json", dir, {"/f", "kvx66.bin"}, real_trace(), {},
                         {.decoding_off = true});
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
