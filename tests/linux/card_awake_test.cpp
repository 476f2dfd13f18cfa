// Holding the card awake and decoding, on a stand-in sysfs tree: the card
// behind a bridge, its power files, its enable file and a configuration
// space that follows what is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "linux/card_awake.h"
#include "linux/error.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace vv::lnx {
namespace {

struct AwakeCase {
    const char* name;
    const char* power_state;  // "" : no such file (older kernels)
    uint16_t vendor;
    uint16_t command;
    bool enable_turns_on;  // the kernel sets the decoding bits on "1"
    const char* says;      // "": taken
};

class CardAwakeTest : public ::testing::TestWithParam<AwakeCase> {
protected:
    void SetUp() override {
        bridge_ = dir_ / "devices/pci0000:00/0000:00:1c.0";
        card_ = bridge_ + "/0000:01:00.0";
        for (const std::string& d : {bridge_ + "/power", card_ + "/power"})
            ASSERT_EQ(std::filesystem::create_directories(d), true);
        ASSERT_EQ(::mkdir((dir_ / "bus").c_str(), 0755), 0);
        ASSERT_EQ(::symlink(card_.c_str(), (dir_ / "bus/0000:01:00.0").c_str()), 0);
        test::write_text(card_ + "/power/control", "auto\n");
        test::write_text(bridge_ + "/power/control", "auto\n");
        test::write_text(card_ + "/enable", "0\n");
    }
    ConfigAccess config(const AwakeCase& c) {
        return ConfigAccess{[this, c](uint16_t reg) -> uint16_t {
                                if (reg == 0) return c.vendor;
                                if (c.enable_turns_on && test::read_text(card_ + "/enable") == "1")
                                    return static_cast<uint16_t>(command_ | 3);
                                return command_;
                            },
                            [this](uint16_t reg, uint16_t value) {
                                writes_.push_back(reg << 16 | value);
                                command_ = value;
                                return true;
                            }};
    }
    test::TempDir dir_;
    std::string bridge_, card_;
    uint16_t command_ = 0;
    std::vector<uint32_t> writes_;
};

TEST_P(CardAwakeTest, HeldForTheRunAndPutBack) {
    const AwakeCase& c = GetParam();
    command_ = c.command;
    if (*c.power_state != '\0') test::write_text(card_ + "/power_state", c.power_state);
    {
        CardAwake awake;
        std::string said;
        try {
            awake.take(dir_ / "bus/0000:01:00.0", "0000:01:00.0", config(c));
        } catch (const PlatformError& e) {
            said = e.what();
        }
        if (*c.says == '\0') {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
        }
        // Held on, card and bridge alike, while the run lasts.
        EXPECT_EQ(test::read_text(card_ + "/power/control"), "on");
        EXPECT_EQ(test::read_text(bridge_ + "/power/control"), "on");
        const bool enabled = (c.command & 3) != 3;
        EXPECT_EQ(test::read_text(card_ + "/enable"), enabled ? "1" : "0\n");
    }
    // The end of the run: everything as it was found.
    EXPECT_EQ(test::read_text(card_ + "/power/control"), "auto");
    EXPECT_EQ(test::read_text(bridge_ + "/power/control"), "auto");
    if ((c.command & 3) != 3) {
        EXPECT_EQ(test::read_text(card_ + "/enable"), "0");
        EXPECT_EQ(writes_, std::vector<uint32_t>{0x40000u | c.command});
    } else {
        EXPECT_TRUE(writes_.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CardAwakeTest,
    ::testing::Values(
        AwakeCase{"decoding_on", "D0\n", 0x1C7E, 0x0003, false, ""},
        AwakeCase{"no_power_state_file", "", 0x1C7E, 0x0007, false, ""},
        AwakeCase{"decoding_off_enabled", "D0\n", 0x1C7E, 0x0000, true, ""},
        AwakeCase{"decoding_off_stays_off", "D0\n", 0x1C7E, 0x0001, false,
                  "has I/O or memory decoding off (command register 0x0001)"},
        AwakeCase{"d3cold", "D3cold\n", 0x1C7E, 0x0003, false, "stays in power state D3cold"},
        AwakeCase{"d3hot", "D3hot\n", 0x1C7E, 0x0003, false, "stays in power state D3hot"},
        AwakeCase{"all_ones", "D0\n", 0xFFFF, 0xFFFF, false,
                  "is unreachable: its configuration space reads all ones"}),
    [](const auto& info) { return std::string(info.param.name); });

// Before anything is written: a card the kernel has in D0 must answer and
// must not be in D3 by its own PM status register; one the kernel suspended
// is the kernel's to wake.
struct ReachCase {
    const char* name;
    const char* power_state;
    uint16_t vendor;
    int pmcsr;  // -1: no power management capability
    const char* says;  // "": reachable
};

class CheckReachable : public ::testing::TestWithParam<ReachCase> {};

TEST_P(CheckReachable, ReadsOnly) {
    const ReachCase& c = GetParam();
    test::TempDir dir;
    test::write_text(dir / "power_state", c.power_state);
    std::vector<uint16_t> read;
    const ConfigAccess config{[&](uint16_t reg) -> uint16_t {
                                  read.push_back(reg);
                                  switch (reg) {
                                      case 0x00: return c.vendor;
                                      case 0x06: return c.pmcsr < 0 ? 0x0200 : 0x0210;
                                      case 0x34: return 0x50;
                                      case 0x50: return 0x6005;  // MSI, then 0x60
                                      case 0x60: return 0x0001;  // power management, the last
                                      case 0x64: return static_cast<uint16_t>(c.pmcsr);
                                      default: return 0;
                                  }
                              },
                              [](uint16_t, uint16_t) {
                                  ADD_FAILURE() << "a configuration write";
                                  return false;
                              }};
    std::string said;
    try {
        check_reachable(dir.path(), "0000:01:00.0", config);
    } catch (const PlatformError& e) {
        said = e.what();
    }
    if (*c.says == '\0') {
        EXPECT_EQ(said, "");
    } else {
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_NE(said.find("echo 1 > /sys/bus/pci/devices/0000:01:00.0/remove"), std::string::npos)
            << said;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckReachable,
    ::testing::Values(
        ReachCase{"d0", "D0\n", 0x1C7E, 0x0000, ""},
        ReachCase{"no_pm_capability", "D0\n", 0x1C7E, -1, ""},
        ReachCase{"d3hot_behind_the_kernel", "D0\n", 0x1C7E, 0x0003,
                  "is unreachable: its power management status register says D3hot, though the "
                  "kernel has it in D0"},
        ReachCase{"d2_is_not_d3", "D0\n", 0x1C7E, 0x0002, ""},
        ReachCase{"all_ones", "D0\n", 0xFFFF, 0x0000,
                  "is unreachable: its configuration space reads all ones"},
        ReachCase{"suspended_by_the_kernel", "D3hot\n", 0x1C7E, 0x0003, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParentBridge, OnlyAPciDeviceAbove) {
    test::TempDir dir;
    const std::string root = dir / "pci0000:00/0000:00:08.0";
    ASSERT_TRUE(std::filesystem::create_directories(root + "/0000:01:00.0"));
    EXPECT_EQ(parent_bridge(root + "/0000:01:00.0"), std::filesystem::canonical(root).string());
    EXPECT_EQ(parent_bridge(root), "");  // on the root bus
    EXPECT_EQ(parent_bridge(dir / "missing"), "");
}

}  // namespace
}  // namespace vv::lnx
