// A card the BIOS left unconfigured (no window address, or decoding off,
// as a BIOS set for a plug-and-play OS leaves it) is said as such, by the
// built-in program and by VEROVAVE.COM alike, before anything reads its
// window or writes to it.
#include <gtest/gtest.h>

#include "support/rom_image.h"
#include "support/sim_harness.h"

namespace vv::test {
namespace {

MachineCard unassigned_window() {
    MachineCard c{"W29C"};
    c.window = 0;
    return c;
}

MachineCard decoding_off() {
    MachineCard c{"W29C"};
    c.decoding = false;
    return c;
}

struct UnconfiguredCase {
    const char* name;
    MachineCard card;
    bool dos;
    bool batch;  // "/v /f": the line, else the box (left with ESC)
    std::vector<std::string> said;  // box rows, or the whole standard output
};

const std::vector<std::string> kNoWindowBox = {"║  Quarn 66 has no window:   ║",
                                               "║  set PnP OS to No in BIOS. ║"};
const std::vector<std::string> kDecodingOffBox = {"║  Quarn 66 decoding is off: ║",
                                                  "║  set PnP OS to No in BIOS. ║"};
const std::vector<std::string> kNoWindowLine = {
    "Fail: Talvero Quarn 66 has no memory window! Set PnP OS to No in the BIOS set-up.\n"};
const std::vector<std::string> kDecodingOffLine = {
    "Fail: Talvero Quarn 66 has decoding off! Set PnP OS to No in the BIOS set-up.\n"};

void PrintTo(const UnconfiguredCase& c, std::ostream* os) { *os << c.name; }

class UnconfiguredCard : public SimFixture, public ::testing::WithParamInterface<UnconfiguredCase> {};

TEST_P(UnconfiguredCard, IsSaidAndNeverReadNorWritten) {
    const UnconfiguredCase& c = GetParam();
    const auto old = make_rom(131072, 0x40, true, true, 9);
    write_file("card0.rom", old);
    write_file("floppy-a/KVX66.BIN", make_rom(32768, 0x40));
    write_machine(standard_machine({c.card}));
    const std::vector<std::string> args =
        c.batch ? std::vector<std::string>{"/v", "/f", "a:\\kvx66.bin"} : std::vector<std::string>{};
    const auto r = run(args, {.keys = c.batch ? "" : "<Esc>",
                              .trace = true,
                              .screen_log = true,
                              .dos = c.dos ? VV_DOS_COM : ""});
    EXPECT_EQ(r.code, 1) << r.err;
    if (c.batch) {
        EXPECT_EQ(r.out, c.said[0]);
    } else {
        for (const std::string& row : c.said) EXPECT_NE(r.screen_log.find(row), std::string::npos) << row;
    }
    // Nothing read through the window, nothing written to the card: no
    // configuration write, no port output.
    for (const std::string& line : r.trace) {
        const std::string kind = line.substr(0, line.find(' '));
        EXPECT_TRUE(kind == "find" || kind == "cfgr") << line;
    }
    EXPECT_EQ(read_file("card0.rom"), old);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnconfiguredCard,
    ::testing::Values(
        UnconfiguredCase{"no_window_box", unassigned_window(), false, false, kNoWindowBox},
        UnconfiguredCase{"no_window_line", unassigned_window(), false, true, kNoWindowLine},
        UnconfiguredCase{"no_window_box_dos", unassigned_window(), true, false, kNoWindowBox},
        UnconfiguredCase{"no_window_line_dos", unassigned_window(), true, true, kNoWindowLine},
        UnconfiguredCase{"decoding_off_box", decoding_off(), false, false, kDecodingOffBox},
        UnconfiguredCase{"decoding_off_line", decoding_off(), false, true, kDecodingOffLine},
        UnconfiguredCase{"decoding_off_box_dos", decoding_off(), true, false, kDecodingOffBox},
        UnconfiguredCase{"decoding_off_line_dos", decoding_off(), true, true, kDecodingOffLine}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vv::test
