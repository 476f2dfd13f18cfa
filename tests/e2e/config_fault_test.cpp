// A configuration register that cannot be read is never taken as a value:
// whichever register fails (the I/O base, the window's two words, the ROM
// base's two words), the run ends with a hardware error naming it, reads
// nothing through a window at an address made up of the failed read, and
// leaves the flash as it was; built in and under --dos alike.
#include <gtest/gtest.h>

#include <cstdio>
#include <tuple>

#include "support/rom_image.h"
#include "support/sim_harness.h"

namespace vv::test {
namespace {

enum class Mode : uint8_t { batch, list, interactive };

struct FaultCase {
    uint16_t reg;
    Mode mode;
    bool dos;
};

using Param = std::tuple<uint16_t, Mode, bool>;

class ConfigReadFails : public SimFixture, public ::testing::WithParamInterface<Param> {};

TEST_P(ConfigReadFails, HardwareErrorNamingTheRegister) {
    const FaultCase c{std::get<0>(GetParam()), std::get<1>(GetParam()), std::get<2>(GetParam())};
    char reg[8];
    std::snprintf(reg, sizeof reg, "0x%02X", c.reg);
    const auto old = make_rom(131072, 0x40, true, true, 7);
    write_file("card0.rom", old);
    std::filesystem::create_directories(dir / "floppy-a");
    write_file("floppy-a/KVX66.BIN", make_rom(32768, 0x40));
    write_machine(standard_machine({{.faults = {{"config_read_fails", {reg}}}}}));

    std::vector<std::string> args;
    std::string keys;
    if (c.mode == Mode::batch) args = {"/v", "/f", "a:\\kvx66.bin"};
    if (c.mode == Mode::list) args = {"/l"};
    if (c.mode == Mode::interactive) keys = "<Esc>";
    const SimResult r = run(args, {.keys = keys,
                                   .trace = true,
                                   .screen_log = c.mode == Mode::interactive,
                                   .dos = c.dos ? VV_DOS_COM : ""});
    EXPECT_EQ(r.code, 6) << r.out << r.err;
    const std::string said = std::string(reg) + " cannot be read";
    if (c.mode == Mode::interactive)
        EXPECT_NE(r.screen_log.find(said + " !!"), std::string::npos) << r.screen_log;
    else
        EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
    for (const std::string& line : r.trace) {
        EXPECT_NE(line.rfind("rd8 ", 0), 0u) << line;
        EXPECT_NE(line.rfind("rd16 ", 0), 0u) << line;
        EXPECT_NE(line.rfind("out32 ", 0), 0u) << line;
    }
    EXPECT_EQ(read_file("card0.rom"), old);
}

std::string case_name(const ::testing::TestParamInfo<Param>& info) {
    static const char* const kModes[] = {"batch", "list", "interactive"};
    char name[48];
    std::snprintf(name, sizeof name, "reg_%02X_%s_%s", std::get<0>(info.param),
                  kModes[static_cast<int>(std::get<1>(info.param))],
                  std::get<2>(info.param) ? "dos" : "built_in");
    return name;
}

INSTANTIATE_TEST_SUITE_P(Registers, ConfigReadFails,
                         ::testing::Combine(::testing::Values(uint16_t{0x20}, uint16_t{0x24},
                                                              uint16_t{0x26}, uint16_t{0x30},
                                                              uint16_t{0x32}),
                                            ::testing::Values(Mode::batch, Mode::list,
                                                              Mode::interactive),
                                            ::testing::Bool()),
                         case_name);

}  // namespace
}  // namespace vv::test
