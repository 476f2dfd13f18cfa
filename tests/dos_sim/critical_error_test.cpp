// A bad sector under a DOS file read: the program's critical-error handler
// must never let DOS abort it, since an abort skips its clean-up (the card's
// ROM base left decoding, the screen as drawn).
#include <gtest/gtest.h>

#include <algorithm>

#include "support/rom_image.h"
#include "support/sim_harness.h"

namespace vv::test {
namespace {

struct CriticalCase {
    const char* name;
    bool fail_allowed;  // what this DOS offers the handler
    std::vector<std::string> args;
    std::string keys;
    int code;
    bool ignore_allowed = true;
    bool write_error = false;  // the backup's write meets the error, not the image's read
};

class CriticalError : public SimFixture, public ::testing::WithParamInterface<CriticalCase> {};

// 32 KB on A:, read whole before the card is touched: the second block's
// read meets the bad sector.
TEST_P(CriticalError, VerovaveCleansUpAfterAFailedRead) {
    const CriticalCase& c = GetParam();
    auto old = make_rom(32768, 0x40, true, true, 7);
    old.resize(131072, 0xFF);
    write_file("card0.rom", old);
    std::filesystem::create_directories(dir / "floppy-a");
    write_file("floppy-a/KVX66.BIN", make_rom(32768, 64));
    MachineFile m = standard_machine({MachineCard{"W29C"}});
    if (c.write_error)
        m.drives['A'].write_error_after = 16384 + 1;
    else
        m.drives['A'].read_error_after = 16384 + 1;
    m.dos_fail_allowed = c.fail_allowed;
    m.dos_ignore_allowed = c.ignore_allowed;
    write_machine(m);
    const SimResult r = run(c.args, {.keys = c.keys, .trace = true, .dos = VV_DOS_COM});
    EXPECT_EQ(r.code, c.code) << r.err;
    ASSERT_GE(r.trace.size(), 2u);
    // Nothing was programmed, and the run's end put the card back: its ROM
    // base last written as found (0), its control port last.
    EXPECT_LT(out32_values(r.trace).size(), 100u);
    const auto last_rom_base = std::find_if(r.trace.rbegin(), r.trace.rend(), [](const std::string& l) {
        return l.rfind("cfgw 0040 30 ", 0) == 0;
    });
    ASSERT_NE(last_rom_base, r.trace.rend());
    EXPECT_EQ(*last_rom_base, "cfgw 0040 30 0000 -> 0000");
    const auto last_control = std::find_if(r.trace.rbegin(), r.trace.rend(), [](const std::string& l) {
        return l.rfind("out8 D010 ", 0) == 0;
    });
    ASSERT_NE(last_control, r.trace.rend());
    EXPECT_EQ(*last_control, "out8 D010 00");
    if (c.args.empty()) {  // the menu's screen was reset
        for (const std::string& row : r.screen) EXPECT_EQ(row, std::string(80, ' '));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CriticalError,
    ::testing::Values(
        CriticalCase{"batch_fail_allowed", true, {"/v", "/f", "a:\\kvx66.bin"}, "", 4},
        CriticalCase{"batch_fail_not_allowed", false, {"/v", "/f", "a:\\kvx66.bin"}, "", 4},
        CriticalCase{"menu_fail_not_allowed", false, {}, "2a:\\kvx66.bin<Enter><Enter>3", 0},
        // Only Retry and Abort: the program must still reach its own end
        // (the emulated PC checks at its end that nothing is left changed).
        CriticalCase{"batch_abort_only", false, {"/v", "/f", "a:\\kvx66.bin"}, "", 4, false},
        CriticalCase{"menu_abort_only", false, {}, "2a:\\kvx66.bin<Enter><Enter>3", 0, false},
        CriticalCase{"backup_abort_only", false, {"/v", "/b", "a:\\old.bin"}, "", 3, false, true},
        CriticalCase{"backup_fail_allowed", true, {"/v", "/b", "a:\\old.bin"}, "", 3, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The handler the program once had: Fail whatever DOS allows. Where Fail is
// not offered DOS turns it into Abort and the program never reaches its
// own exit.
TEST_F(CriticalError, AnsweringFailWhereItIsNotAllowedAbortsTheProgram) {
    std::filesystem::create_directories(dir / "floppy-a");
    write_file("floppy-a/X.BIN", std::vector<uint8_t>(64, 0x5A));
    for (const bool fail_allowed : {true, false}) {
        MachineFile m{.cards = {}, .drives = {{'A', {.disk = "ready", .dir = "floppy-a", .read_error_after = 0}}}};
        m.dos_fail_allowed = fail_allowed;
        write_machine(m);
        const SimResult r = run({}, {.dos = VV_CRITICAL_COM});
        EXPECT_EQ(r.code, fail_allowed ? 6 : 0) << r.err;
    }
}

}  // namespace
}  // namespace vv::test
