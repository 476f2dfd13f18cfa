// PCI BIOS answers over libpci, read from crafted configuration dumps.
#include <gtest/gtest.h>

#include <cerrno>

#include "linux/error.h"
#include "linux/linux_support.h"
#include "linux/pci_bus.h"
#include "support/temp_dir.h"

namespace vv::lnx {
namespace {

using test::dump_device;

// The vendor ID of the cards the tests search for; other vendors in the dumps must not be counted
// with them.
constexpr uint16_t kVendor = 0x1C7E;

class PciBusTest : public ::testing::Test {
protected:
    // Replaces the bus of an earlier call, so a reference returned before is dangling after the
    // next one. The dump is written first and the bus built over it.
    PciBus& bus_with(const std::string& dump) {
        test::write_text(dir_ / "dump", dump);
        bus_ = std::make_unique<PciBus>(dir_ / "dump");
        return *bus_;
    }
    test::TempDir dir_;
    std::unique_ptr<PciBus> bus_;
};

// Listed out of order, with holes in the numbering, a second domain, the
// other model, and a foreign device with the same device ID.
const std::string kMixedBus =
    dump_device("02:00.0", kVendor, 0x4B34, 0xC001, 0xFEA00000) +
    dump_device("00:00.0", 0x8086, 0x0D57) +
    dump_device("0001:00:00.0", kVendor, 0x4B34, 0xB001, 0xFE900000) +
    dump_device("00:1f.0", kVendor, 0x4B34, 0xD001, 0xFEB00000) +
    dump_device("00:03.1", kVendor, 0x4B34, 0xE001, 0xFEC00000) +
    dump_device("00:03.0", kVendor, 0x4B36, 0xF001, 0xFED00000) +
    dump_device("00:07.0", 0x10EC, 0x4B34) +
    dump_device("05:00.0", kVendor, 0x4B36, 0xA001, 0xFE800000);

TEST_F(PciBusTest, FindCountsMatchingDevicesInDomainBusDeviceFunctionOrder) {
    PciBus& bus = bus_with(kMixedBus);
    struct Case {
        uint16_t device, index, status, location;
    };
    // A location is bus << 8 | device << 3 | function, so 00:1f.0 gives 0x1F << 3 = 0x00F8. The
    // domain has no place in it, which is why 0001:00:00.0 comes out as 0x0000. The index counts
    // only devices with the wanted IDs, in sorted order and not in the order of the dump.
    const Case cases[] = {
        {0x4B34, 0, 0x0000, 0x0019},  // 00:03.1
        {0x4B34, 1, 0x0000, 0x00F8},  // 00:1f.0
        {0x4B34, 2, 0x0000, 0x0200},  // 02:00.0
        {0x4B34, 3, 0x0000, 0x0000},  // 0001:00:00.0, after all of domain 0
        {0x4B34, 4, 0x8600, 0xBEEF},
        {0x4B36, 0, 0x0000, 0x0018},  // 00:03.0
        {0x4B36, 1, 0x0000, 0x0500},  // 05:00.0
        {0x4B36, 2, 0x8600, 0xBEEF},
        {0x4B35, 0, 0x8600, 0xBEEF},
    };
    for (const Case& c : cases) {
        // The preset value shows in the 0x8600 rows that a failed find leaves the caller's
        // location alone.
        uint16_t location = 0xBEEF;
        EXPECT_EQ(bus.find(c.device, kVendor, c.index, &location), c.status)
            << std::hex << c.device << " index " << c.index;
        EXPECT_EQ(location, c.location) << std::hex << c.device << " index " << c.index;
    }
}

TEST_F(PciBusTest, ForeignVendorIsCountedApartAndAllOnesVendorIsRefused) {
    PciBus& bus = bus_with(kMixedBus);
    uint16_t location = 0;
    // The foreign card at 00:07.0 shares the device ID with four of the other vendor's, yet it is
    // index 0 here and index 1 finds nothing: both IDs have to match. Its location is 7 << 3 =
    // 0x38.
    EXPECT_EQ(bus.find(0x4B34, 0x10EC, 0, &location), 0x0000);
    EXPECT_EQ(location, 0x0038);
    EXPECT_EQ(bus.find(0x4B34, 0x10EC, 1, &location), 0x8600);
    // An all-ones vendor ID is what an empty slot reads as, so it gets a status of its own,
    // 0x8300, and not "not found".
    EXPECT_EQ(bus.find(0xFFFF, 0xFFFF, 0, &location), 0x8300);
}

TEST_F(PciBusTest, ConfigReadsGoToTheDeviceFindReturned) {
    PciBus& bus = bus_with(kMixedBus);
    uint16_t location = 0, value = 0;
    // Index 1 is the card at 00:1f.0, whose BAR4 is 0xD001 and BAR5 0xFEB00000.
    ASSERT_EQ(bus.find(0x4B34, kVendor, 1, &location), 0);
    EXPECT_EQ(bus.read16(location, 0x20, &value), 0);
    EXPECT_EQ(value, 0xD001);
    // A 32-bit register is read in halves, the low one first: 0x24 gives 0x0000 and 0x26 gives
    // 0xFEB0.
    EXPECT_EQ(bus.read16(location, 0x24, &value), 0);
    EXPECT_EQ(value, 0x0000);
    EXPECT_EQ(bus.read16(location, 0x26, &value), 0);
    EXPECT_EQ(value, 0xFEB0);

    // Location 0 is the host bridge in domain 0 until find returns the card
    // at 0001:00:00.0, which has the same bus, device and function.
    EXPECT_EQ(bus.read16(0x0000, 0x00, &value), 0);
    EXPECT_EQ(value, 0x8086);
    // This find changes what location 0 means for later reads. A caller that needs the host bridge
    // has to read it before, as the lines above do.
    ASSERT_EQ(bus.find(0x4B34, kVendor, 3, &location), 0);
    ASSERT_EQ(location, 0x0000);
    EXPECT_EQ(bus.read16(0x0000, 0x00, &value), 0);
    EXPECT_EQ(value, kVendor);
    // The BAR4 value tells the card in domain 1 from the vendor's other cards, which the vendor ID
    // alone could not.
    EXPECT_EQ(bus.read16(0x0000, 0x20, &value), 0);
    EXPECT_EQ(value, 0xB001);
}

TEST_F(PciBusTest, ConfigStatusWords) {
    PciBus& bus = bus_with(kMixedBus);
    uint16_t location = 0, value = 0;
    ASSERT_EQ(bus.find(0x4B36, kVendor, 0, &location), 0);
    struct Case {
        uint16_t location, reg, status, value;
    };
    // Three different faults share 0x8700: an odd register, one past the 256 bytes, and one the
    // source has no bytes for, since the dump stops at 64. A location without a device gives
    // 0x8600. On failure the value becomes 0xFFFF.
    const Case reads[] = {
        {location, 0x02, 0x0000, 0x4B36},
        {location, 0x21, 0x8700, 0xFFFF},  // odd register
        {location, 0x100, 0x8700, 0xFFFF}, // beyond the configuration space
        {location, 0x40, 0x8700, 0xFFFF},  // past what the dump holds
        {0x0100, 0x00, 0x8600, 0xFFFF},    // 01:00.0: nothing there
    };
    for (const Case& c : reads) {
        // The preset differs from each expected value, so a read that left it untouched would be
        // noticed.
        value = 0x1234;
        EXPECT_EQ(bus.read16(c.location, c.reg, &value), c.status) << std::hex << c.reg;
        EXPECT_EQ(value, c.value) << std::hex << c.reg;
    }
    // A dump cannot be written: the write fails with a status, the run goes on.
    EXPECT_EQ(bus.write16(location, 0x30, 0xC000), 0x8700);
    // An odd register and an empty location are refused for writes with the same status words as
    // for reads.
    EXPECT_EQ(bus.write16(location, 0x31, 0xC000), 0x8700);
    EXPECT_EQ(bus.write16(0x0100, 0x30, 0xC000), 0x8600);
    // A refused write must not spoil the bus object; later reads still work.
    EXPECT_EQ(bus.read16(location, 0x02, &value), 0);
}

TEST_F(PciBusTest, RefusedWriteKeepsWhy) {
    PciBus& bus = bus_with(kMixedBus);
    uint16_t location = 0;
    ASSERT_EQ(bus.find(0x4B36, kVendor, 0, &location), 0);
    EXPECT_EQ(bus.write16(location, 0x32, 0x0003), 0x8700);
    // No system call failed here, so there is no errno and the message has to carry the reason.
    EXPECT_EQ(bus.last_refusal().err, 0);
    EXPECT_NE(bus.last_refusal().message, "");  // libpci's words: a dump is not written
}

// The line for a refused configuration write names the register and errno.
struct RefusalCase {
    const char* name;
    PciRefusal refusal;
    bool uid0;
    const char* line;
};

class ConfigWriteRefusal : public ::testing::TestWithParam<RefusalCase> {};

// The function is given all it needs as arguments, so the texts can be checked without a device
// and without being root.
TEST_P(ConfigWriteRefusal, NamesRegisterAndErrno) {
    const RefusalCase& c = GetParam();
    EXPECT_EQ(config_write_refusal("0000:01:00.0", 0x30, c.refusal, c.uid0), c.line);
}

// With an errno the brackets hold its name and the system's text; with errno 0 they hold the
// message instead. The advice to run as root appears for the user who is not uid 0 and is left out
// for root, whom it would not help.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigWriteRefusal,
    ::testing::Values(
        RefusalCase{"not_uid0", {EACCES, ""}, false,
                    "the kernel refused a write to configuration register 0x30 of 0000:01:00.0 "
                    "(EACCES: Permission denied): run verovave as root (uid 0), e.g. sudo "
                    "verovave"},
        RefusalCase{"root_eperm", {EPERM, ""}, true,
                    "the kernel refused a write to configuration register 0x30 of 0000:01:00.0 "
                    "(EPERM: Operation not permitted)"},
        RefusalCase{"device_gone", {EIO, ""}, true,
                    "the kernel refused a write to configuration register 0x30 of 0000:01:00.0 "
                    "(EIO: Input/output error)"},
        RefusalCase{"libpci_words", {0, "no writes here"}, true,
                    "the kernel refused a write to configuration register 0x30 of 0000:01:00.0 "
                    "(no writes here)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PciBusTest, EmptyBusFindsNothing) {
    // A readable bus without the card is an ordinary "not found" status, unlike the two unreadable
    // sources below, which throw.
    PciBus& bus = bus_with(dump_device("00:00.0", 0x8086, 0x0D57));
    uint16_t location = 0;
    EXPECT_EQ(bus.find(0x4B34, kVendor, 0, &location), 0x8600);
}

TEST_F(PciBusTest, UnreadableDumpIsOneClearError) {
    // The constructor stands outside the try block, so it must not throw for a missing file; the
    // error is due at the first find.
    PciBus bus(dir_ / "missing");
    uint16_t location = 0;
    try {
        bus.find(0x4B34, kVendor, 0, &location);
        FAIL() << "no error";
    } catch (const PlatformError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("cannot read the PCI bus"), std::string::npos) << m;
        // The text has to name the file, so that the user can tell which source failed.
        EXPECT_NE(m.find("missing"), std::string::npos) << m;
    }
}

// The live bus is read through sysfs alone: without it, one line and no
// other method tried.
TEST_F(PciBusTest, NoSysfsIsOneClearError) {
    // An empty dump path selects the live bus, and the second argument puts its sysfs folder where
    // nothing exists.
    PciBus bus("", dir_ / "sys/bus/pci/devices");
    uint16_t location = 0;
    try {
        bus.find(0x4B34, kVendor, 0, &location);
        FAIL() << "no error";
    } catch (const PlatformError& e) {
        // The whole line is compared, not a part of it, so any added libpci message would fail the
        // test.
        EXPECT_EQ(std::string(e.what()),
                  "cannot read the PCI bus: " + (dir_ / "sys/bus/pci/devices").string() +
                      ": No such file or directory (verovave reaches PCI only through sysfs: "
                      "mount it on /sys)");
    }
}

}  // namespace
}  // namespace vv::lnx
