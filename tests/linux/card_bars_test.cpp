// The kernel's placement of the card's BARs against its registers: what
// the program may use, and the line that says why not.
#include <gtest/gtest.h>

#include "linux/card_bars.h"
#include "linux/error.h"

namespace vv::lnx {
namespace {

struct Bar4Case {
    const char* name;
    uint64_t kernel, size;  // the kernel's view
    uint32_t config;        // register 0x20
    uint16_t io_base;       // 0: refused
    const char* says;
};

class IoBase : public ::testing::TestWithParam<Bar4Case> {};

TEST_P(IoBase, KernelAndRegisterMustAgreeOnARealRange) {
    const Bar4Case& c = GetParam();
    PciDevice card;
    card.bus = 2;
    card.bar4 = c.kernel;
    card.bar4_size = c.size;
    if (c.io_base != 0) {
        EXPECT_EQ(checked_io_base(card, c.config), c.io_base);
        return;
    }
    try {
        checked_io_base(card, c.config);
        FAIL() << "accepted";
    } catch (const PlatformError& e) {
        const std::string m = e.what();
        EXPECT_EQ(m.rfind("the card at 0000:02:00.0 ", 0), 0u) << m;
        EXPECT_NE(m.find(c.says), std::string::npos) << m;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, IoBase,
    ::testing::Values(
        Bar4Case{"placed", 0xD001, 0x20, 0x0000D001, 0xD000, ""},
        Bar4Case{"size_unknown", 0xD001, 0, 0x0000D001, 0xD000, ""},
        Bar4Case{"highest", 0xFFE1, 0x20, 0x0000FFE1, 0xFFE0, ""},
        Bar4Case{"unassigned", 0x0001, 0x20, 0x00000001, 0, "has no I/O ports (BAR4 0x00000001)"},
        Bar4Case{"no_resource", 0x0000, 0, 0x00000000, 0, "pci=realloc"},
        Bar4Case{"all_ones", 0xFFFD, 0x20, 0xFFFFFFFF, 0, "reads all ones"},
        Bar4Case{"too_small", 0xD001, 0x10, 0x0000D001, 0, "only 16 I/O ports"},
        Bar4Case{"wraps", 0xFFF1, 0x20, 0x0000FFF1, 0, "do not fit below 0x10000"},
        Bar4Case{"beyond_ports", 0x10001, 0x20, 0x00010001, 0, "do not fit below 0x10000"},
        Bar4Case{"moved", 0xD001, 0x20, 0x0000C001, 0,
                 "holds I/O base 0xC000 in BAR4, but the kernel placed its ports at 0xD000"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Bar5Case {
    const char* name;
    uint64_t kernel;
    uint32_t config;
    const char* says;  // "": accepted
};

class WindowBar : public ::testing::TestWithParam<Bar5Case> {};

TEST_P(WindowBar, KernelAndRegisterMustAgree) {
    const Bar5Case& c = GetParam();
    PciDevice card;
    card.bar5 = c.kernel;
    std::string m;
    try {
        check_window_bar(card, c.config);
    } catch (const PlatformError& e) {
        m = e.what();
    }
    if (*c.says == '\0') {
        EXPECT_EQ(m, "");
    } else {
        EXPECT_NE(m.find(c.says), std::string::npos) << m;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowBar,
    ::testing::Values(Bar5Case{"placed", 0xFEB00000, 0xFEB00000, ""},
                      Bar5Case{"prefetchable", 0xFEB00008, 0xFEB00008, ""},
                      Bar5Case{"unassigned", 0, 0, "has no memory window (BAR5 0x00000000)"},
                      Bar5Case{"io_bar", 0xFEB00001, 0xFEB00001, "has no memory window"},
                      Bar5Case{"all_ones", 0xFEB00000, 0xFFFFFFFF, "reads all ones"},
                      Bar5Case{"moved", 0xFEB00000, 0xFEA00000,
                               "holds window 0xFEA00000 in BAR5, but the kernel placed it at "
                               "0xFEB00000"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vv::lnx
