// The real verovave against an emulated kernel as strict as Linux: no
// sysfs, a bound driver, an enable the kernel refuses, a resource file that
// disagrees with the registers, an enabled rom file, a card in D3 behind
// the kernel's back. Each is refused with its own line before anything is
// written; a card found with its decoding off is enabled for the run and
// left as found; the ports granted are exactly the card's own; real-time
// pauses fall outside page loads; a diskette mounted behind the program's
// back is written through its mount.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>

#include "real_card/card_bench.h"
#include "real_card/real_card_fixture.h"
#include "support/files.h"
#include "support/loop_device.h"
#include "support/rom_image.h"
#include "support/sim_harness.h"
#include "support/text.h"

namespace vv::test {
namespace {

constexpr uint16_t kIoBase = 0xD000;  // control port 0xD010, command port 0xD014
constexpr const char* kCard = "0000:00:08.0";

// What the program changed or asked the kernel to change: configuration
// writes, port outputs and grants, writes to sysfs files (not its pauses).
bool is_write(const std::string& line) {
    if (line.rfind("sys nanosleep ", 0) == 0) return false;
    for (const char* head : {"cfgw ", "out8 ", "out32 ", "delay ", "sys "})
        if (line.rfind(head, 0) == 0) return true;
    return false;
}

class StrictKernel : public RealCardFixture {
protected:
    void SetUp() override {
        RealCardFixture::SetUp();
        if (IsSkipped()) return;
        traces_ = std::make_unique<TempDir>("vv-strict-traces");
        old_ = make_rom(131072, 0, true, true, 7);
        write_file("card0.rom", old_);
        write_file("kvx66.bin", make_rom(16384, 0x20));
        write_machine(standard_machine({{.chip = "W29C", .rom_kb = 64, .io_base = kIoBase}}));
    }
    ProgramRun run_real(const BenchOptions& options) {
        return run_real_program(dir / "machine.json", dir, {"/f", "kvx66.bin", "/v"}, trace(), {},
                                options);
    }
    std::filesystem::path trace() const { return traces_->path() / "real.trace"; }
    std::vector<std::string> writes() const {
        std::vector<std::string> found;
        for (const std::string& line : lines_of(read_text(trace())))
            if (is_write(line)) found.push_back(line);
        return found;
    }
    std::unique_ptr<TempDir> traces_;
    std::vector<uint8_t> old_;
};

// Without sysfs the program stops at the first look at the bus, with one
// line, before any port is asked for (libpci would otherwise fall back to
// the configuration ports 0xCF8/0xCFC).
TEST_F(StrictKernel, NoSysfsStopsBeforeAnyPortGrant) {
    const ProgramRun real = run_real({.no_sysfs = true});
    EXPECT_EQ(real.code, 1) << real.err;
    EXPECT_EQ(writes(), std::vector<std::string>{});
    EXPECT_EQ(read_file("card0.rom"), old_);
    const auto said = lines_of(real.err);
    ASSERT_EQ(said.size(), 1u) << real.err;
    EXPECT_NE(said[0].find("/sys/bus/pci/devices"), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("sysfs"), std::string::npos) << said[0];
}

struct RefusalCase {
    const char* name;
    BenchOptions options;
    const char* says;
    // What may be written: the program's attempts the kernel refused, the
    // port grants and the power hold around them put back.
    std::vector<std::string> writes;
};

class StrictRefusal : public StrictKernel, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(StrictRefusal, OneLineAndNothingElseWritten) {
    const RefusalCase& c = GetParam();
    const ProgramRun real = run_real(c.options);
    EXPECT_EQ(real.code, 1) << real.err;
    EXPECT_EQ(real.out, "");
    const auto said = lines_of(real.err);
    ASSERT_EQ(said.size(), 1u) << real.err;
    EXPECT_NE(said[0].find(c.says), std::string::npos) << said[0];
    EXPECT_EQ(writes(), c.writes);
    EXPECT_EQ(read_file("card0.rom"), old_);
}

const std::string kPowerOn = std::string("sys write ") + kCard + "/power/control on -> 0";
const std::string kPowerAuto = std::string("sys write ") + kCard + "/power/control auto -> 0";
// The card's own ports, asked for once the checks passed, before the writes.
const std::string kGrantControl = "sys ioperm D010 1 1 -> 0";
const std::string kGrantCommand = "sys ioperm D014 4 1 -> 0";
const std::string kGrantDelay = "sys ioperm 00EB 1 1 -> 0";
// The card's parent bridge, held on with it.
const std::string kBridgeOn = "sys write 0000:00:1e.0/power/control on -> 0";
const std::string kBridgeAuto = "sys write 0000:00:1e.0/power/control auto -> 0";

INSTANTIATE_TEST_SUITE_P(
    Table, StrictRefusal,
    ::testing::Values(
        RefusalCase{"bound_driver",
                    {.driver = "quarnfb"},
                    "the kernel driver quarnfb holds the card at 0000:00:08.0: unbind it first "
                    "(echo 0000:00:08.0 > /sys/bus/pci/drivers/quarnfb/unbind)",
                    {}},
        RefusalCase{"bound_driver_decoding_off",
                    {.decoding_off = true, .driver = "quarnfb"},
                    "the kernel driver quarnfb holds the card at 0000:00:08.0",
                    {}},
        RefusalCase{"driver_bound_before_enable",
                    {.decoding_off = true, .late_driver = "quarnfb"},
                    "the kernel driver quarnfb holds the card at 0000:00:08.0",
                    {kGrantControl, kGrantCommand, kGrantDelay, kPowerOn, kBridgeOn,
                     std::string("sys write ") + kCard + "/enable 1 -> EBUSY",
                     kBridgeAuto, kPowerAuto}},
        RefusalCase{"enable_unclaimed_bars",
                    {.decoding_off = true, .unclaimed = true},
                    "pci=realloc",
                    {kGrantControl, kGrantCommand, kGrantDelay, kPowerOn, kBridgeOn,
                     std::string("sys write ") + kCard + "/enable 1 -> EINVAL",
                     kBridgeAuto, kPowerAuto}},
        RefusalCase{"resource_disagrees_with_bar4",
                    {.resource_bar4 = 0xE000},
                    "holds I/O base 0xD000 in BAR4, but the kernel placed its ports at 0xE000",
                    {}},
        // The read that tells the file is enabled is the kernel's to answer:
        // it maps the ROM at its own address for it and unmaps it again.
        RefusalCase{"rom_file_enabled",
                    {.rom_enabled = true},
                    "the kernel's rom file of the card at 0000:00:08.0 is enabled",
                    {"cfgw 0040 30 0001 -> 0000", "cfgw 0040 32 FEA0 -> 0000",
                     "cfgw 0040 30 0000 -> 0000"}},
        RefusalCase{"d3hot_behind_the_kernel",
                    {.d3_behind = true},
                    "unreachable",
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Found with its decoding off and suspended by the kernel: held on, enabled,
// updated, and left as found. Ports are asked for, before anything is
// written, only for the card's own control port, its four command port bytes
// and the delay port.
TEST_F(StrictKernel, DecodingOffIsEnabledForTheRunAndLeftAsFound) {
    const ProgramRun real = run_real({.decoding_off = true, .power_state = "D3hot"});
    EXPECT_EQ(real.code, 0) << real.err;
    EXPECT_EQ(real.err, "");  // the bench says what was left changed
    EXPECT_NE(real.out.find("Pass"), std::string::npos) << real.out;
    std::vector<std::string> sys;
    size_t first_bus_write = std::string::npos, enabled_at = std::string::npos;
    const auto lines = lines_of(read_text(trace()));
    for (size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].rfind("sys ", 0) == 0 && is_write(lines[k])) sys.push_back(lines[k]);
        if (lines[k] == std::string("sys write ") + kCard + "/enable 1 -> 0") enabled_at = k;
        if (first_bus_write == std::string::npos && is_write(lines[k]) &&
            lines[k].rfind("sys ", 0) != 0)
            first_bus_write = k;
    }
    // The first write to the card is the kernel's, for the enable.
    ASSERT_NE(enabled_at, std::string::npos);
    EXPECT_EQ(first_bus_write + 1, enabled_at);
    EXPECT_EQ(lines[first_bus_write], "cfgw 0040 04 0003 -> 0000");
    EXPECT_EQ(sys, (std::vector<std::string>{
                       kGrantControl, kGrantCommand, kGrantDelay, kPowerOn, kBridgeOn,
                       std::string("sys write ") + kCard + "/enable 1 -> 0",
                       std::string("sys write ") + kCard + "/enable 0 -> 0", kBridgeAuto,
                       kPowerAuto}));
    // The command register as found, after the kernel's disable.
    std::string last_command;
    for (const std::string& line : lines)
        if (line.rfind("cfgw 0040 04 ", 0) == 0) last_command = line.substr(13, 4);
    EXPECT_EQ(last_command, "0000");
}

// Under real time the program pauses now and then while the chip works on
// its own, so that a one-CPU machine stays responsive, but never between
// the program command and the last of the 128 byte loads of a W29C page.
TEST_F(StrictKernel, RealTimePausesNeverInsideAPageLoad) {
    const ProgramRun real = run_real({});
    EXPECT_EQ(real.code, 0) << real.err;
    if (real.err.find("without real-time scheduling") != std::string::npos)
        GTEST_SKIP() << "no real time here: " << real.err;
    int pauses = 0, in_load = -1, pages = 0;  // in_load: byte loads seen, -1: none under way
    for (const std::string& line : lines_of(read_text(trace()))) {
        if (line.rfind("sys nanosleep ", 0) == 0) {
            ++pauses;
            EXPECT_EQ(in_load, -1) << "a pause after " << in_load << " byte loads of page " << pages;
        } else if (line == "out32 D014 005555A0") {
            in_load = 0;
            ++pages;
        } else if (in_load >= 0 && line.rfind("out32 D014 ", 0) == 0 && ++in_load == 128) {
            in_load = -1;
        }
    }
    EXPECT_GT(pages, 0);
    EXPECT_GT(pauses, 0);
}

// A diskette mounted between the program's look at the mount list and its
// raw write-back, through drive A:'s own node or another node of the same
// drive: the kernel refuses the exclusive open (EBUSY), the program takes
// the diskette for mounted, and the backup is written through the mount.
class StrictDiskette : public StrictKernel, public ::testing::WithParamInterface<bool> {};

TEST_P(StrictDiskette, MountedMeanwhileIsWrittenThroughTheMount) {
    const bool other_node = GetParam();
    const std::string image = traces_->path() / "diskette.img";
    write_bytes(image, std::vector<uint8_t>(1474560, 0));
    if (std::system(("mkfs.ext2 -q -F " + image + " >/dev/null 2>&1").c_str()) != 0 ||
        std::system("debugfs -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no mkfs.ext2 or debugfs here";
    const LoopDevice loop(image);
    if (loop.path().empty()) GTEST_SKIP() << "no loop device here";
    std::string node = loop.path();
    if (other_node) {
        struct stat st {};
        node = traces_->path() / "fd0u1440";
        ASSERT_EQ(::stat(loop.path().c_str(), &st), 0);
        ASSERT_EQ(::mknod(node.c_str(), S_IFBLK | 0600, st.st_rdev), 0);
    }
    const std::filesystem::path mount_point = traces_->path() / "a";
    std::filesystem::create_directory(mount_point);

    const ProgramRun real = run_real_program(
        dir / "machine.json", dir, {"/b", "a:\\old#.bin", "/v"}, trace(), {},
        {.floppy_a = node, .mount_source = loop.path(), .mount_point = mount_point.string()});
    EXPECT_EQ(real.code, 0) << real.out << real.err;
    std::vector<std::string> opens;
    for (const std::string& line : lines_of(read_text(trace())))
        if (line.rfind("sys mount ", 0) == 0 || line.rfind("sys open ", 0) == 0) opens.push_back(line);
    EXPECT_EQ(opens, (std::vector<std::string>{
                         "sys mount " + loop.path() + " -> 0",
                         "sys open " + node + " for writing, exclusive -> EBUSY"}));
    // The card's 64 KB, in the diskette's file system.
    const std::filesystem::path copy = traces_->path() / "old1.bin";
    ASSERT_EQ(std::system(("debugfs -R 'dump /old1.bin " + copy.string() + "' " + image +
                           " >/dev/null 2>&1").c_str()),
              0);
    const auto flash = read_file("card0.rom");
    EXPECT_EQ(read_bytes(copy), std::vector<uint8_t>(flash.begin(), flash.begin() + 65536));
}

INSTANTIATE_TEST_SUITE_P(Nodes, StrictDiskette, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "other_node" : "own_node"; });

// A driver bound during the run refuses the disable at its end (EBUSY): the
// card is the driver's now, and its decoding stays on; the power hold is
// put back all the same, and the user is told.
TEST_F(StrictKernel, RefusedDisableLeavesTheCommandRegisterToTheDriver) {
    const ProgramRun real = run_real({.decoding_off = true, .driver_at_disable = "quarnfb"});
    EXPECT_EQ(real.code, 0) << real.err;
    EXPECT_NE(real.err.find("verovave: note: the kernel kept the card at 0000:00:08.0 enabled ("),
              std::string::npos)
        << real.err;
    EXPECT_NE(real.err.find("EBUSY): the driver quarnfb was bound to it during the run\n"),
              std::string::npos)
        << real.err;
    const auto lines = lines_of(read_text(trace()));
    const std::string refused = std::string("sys write ") + kCard + "/enable 0 -> EBUSY";
    const auto at = std::find(lines.begin(), lines.end(), refused);
    ASSERT_NE(at, lines.end());
    std::vector<std::string> after;
    for (auto line = at + 1; line != lines.end(); ++line)
        if (is_write(*line)) after.push_back(*line);
    EXPECT_EQ(after, (std::vector<std::string>{kBridgeAuto, kPowerAuto}));
}

}  // namespace
}  // namespace vv::test
