// Holding the card awake and decoding, on a stand-in sysfs tree: the card
// behind a bridge, its power files, its enable file and a configuration
// space that follows what is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
