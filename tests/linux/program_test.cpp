// The verovave executable on this machine, and its installation.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <zlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "linux/linux_support.h"
#include "linux/privilege.h"
#include "support/child_program.h"
#include "support/files.h"
#include "support/help_text.h"
#include "support/rom_image.h"
#include "support/temp_dir.h"

namespace vv::lnx {
namespace {

// Runs the built executable as a child process and checks its exit code, standard output and
// standard error as a user would meet them. Where a test is about missing rights, the hardware
// capabilities are dropped before the program starts, so root gets the same result as anyone. The
// box test needs those rights and is skipped where the machine does not fit; it runs inside tmux
// because a screen has to be read and a key sent. The last test installs the build tree under a
// temporary prefix and inspects what arrived there.
const std::string kVerovave = VV_VEROVAVE;

TEST(Program, HelpWorksForAnyone) {
    const test::ProgramRun e = test::run_program({kVerovave, "/?"}, test::drop_hardware_capabilities);
    EXPECT_EQ(e.code, 0);
    // With the newline in the search a known line must end where expected, so text added after it
    // fails; additional lines would still pass.
    for (const std::string& line : test::kHelpLines)
        EXPECT_NE(e.out.find(line + "\n"), std::string::npos) << line << "\n" << e.out;
    EXPECT_EQ(e.err, "");
}

TEST(Program, WithoutPrivilegeOneLineAndExit1) {
    // The empty string stands for a start without arguments. With /f the expected line says
    // nothing of the file, so the refusal for missing rights has to win over anything about it.
    for (const char* mode : {"", "/f"}) {
        std::vector<std::string> argv = {kVerovave};
        if (*mode != '\0') argv.insert(argv.end(), {mode, "a:\\card.bin", "/v"});
        const test::ProgramRun e = test::run_program(argv, test::drop_hardware_capabilities);
        // 120 reports that the capabilities could not be dropped; it is asserted first so that it
        // is not taken for the program's own exit code.
        ASSERT_NE(e.code, 120) << "could not drop the capabilities";
        EXPECT_EQ(e.code, 1) << mode;
        EXPECT_EQ(
            e.err,
            "verovave: no permission to reach the card's ports, PCI configuration and memory "
            "(missing CAP_SYS_RAWIO and CAP_SYS_ADMIN): run verovave as root, e.g. sudo verovave\n")
            << mode;
        EXPECT_EQ(e.out, "") << mode;
    }
}

// /i only reads a file: without the rights it judges the file against
// every ROM size a card can have, and says in one line why no card was
// consulted.
TEST(Program, ExamineWithoutPrivilegeJudgesEveryLimit) {
    test::TempDir dir;
    // The length byte counts 512-byte units: 0x40 is 64, and 64 * 512 = 32,768 bytes, the size of
    // the image.
    const std::vector<uint8_t> rom = test::make_rom(32768, 0x40);
    test::write_bytes(dir / "k.bin", rom);
    char crc[12];
    std::snprintf(crc, sizeof crc, "%08lX", crc32(0L, rom.data(), static_cast<uInt>(rom.size())));
    const std::string name = (dir / "k.bin").string();
    const test::ProgramRun e =
        test::run_program({kVerovave, "/i", name}, test::drop_hardware_capabilities);
    ASSERT_NE(e.code, 120) << "could not drop the capabilities";
    // A refused limit and an unconsulted card are findings in the report, not failures, so the
    // exit code stays 0.
    EXPECT_EQ(e.code, 0) << e.err;
    // 32,768 - 16,384 leaves 16,384 bytes too many, far past the 1,023 allowed, so the 16 KB limit
    // refuses; 64 KB and 128 KB hold the file whole.
    EXPECT_EQ(e.out,
              "Image " + name + "\nSize: 32,768 bytes: 2 whole 16 KB blocks\nSignature: 55 AA\n"
              "Length byte: 0x40, 32 KB\nByte sum over the whole blocks: 0x00\n"
              "CRC-32 of the whole blocks: " + std::string(crc) + "\nPCI data structure: none\n"
              "No card consulted: no permission to reach the card's ports, PCI configuration and "
              "memory (missing CAP_SYS_RAWIO and CAP_SYS_ADMIN): run verovave as root, e.g. sudo "
              "verovave\n"
              "16 KB limit: refused: " + name + " is 32,768 bytes: 16,384 bytes more than a 16 KB "
              "limit, which a file may pass by 1,023 bytes at most\n"
              "64 KB limit: accepted\n128 KB limit: accepted\n");
    EXPECT_EQ(e.err, "");
}

bool card_in_machine() {
    // With the error code, a machine that has no such directory gives an empty loop and the answer
    // false instead of an exception.
    std::error_code ec;
    for (const auto& d : std::filesystem::directory_iterator("/sys/bus/pci/devices", ec))
        if (test::read_text(d.path().string() + "/vendor").rfind("0x1c7e", 0) == 0) return true;
    return false;
}

// Runs a shell command and gives its standard output.
std::string shell(const std::string& command) {
    // Stays empty when the command cannot be started or prints nothing; the search for tmux relies
    // on that.
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// Polls until `done` holds; the bound only stops a hung program.
bool wait_for(const std::function<bool()>& done) {
    // 400 polls 50 ms apart give up after about 20 seconds, plus the time spent in done() itself.
    for (int k = 0; k < 400; ++k) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(Program, NoCardBoxThenEscExits1) {
    if (!has_capability(CAP_SYS_RAWIO) || !has_capability(CAP_SYS_ADMIN) ||
        lockdown_mode("/sys/kernel/security/lockdown") != "none")
        GTEST_SKIP() << "not privileged here: WithoutPrivilegeOneLineAndExit1 covers this machine";
    if (card_in_machine()) GTEST_SKIP() << "a card is in this machine";
    if (shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";

    test::TempDir dir;
    // A socket in the temporary directory gives the test a tmux server of its own, so kill-server
    // cannot end a user's sessions.
    const std::string tmux = "TERM=xterm-256color tmux -S " + dir.path().string() + "/socket ";
    const std::string rc = dir / "rc";
    // The single quotes leave $? to the shell inside the pane, where it is the program's exit
    // code. Writing to a .tmp name and renaming it means that once rc exists it is complete, so
    // the wait below cannot read it half written.
    shell(tmux + "new-session -d -x 80 -y 25 '" + kVerovave + "; echo $? > " + rc + ".tmp; mv " +
          rc + ".tmp " + rc + "'");
    const bool box = wait_for([&] {
        return shell(tmux + "capture-pane -p 2>/dev/null").find("is not found !!") !=
               std::string::npos;
    });
    const std::string screen = shell(tmux + "capture-pane -p 2>/dev/null");
    shell(tmux + "send-keys Escape");
    const bool ended = wait_for([&] { return std::filesystem::exists(rc); });
    // The server is stopped before the first assertion that could leave the test early, as a
    // detached server would otherwise outlive it.
    shell(tmux + "kill-server 2>/dev/null");
    EXPECT_TRUE(box) << screen;
    EXPECT_NE(screen.find("Talvero Quarn 66"), std::string::npos) << screen;
    ASSERT_TRUE(ended);
    EXPECT_EQ(test::read_text(rc), "1\n");
}

TEST(Install, ExecutablesAndManualPage) {
    test::TempDir prefix;
    // The log lies inside the prefix, so it can be shown on failure and goes away with the
    // directory.
    const std::string command = std::string(VV_CMAKE) + " --install " + VV_BUILD_DIR + " --prefix " +
                                prefix.path().string() + " > " + (prefix / "log").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << test::read_text(prefix / "log");
    for (const char* program : {"bin/verovave", "bin/verovave-sim"}) {
        struct stat st {};
        ASSERT_EQ(::stat((prefix / program).c_str(), &st), 0) << program;
        EXPECT_NE(st.st_mode & S_IXUSR, 0u) << program;
    }
    const std::string manual = test::read_text(prefix / "share/man/man1/verovave.1");
    EXPECT_NE(manual.find(".TH VEROVAVE 1"), std::string::npos);
    for (const char* section : {".SH SYNOPSIS", ".SH EXIT STATUS", ".SH FILES", ".SH REQUIREMENTS"})
        EXPECT_NE(manual.find(section), std::string::npos) << section;
}

}  // namespace
}  // namespace vv::lnx
