// Start-up: the argument scan, the help, and main_end on every way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/args.h"
#include "app/verovave.h"
#include "flash/flashsub.h"
#include "support/fake_platform.h"
#include "support/help_text.h"

namespace vv {
namespace {

struct ArgCase {
    std::vector<const char*> args;
    bool help;
    uint8_t param_mode;
    uint8_t verbose;
    std::string name;
};

// The scan of the program's name and `args`.
ScanEnd scan(vv::Run& run, const std::vector<const char*>& args) {
    std::vector<const char*> argv{"VEROVAVE"};
    argv.insert(argv.end(), args.begin(), args.end());
    return scan_arguments(run, static_cast<int16_t>(argv.size()), argv.data());
}

class ArgScan : public ::testing::TestWithParam<ArgCase> {};

TEST_P(ArgScan, Scan) {
    const ArgCase& c = GetParam();
    test::FakePlatform pf;
    vv::Run run(pf);
    EXPECT_EQ(scan(run, c.args) == ScanEnd::done, c.help);
    EXPECT_EQ(run.options.Param_Mode, c.param_mode);
    EXPECT_EQ(run.options.Verbose_Mode, c.verbose);
    EXPECT_EQ(std::string(run.options.Param_Name), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArgScan,
    ::testing::Values(
        ArgCase{{}, false, 0, 0, ""},
        ArgCase{{"/v"}, false, 0, 0xFF, ""},
        ArgCase{{"/F", "a.bin", "/V"}, false, 0, 0, ""},
        ArgCase{{"-f", "a.bin"}, false, 0, 0, ""},
        ArgCase{{"/f", "a.bin"}, false, 0xFF, 0, "a.bin"},
        ArgCase{{"/f"}, false, 0xFF, 0, ""},
        // The copied argument is examined as a switch in its turn.
        ArgCase{{"/f", "/v"}, false, 0xFF, 0xFF, "/v"},
        ArgCase{{"/f", "a.bin", "/f", "b.bin"}, false, 0xFF, 0, "b.bin"},
        ArgCase{{"/f", "a.bin", "/?"}, true, 0xFF, 0, "a.bin"},
        ArgCase{{"/?", "/f", "a.bin"}, true, 0, 0, ""},
        ArgCase{{"/f", "/?"}, true, 0xFF, 0, "/?"},
        ArgCase{{"/fa.bin"}, false, 0, 0, ""}));

// One task a run: /b with /f is the one pair; a name that is itself a
// switch counts as one, as the scan looks at it.
struct TaskCase {
    std::vector<const char*> args;
    ScanEnd end;
    Task task;
};

class TaskScan : public ::testing::TestWithParam<TaskCase> {};

TEST_P(TaskScan, OneTaskARun) {
    const TaskCase& c = GetParam();
    test::FakePlatform pf;
    vv::Run run(pf);
    EXPECT_EQ(scan(run, c.args), c.end);
    if (c.end == ScanEnd::run) {
        EXPECT_EQ(run.task, c.task);
    }
    EXPECT_EQ(pf.finds, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TaskScan,
    ::testing::Values(TaskCase{{"/b", "x", "/f", "y", "/b", "z"}, ScanEnd::run, Task::batch},
                      TaskCase{{"/l", "/l", "/v"}, ScanEnd::run, Task::list},
                      TaskCase{{"/p", "a", "b"}, ScanEnd::run, Task::pad},
                      TaskCase{{"/f", "/l"}, ScanEnd::refused, Task::menu},
                      TaskCase{{"/b", "x", "/c", "y"}, ScanEnd::refused, Task::menu},
                      TaskCase{{"/b", "x", "/f", "y", "/p", "a", "b"}, ScanEnd::refused, Task::menu},
                      TaskCase{{"/i", "x", "/c", "y", "/?"}, ScanEnd::done, Task::menu}));

TEST(ArgScanName, LongestNameThatFitsIsKept) {
    test::FakePlatform pf;
    vv::Run run(pf);
    const std::string n39(39, 'n');
    const char* argv[] = {"VEROVAVE", "/f", n39.c_str()};
    scan_arguments(run, 3, argv);
    EXPECT_EQ(std::string(run.options.Param_Name), n39);
    EXPECT_EQ(run.options.Param_Name_Overlong, nullptr);
}

TEST(ArgScanName, LongerNameIsKeptAsideNeverCut) {
    test::FakePlatform pf;
    vv::Run run(pf);
    const std::string n40(40, 'n');
    const char* argv[] = {"VEROVAVE", "/f", n40.c_str()};
    scan_arguments(run, 3, argv);
    EXPECT_EQ(std::string(run.options.Param_Name), "");
    ASSERT_NE(run.options.Param_Name_Overlong, nullptr);
    EXPECT_EQ(std::string(run.options.Param_Name_Overlong), n40);
}

TEST(Help, ThreeLinesFromColumnOne) {
    test::FakePlatform pf;
    vv::Run run(pf);
    const char* argv[] = {"VEROVAVE", "/?"};
    EXPECT_EQ(VEROVAVE_main(run, 2, argv), 0);
    // The three original lines first, as they are; the new switches' after.
    const std::string original = test::help_text("\r\n", 4);
    EXPECT_EQ(pf.out.substr(0, original.size()), original);
    const Screen& s = run.con.screen();
    EXPECT_EQ(test::row_text(s, 5, 18, 19), "/l");
    EXPECT_EQ(test::row_text(s, 1, 1, 26), "Syntax: VEROVAVE /? - help");
    EXPECT_EQ(test::row_text(s, 2, 18, 19), "/v");
    EXPECT_EQ(test::row_text(s, 4, 18, 19), "/f");
    EXPECT_EQ(test::row_text(s, 1, 18, 19), "/?");
    EXPECT_EQ(pf.finds, 0);  // no card is looked for
}

// Every way out closes the window exactly once.
struct ExitCase {
    const char* name;
    std::vector<const char*> args;
    int cards;         // W29C-answering cards (0: none)
    bool known_chip;
    std::vector<uint16_t> keys;
    int exit_code;
};

class ExitPaths : public ::testing::TestWithParam<ExitCase> {};

// A PC with `cards` cards whose window answers as a W29C when `known_chip`,
// and the keys to come.
void set_up(test::FakePlatform& pf, int cards, bool known_chip, const std::vector<uint16_t>& keys) {
    for (int k = 0; k < cards; ++k) {
        test::FakeCard card;
        card.regs[0x20] = 0xD001;
        card.regs[0x24] = 0;
        card.regs[0x26] = 0xFEB0;
        pf.cards.push_back(card);
    }
    if (known_chip) {
        pf.memory[0xFEB00000] = 0xDA;
        pf.memory[0xFEB00001] = 0xC1;
    }
    pf.keys.assign(keys.begin(), keys.end());
}

char run_main(vv::Run& run, const std::vector<const char*>& args) {
    std::vector<const char*> argv{"VEROVAVE"};
    argv.insert(argv.end(), args.begin(), args.end());
    return VEROVAVE_main(run, static_cast<int16_t>(argv.size()), argv.data());
}

TEST_P(ExitPaths, MainEndOnce) {
    const ExitCase& c = GetParam();
    test::FakePlatform pf;
    set_up(pf, c.cards, c.known_chip, c.keys);
    vv::Run run(pf);
    EXPECT_EQ(run_main(run, c.args), c.exit_code);
    EXPECT_EQ(pf.unreal_starts, 1);
    EXPECT_EQ(pf.unreal_closes, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExitPaths,
    ::testing::Values(
        ExitCase{"help", {"/?"}, 1, true, {}, 0},
        ExitCase{"batch_no_card", {"/f", "x.bin"}, 0, false, {}, 1},
        ExitCase{"interactive_no_card", {}, 0, false, {0x011B}, 1},
        ExitCase{"unknown_chip", {}, 1, false, {0x011B}, 1},
        ExitCase{"batch_unknown_chip", {"/f", "x.bin"}, 1, false, {0x011B}, 1},
        ExitCase{"batch_open_fail", {"/f", "x.bin"}, 1, true, {}, 3},
        ExitCase{"menu_exit", {}, 1, true, {'3'}, 0},
        ExitCase{"menu_select_error_then_exit", {}, 1, true, {0x011B, 0x1C0D, '3'}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Every way out puts back every card the run set up, the ones the search
// only counted too: the ROM base register as found (here decoding a ROM at
// 0xFEC00000, so that a register merely cleared shows) and the control port
// at 0x00. The ends that skip the identification's or operation's own
// disable, and a key wait that never returns (as when a signal ends the
// program there).
struct WayOutCase {
    const char* name;
    std::vector<const char*> args;
    int cards;
    bool known_chip;
    std::vector<uint16_t> keys;  // running out ends the program at that wait
};

class WaysOut : public ::testing::TestWithParam<WayOutCase> {};

constexpr uint16_t kFoundRomLo = 0x0001;  // enabled
constexpr uint16_t kFoundRomHi = 0xFEC0;

TEST_P(WaysOut, EveryCardPutBackAsFound) {
    const WayOutCase& c = GetParam();
    test::FakePlatform pf;
    set_up(pf, c.cards, c.known_chip, c.keys);
    for (size_t k = 0; k < pf.cards.size(); ++k) {
        pf.cards[k].regs[0x20] = static_cast<uint16_t>(0xD001 + 0x100 * k);
        pf.cards[k].regs[0x30] = kFoundRomLo;
        pf.cards[k].regs[0x32] = kFoundRomHi;
    }
    vv::Run run(pf);
    try {
        run_main(run, c.args);
    } catch (const test::OutOfKeys&) {
        main_end(run, 0);
    }
    for (size_t k = 0; k < pf.cards.size(); ++k) {
        SCOPED_TRACE(k);
        const test::FakeCard& card = pf.cards[k];
        EXPECT_EQ(card.regs.at(0x30), kFoundRomLo);
        EXPECT_EQ(card.regs.at(0x32), kFoundRomHi);
        const uint16_t control = static_cast<uint16_t>(0xD010 + 0x100 * k);
        int last = -1;
        for (const auto& [port, value] : pf.out8s)
            if (port == control) last = value;
        EXPECT_EQ(last, 0x00) << "control port " << std::hex << control;
    }
    EXPECT_EQ(pf.unreal_closes, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WaysOut,
    ::testing::Values(WayOutCase{"unknown_chip_box_never_answered", {}, 1, false, {}},
                      WayOutCase{"card_selection_left_with_esc", {}, 3, true, {0x011B}},
                      WayOutCase{"card_selection_never_answered", {}, 3, true, {}},
                      WayOutCase{"second_of_two_chosen_menu_exit", {}, 2, true, {'2', '3'}},
                      WayOutCase{"menu_never_answered", {}, 1, true, {}},
                      WayOutCase{"batch_file_missing", {"/f", "x.bin"}, 2, true, {}},
                      WayOutCase{"list", {"/l"}, 3, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A card that cannot be put back is said in one line, and the run ends with
// a hardware error whatever it would have ended with; a second call (a way
// out cut short) repeats nothing.
TEST(PutBack, RefusedWriteIsOneLineAndAHardwareError) {
    test::FakePlatform pf;
    set_up(pf, 2, true, {});
    pf.cards[1].regs[0x20] = 0xD101;
    vv::Run run(pf);
    ASSERT_EQ(flash_setup(run.flash, 0x4B34, 0), CardStatus::ok);
    ASSERT_EQ(flash_setup(run.flash, 0x4B34, 1), CardStatus::ok);
    pf.cards[0].write_fails = {0x30};
    EXPECT_EQ(main_end(run, 0), 6);
    EXPECT_EQ(pf.err,
              "Card at PCI 00:00.0 not put back: configuration register 0x30 cannot be written\r\n");
    EXPECT_EQ(pf.cards[1].regs.at(0x30), 0);  // the other card all the same
    EXPECT_EQ(pf.cards[1].regs.at(0x32), 0);
    const size_t writes = pf.config_writes.size(), outs = pf.out8s.size();
    EXPECT_EQ(main_end(run, 0), 0);
    EXPECT_EQ(pf.config_writes.size(), writes);
    EXPECT_EQ(pf.out8s.size(), outs);
    EXPECT_EQ(std::count(pf.err.begin(), pf.err.end(), '\n'), 1);
}

}  // namespace
}  // namespace vv
