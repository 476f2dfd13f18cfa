// Batch mode ended by a signal in the middle of a card's update: the update
// runs to its end, its result line is written, the next card is left alone,
// and the shell sees the signal.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/machine_file.h"
#include "support/rom_image.h"
#include "support/child_program.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "term/trace_tap.h"

namespace vv::test {
namespace {

namespace fs = std::filesystem;

TEST(BatchSignals, TheCardBeingUpdatedFinishesAndReports) {
    TempDir temp("vv-batch-signal");
    const fs::path& dir = temp.path();
    fs::create_directories(dir / "floppy-a");
    const auto image = make_rom(32768, 0x40);
    const auto older = make_rom(131072, 0x40, true, true, 5);
    write_bytes(dir / "floppy-a" / "KVX66.BIN", image);
    write_bytes(dir / "card0.rom", older);
    write_bytes(dir / "card1.rom", older);
    // ROMs mapped by the firmware: the end must put back what it found.
    standard_machine({{.rom_base = 0xFEC00001}, {.rom_base = 0xFED00000}})
        .write(dir / "machine.json");

    TraceTap trace(dir / "trace.fifo", "00555510");  // the first card's chip erase
    const pid_t pid = start_sim(dir, {"--machine", "machine.json", "--trace", "trace.fifo", "--", "/f",
                                  "a:\\kvx66.bin", "/v"});
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!trace.at_marker() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(trace.at_marker());
    ASSERT_EQ(kill(pid, SIGINT), 0);
    // Taken by the program's handler while it is still held at the erase.
    while (signal_pending(pid, SIGINT) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    trace.go_on();

    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    const auto out = read_bytes(dir / "out");
    EXPECT_EQ(std::string(out.begin(), out.end()), "Updating card 1 of 2..Pass!\n\n");
    std::vector<uint8_t> programmed(131072, 0xFF);
    std::copy(image.begin(), image.end(), programmed.begin());
    EXPECT_EQ(read_bytes(dir / "card0.rom"), programmed);
    EXPECT_EQ(read_bytes(dir / "card1.rom"), older);

    // Both cards as found: the one updated and the one only counted.
    while (!trace.finished() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::map<std::string, std::string> last;
    std::istringstream lines(trace.text());
    for (std::string l; std::getline(lines, l);) {
        if (l.rfind("cfgw ", 0) == 0 && l.size() == 25) last[l.substr(5, 7)] = l.substr(13, 4);
        if (l.rfind("out8 ", 0) == 0) last[l.substr(5, 4)] = l.substr(10, 2);
    }
    EXPECT_EQ(last["0040 32"], "FEC0");
    EXPECT_EQ(last["0040 30"], "0001");
    EXPECT_EQ(last["0048 32"], "FED0");
    EXPECT_EQ(last["0048 30"], "0000");
    EXPECT_EQ(last["D010"], "00");
    EXPECT_EQ(last["D110"], "00");
}

}  // namespace
}  // namespace vv::test
