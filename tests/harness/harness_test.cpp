// The verovave-sim harness: key scripts, screen dumps and its command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

#include "sim/keyscript.h"
#include "sim/screendump.h"
#include "support/sim_harness.h"

namespace vv::sim {
namespace {

std::vector<uint16_t> keys_of(const std::string& script) {
    std::string error;
    auto items = parse_key_script(script, &error);
    EXPECT_TRUE(items.has_value()) << error;
    std::vector<uint16_t> keys;
    if (items)
        for (const auto& i : *items)
            if (i.is_key) keys.push_back(i.key);
    return keys;
}

TEST(KeyScript, KeyWordsOfTheUsLayout) {
    const std::pair<const char*, std::vector<uint16_t>> table[] = {
        {"a", {0x1E61}},         {"A", {0x1E41}},          {"1", {0x0231}},
        {"!", {0x0221}},         {":", {0x273A}},          {"\\", {0x2B5C}},
        {".", {0x342E}},         {" ", {0x3920}},          {"z?", {0x2C7A, 0x353F}},
        {"<Enter>", {0x1C0D}},   {"<Esc>", {0x011B}},      {"<Bksp>", {0x0E08}},
        {"<Tab>", {0x0F09}},     {"<Up>", {0x4800}},       {"<Down>", {0x5000}},
        {"<Left>", {0x4B00}},    {"<Right>", {0x4D00}},    {"<Home>", {0x4700}},
        {"<End>", {0x4F00}},     {"<Ins>", {0x5200}},      {"<Del>", {0x5300}},
        {"<PgUp>", {0x4900}},    {"<PgDn>", {0x5100}},     {"<F1>", {0x3B00}},
        {"<F10>", {0x4400}},     {"<Ctrl-H>", {0x2308}},   {"<lt>", {0x333C}},
        {"a\nb", {0x1E61, 0x3062}},
    };
    for (const auto& [script, keys] : table) EXPECT_EQ(keys_of(script), keys) << script;
}

TEST(KeyScript, DiskEventsInOrderWithTheKeys) {
    std::string error;
    auto items = parse_key_script("y<disk A ready><disk B error 0x10>n<disk A write-protected>", &error);
    ASSERT_TRUE(items.has_value()) << error;
    ASSERT_EQ(items->size(), 5u);
    EXPECT_TRUE((*items)[0].is_key);
    EXPECT_EQ((*items)[1].event.drive, 'A');
    EXPECT_EQ((*items)[1].event.state, "ready");
    EXPECT_EQ((*items)[2].event.drive, 'B');
    EXPECT_EQ((*items)[2].event.state, "error");
    EXPECT_EQ((*items)[2].event.error, 0x10);
    EXPECT_EQ((*items)[4].event.state, "write-protected");
}

TEST(KeyScript, MalformedScriptsAreRefused) {
    for (const char* bad : {"<Enter", "<Foo>", "<disk C ready>", "<disk A wet>", "<disk A error>",
                            "<disk A error 0>", "<disk A error 256>", "\x01"}) {
        std::string error;
        EXPECT_FALSE(parse_key_script(bad, &error).has_value()) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(ScreenDump, HeaderRowsAndAttributes) {
    Screen s{};
    for (auto& row : s.cells)
        for (auto& c : row) c = Cell{' ', 0x07};
    s.cells[0][0] = Cell{0xC9, 0x1E};
    s.cells[24][79] = Cell{0, 0x70};
    s.cursor_row = 22;
    s.cursor_col = 68;
    const std::string dump = screen_dump(s, 3, "getche");
    std::vector<std::string> lines;
    for (size_t a = 0, b; (b = dump.find('\n', a)) != std::string::npos; a = b + 1)
        lines.push_back(dump.substr(a, b - a));
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(lines[0], "@screen 3 getche cursor=22,68");
    EXPECT_EQ(lines[1].substr(0, 3), "\xE2\x95\x94");  // ╔ in UTF-8
    EXPECT_EQ(lines[25], std::string(80, ' '));      // a 0 cell shows as a blank
    EXPECT_EQ(lines[26], "@attrs");
    EXPECT_EQ(lines[27].substr(0, 4), "1E07");
    EXPECT_EQ(lines[27].size(), 160u);
    EXPECT_EQ(lines[51].substr(156), "0770");
}

class HarnessCli : public test::SimFixture {};

TEST_F(HarnessCli, BadOptionsAndMachinesAreRefusedWith98) {
    write_machine(R"({"cards":[],"drives":{"C":{"dir":"."}},"current_drive":"C"})");
    const std::string bin = VV_SIM_BINARY;
    for (const std::string& args : {std::string("--bogus"), std::string("--machine"),
                                    std::string("--machine nothere.json"),
                                    std::string("--keys '<Foo>'")}) {
        const int status = std::system((bin + " " + args + " >/dev/null 2>&1").c_str());
        EXPECT_EQ(WEXITSTATUS(status), 98) << args;
    }
}

TEST_F(HarnessCli, ScreenLogHasOneSnapshotPerKeyWait) {
    write_machine(R"({"cards":[],"drives":{"C":{"dir":"."}},"current_drive":"C"})");
    const auto r = run({}, {.keys = "x<Enter><Esc>", .screen_log = true});
    EXPECT_EQ(r.code, 1);  // the no-card box, left with ESC
    EXPECT_NE(r.screen_log.find("@screen 1 bios_keybrd cursor="), std::string::npos);
    EXPECT_NE(r.screen_log.find("@screen 3 bios_keybrd"), std::string::npos);
    EXPECT_EQ(r.screen_log.find("@screen 4"), std::string::npos);
    EXPECT_EQ(r.screen_header.substr(0, 17), "@screen 4 final c");
}

}  // namespace
}  // namespace vv::sim

#include <filesystem>
#include <fstream>

#include "sim/headless.h"
#include "sim/sim_platform.h"

namespace vv::sim {
namespace {

// DOS refuses to create, replace or delete files on a protected diskette.
TEST_F(HarnessCli, AWriteProtectedDisketteIsReadOnlyForFiles) {
    std::filesystem::create_directories(dir / "fa");
    std::ofstream(dir / "fa" / "OLD.BIN") << "old";
    write_machine(R"({"cards":[],"drives":{"A":{"disk":"write-protected","dir":"fa"},)"
                  R"("C":{"dir":"."}},"current_drive":"C"})");
    auto machine = Machine::load((dir / "machine.json").string());
    Headless screen(*machine, {}, nullptr);
    SimPlatform pf(*machine, screen);
    EXPECT_EQ(pf.file_open("a:\\new.bin", FileMode::write), -1);
    EXPECT_FALSE(pf.file_delete("a:\\old.bin"));
    const int h = pf.file_open("a:\\old.bin", FileMode::read);
    EXPECT_GE(h, 0);
    pf.file_close(h);
    machine->apply(DiskEvent{'A', "ready", 0});
    const int w = pf.file_open("a:\\new.bin", FileMode::write);
    EXPECT_GE(w, 0);
    pf.file_close(w);
}

}  // namespace
}  // namespace vv::sim
