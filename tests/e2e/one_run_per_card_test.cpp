// Two runs at once on one card, the built-in program and the DOS program
// in either place: the second finds the card in use, says so and sends it
// nothing; the first, held at its chip erase meanwhile, updates the card as
// if it had been alone.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_program.h"
#include "support/files.h"
#include "support/machine_file.h"
#include "support/rom_image.h"
#include "support/temp_dir.h"
#include "term/trace_tap.h"

#ifndef VV_SIM_BINARY
#error "VV_SIM_BINARY must name the verovave-sim executable"
#endif

namespace vv::test {
namespace {

namespace fs = std::filesystem;

// The emulator's options before the program's "/f a:\kvx66.bin /v".
std::vector<std::string> batch_update(std::vector<std::string> options, bool dos) {
    if (dos) options.insert(options.end(), {"--dos", VV_DOS_COM});
    options.insert(options.end(), {"--", "/f", "a:\\kvx66.bin", "/v"});
    return options;
}

struct TwoRuns {
    const char* name;
    bool first_dos, second_dos;
};

class OneRunPerCard : public ::testing::TestWithParam<TwoRuns> {};

TEST_P(OneRunPerCard, TheSecondRunSendsTheCardNothingAndTheFirstCompletes) {
    const TwoRuns& c = GetParam();
    TempDir temp("vv-one-run");
    const fs::path& dir = temp.path();
    fs::create_directories(dir / "floppy-a");
    const auto image = make_rom(32768, 0x40);
    const auto older = make_rom(131072, 0x40, true, true, 5);
    write_bytes(dir / "floppy-a" / "KVX66.BIN", image);
    write_bytes(dir / "card0.rom", older);
    standard_machine({{"W29C", 64}}).write(dir / "machine.json");

    TraceTap trace(dir / "trace.fifo", "00555510");  // the first run's chip erase
    const pid_t first =
        start_sim(dir, batch_update({"--machine", "machine.json", "--trace", "trace.fifo"}, c.first_dos));
    ASSERT_GT(first, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!trace.at_marker() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(trace.at_marker());

    std::vector<std::string> argv{VV_SIM_BINARY};
    const auto rest = batch_update({"--machine", (dir / "machine.json").string(), "--trace",
                                    (dir / "second.trace").string()},
                                   c.second_dos);
    argv.insert(argv.end(), rest.begin(), rest.end());
    const ProgramRun second = run_program(argv);
    EXPECT_EQ(second.code, 1) << second.err;
    // The DOS program cannot ask who holds the card.
    const std::string by = c.second_dos ? "another run" : "process " + std::to_string(first);
    EXPECT_EQ(second.out, "Fail: Talvero Quarn 66 card 1 (PCI 00:08.0) is in use by " + by + "!\n");
    EXPECT_EQ(read_text(dir / "second.trace"), "find 1C7E 4B34 0 -> F000 0040\n");
    EXPECT_EQ(read_bytes(dir / "card0.rom"), older);

    trace.go_on();
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << read_text(dir / "err");
    EXPECT_EQ(read_text(dir / "out"), "Updating card 1 of 1..Pass!\n\n");
    std::vector<uint8_t> programmed(131072, 0xFF);
    std::copy(image.begin(), image.end(), programmed.begin());
    EXPECT_EQ(read_bytes(dir / "card0.rom"), programmed);
}

INSTANTIATE_TEST_SUITE_P(Programs, OneRunPerCard,
                         ::testing::Values(TwoRuns{"built_in_twice", false, false},
                                           TwoRuns{"dos_second", false, true},
                                           TwoRuns{"dos_first", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vv::test
