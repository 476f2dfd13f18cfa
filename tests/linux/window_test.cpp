// The memory window: regular files stand in for the card's BAR and /dev/mem.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "linux/card_window.h"
#include "linux/error.h"
#include "linux/linux_support.h"
#include "linux/window.h"
#include "support/pattern.h"
#include "support/temp_dir.h"

namespace vv::lnx {
namespace {

// Follows the way from a PCI card's description to readable memory: map_card_window chooses a file
// to map, Window ties the mapped range to card addresses and answers reads outside it with all
// ones, and window_refusal words the failure when nothing can be mapped. Temporary files and
// directories take the place of sysfs, /dev/mem and the lockdown file, so the mapping tests make
// real system calls without a card. The last suite passes chosen errnos straight to
// window_refusal, which covers causes a test machine cannot produce at will.
constexpr uint32_t kBase = 0xFEB00000;
constexpr size_t kSize = 128 * 1024;

TEST(Window, ReadsTheMappedFileAndAllOnesElsewhere) {
    test::TempDir dir;
    const std::string bytes = test::pattern<std::string>(kSize);
    test::write_text(dir / "bar", bytes);
    Window w;
    ASSERT_EQ(w.map(dir / "bar", 0, kBase, kSize), 0);

    // The offsets take in both ends: 128 KB is 0x20000 bytes, so 0x1FFFF is the last one mapped.
    for (uint32_t off : {0u, 1u, 0x5555u, 0x1FFFEu, 0x1FFFFu})
        EXPECT_EQ(w.rd8(kBase + off), static_cast<uint8_t>(bytes[off])) << std::hex << off;
    // The byte at the lower address is the low half. The casts matter where char is signed: a byte
    // above 0x7F would be extended with ones and spoil the high half.
    EXPECT_EQ(w.rd16(kBase + 0x2AAA),
              static_cast<uint8_t>(bytes[0x2AAA]) | static_cast<uint8_t>(bytes[0x2AAB]) << 8);
    // An odd address is allowed and gives the two bytes from there on.
    EXPECT_EQ(w.rd16(kBase + 0x1001),
              static_cast<uint8_t>(bytes[0x1001]) | static_cast<uint8_t>(bytes[0x1002]) << 8);

    EXPECT_EQ(w.rd8(kBase - 1), 0xFF);
    EXPECT_EQ(w.rd8(kBase + kSize), 0xFF);
    // A word across the edge is settled byte by byte: the low byte lies before the window and
    // reads 0xFF, the high byte is the window's first. The next check is the same at the far end,
    // with the halves exchanged.
    EXPECT_EQ(w.rd16(kBase - 1), 0xFF | static_cast<uint8_t>(bytes[0]) << 8);
    EXPECT_EQ(w.rd16(kBase + kSize - 1), static_cast<uint8_t>(bytes[kSize - 1]) | 0xFF00);
    // The second byte of this word would lie past the 32-bit address range; the read must still
    // give all ones.
    EXPECT_EQ(w.rd16(0xFFFFFFFF), 0xFFFF);

    w.unmap_all();
    EXPECT_EQ(w.rd8(kBase), 0xFF);
    EXPECT_EQ(w.rd16(kBase), 0xFFFF);
}

TEST(Window, OffsetInsideAPageAndSeveralMappings) {
    test::TempDir dir;
    const std::string mem = test::pattern<std::string>(0x6000);
    test::write_text(dir / "mem", mem);
    Window w;
    // A physical range that starts inside a page, read through /dev/mem style.
    ASSERT_EQ(w.map(dir / "mem", 0x3010, 0x3010, 0x100), 0);
    // File offset and card address are independent: offset 0x1000 appears at 0x80000000, so
    // 0x8000000F reads mem[0x100F]. The earlier mapping stays readable beside it.
    ASSERT_EQ(w.map(dir / "mem", 0x1000, 0x80000000, 0x10), 0);
    EXPECT_EQ(w.rd8(0x3010), static_cast<uint8_t>(mem[0x3010]));
    EXPECT_EQ(w.rd8(0x310F), static_cast<uint8_t>(mem[0x310F]));
    EXPECT_EQ(w.rd8(0x3110), 0xFF);
    // mmap takes only page-aligned offsets, so the page holding 0x3010 is mapped from its start
    // and this byte is in memory too. It must read as unmapped all the same, because only
    // 0x3010-0x310F was asked for.
    EXPECT_EQ(w.rd8(0x300F), 0xFF);
    EXPECT_EQ(w.rd8(0x8000000F), static_cast<uint8_t>(mem[0x100F]));
}

TEST(Window, RefusesWhatCannotBeMapped) {
    test::TempDir dir;
    test::write_text(dir / "short", std::string(100, 'x'));
    Window w;
    // map reports failure by returning an errno value, with 0 for success.
    EXPECT_EQ(w.map(dir / "missing", 0, kBase, kSize), ENOENT);
    // mmap itself accepts a length beyond the end of a file, so the 100 bytes have to be compared
    // with the 128 KB asked for before mapping.
    EXPECT_EQ(w.map(dir / "short", 0, kBase, kSize), EINVAL);  // would raise SIGBUS
    EXPECT_NE(w.map(dir.path(), 0, kBase, kSize), 0);          // a directory
    EXPECT_EQ(w.map(dir / "short", 0, kBase, 0), EINVAL);
    // None of the failed attempts may leave a range behind that later reads would trust.
    EXPECT_FALSE(w.covers(kBase));
    EXPECT_EQ(w.rd8(kBase), 0xFF);
}

// A card's window: its sysfs resource5, else /dev/mem, else a clear refusal.
class CardWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        card_.bus = 1;
        card_.vendor = 0x1C7E;
        card_.device = 0x4B34;
        card_.bar5 = kBase;
        // Only the directories are made here. resource5, mem and lockdown start out absent, and
        // each test adds the ones it is about.
        ASSERT_EQ(::mkdir((dir_ / "devices").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(device_dir().c_str(), 0755), 0);
        paths_ = CardWindowPaths{dir_ / "devices", dir_ / "mem", dir_ / "lockdown"};
    }
    std::string device_dir() const { return dir_ / ("devices/" + card_.name()); }

    test::TempDir dir_;
    PciDevice card_;
    CardWindowPaths paths_;
    Window window_;
};

TEST_F(CardWindowTest, MapsResource5) {
    const std::string bytes = test::pattern<std::string>(kSize);
    test::write_text(device_dir() + "/resource5", bytes);
    map_card_window(window_, card_, paths_);
    // resource5 begins at the BAR, so offset 0x1234 in the file is kBase + 0x1234; /dev/mem is
    // instead indexed by the address itself.
    EXPECT_EQ(window_.rd8(kBase + 0x1234), static_cast<uint8_t>(bytes[0x1234]));
    EXPECT_EQ(window_.rd8(kBase + kSize), 0xFF);
}

TEST_F(CardWindowTest, FallsBackToDevMemAtTheBarAddress) {
    // A sparse stand-in for physical memory, the window's bytes at its address.
    const std::string bytes = test::pattern<std::string>(kSize, 99);
    const int fd = ::open(paths_.dev_mem.c_str(), O_WRONLY | O_CREAT, 0600);
    // Writing at offset kBase gives the file a length of almost 4 GB, while only the 128 KB of
    // data needs disk space.
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), kBase), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    card_.bar5 = kBase | 0x8;  // prefetchable: the flag bits are not address
    map_card_window(window_, card_, paths_);
    // If the flag bit were kept as address, the mapping would begin at kBase + 8 and this read
    // would give 0xFF.
    EXPECT_EQ(window_.rd8(kBase), static_cast<uint8_t>(bytes[0]));
    EXPECT_EQ(window_.rd8(kBase + kSize - 1), static_cast<uint8_t>(bytes[kSize - 1]));
    EXPECT_EQ(window_.rd8(kBase + kSize), 0xFF);  // 128 KB when the size is unknown
}

TEST_F(CardWindowTest, NoMemoryBarMapsNothing) {
    // 0 is a BAR with no address, and bit 0 of 0xD001 marks an I/O BAR at port 0xD000. Neither is
    // an error: the call returns quietly and the window stays empty.
    for (uint64_t bar : {uint64_t{0}, uint64_t{0xD001}}) {
        card_.bar5 = bar;
        EXPECT_NO_THROW(map_card_window(window_, card_, paths_));
    }
    EXPECT_EQ(window_.rd8(0xD000), 0xFF);
}

TEST_F(CardWindowTest, RefusalsNameTheCause) {
    // Gives "" when mapping succeeds, which fails the searches below. The stages share one
    // directory and build on each other, so their order matters.
    auto message = [&]() -> std::string {
        try {
            map_card_window(window_, card_, paths_);
        } catch (const PlatformError& e) {
            return e.what();
        }
        return "";
    };
    // Neither way to the window exists.
    std::string m = message();
    EXPECT_NE(m.find("neither"), std::string::npos) << m;

    // Both exist and cannot be mapped (here: directories): no kernel policy
    // is blamed, each step's errno is given.
    ASSERT_EQ(::mkdir((device_dir() + "/resource5").c_str(), 0755), 0);
    // A directory can be opened for reading but not mapped, so both attempts get as far as mmap
    // and fail there with ENODEV.
    ASSERT_EQ(::mkdir(paths_.dev_mem.c_str(), 0755), 0);
    m = message();
    EXPECT_NE(m.find("0xFEB00000"), std::string::npos) << m;
    EXPECT_NE(m.find("resource5 mmap: No such device; " + paths_.dev_mem + " mmap: No such device"),
              std::string::npos)
        << m;
    EXPECT_EQ(m.find("iomem=relaxed"), std::string::npos) << m;

    // Under lockdown, lockdown is the cause named.
    test::write_text(paths_.lockdown, "none [integrity] confidentiality\n");
    m = message();
    EXPECT_NE(m.find("lockdown (integrity)"), std::string::npos) << m;

    // A bound driver is named before any mapping is tried.
    ASSERT_EQ(::symlink("../../../bus/pci/drivers/talvero_q66", (device_dir() + "/driver").c_str()),
              0);
    m = message();
    EXPECT_NE(m.find("talvero_q66"), std::string::npos) << m;
    EXPECT_NE(m.find("echo 0000:01:00.0 > /sys/bus/pci/drivers/talvero_q66/unbind"),
              std::string::npos)
        << m;
    // After all four refusals no part of the window may be left mapped.
    EXPECT_FALSE(window_.covers(kBase));
}

// Which cause a failed mapping is put down to, from each step's errno.
struct CauseCase {
    const char* name;
    bool uid0;
    // The attempt on the card's sysfs file and the one on /dev/mem, each with the step it reached
    // and that step's errno.
    WindowTry resource, dev_mem;
    const char* lockdown;
    // A part the message must contain, not the whole of it.
    const char* says;
};

class WindowCause : public ::testing::TestWithParam<CauseCase> {};

TEST_P(WindowCause, NamesTheRealOne) {
    const CauseCase& c = GetParam();
    WindowFailure f;
    f.where = "the card's memory window at 0xFEB00000 (0000:01:00.0)";
    f.resource = c.resource;
    // The table leaves both paths empty and they are filled in here, even for an absent file,
    // because the "neither" message names it too.
    f.resource.path = "/sys/r5";
    f.dev_mem = c.dev_mem;
    f.dev_mem.path = "/dev/mem";
    f.uid0 = c.uid0;
    f.lockdown = c.lockdown;
    const std::string m = window_refusal(f);
    EXPECT_NE(m.find(c.says), std::string::npos) << m;
}

// A file that was not there to try: its attempt is left out of the list of steps, as the
// strict_devmem row shows.
constexpr WindowTry kAbsent{};
constexpr WindowTry opened(MapStep step, int err) { return WindowTry{"", true, step, err}; }

// The rows fix which cause wins. Lockdown comes before a missing uid 0, although that row has
// both. EPERM from /dev/mem alone points to STRICT_DEVMEM, but together with EINVAL from resource5
// it means a range held exclusively. ENOENT on opening /dev/mem counts as absent, and errnos that
// fit no known cause give only the plain list of steps.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowCause,
    ::testing::Values(
        CauseCase{"not_uid0", false, opened(MapStep::open, EACCES), opened(MapStep::open, EACCES),
                  "", "run verovave as root (uid 0)"},
        CauseCase{"not_uid0_steps", false, opened(MapStep::open, EACCES),
                  opened(MapStep::open, EACCES), "",
                  "(/sys/r5 open: Permission denied; /dev/mem open: Permission denied)"},
        CauseCase{"exclusive_range", true, opened(MapStep::mmap, EINVAL),
                  opened(MapStep::mmap, EPERM), "", "exclusive to a driver or the firmware"},
        CauseCase{"strict_devmem", true, kAbsent, opened(MapStep::mmap, EPERM), "",
                  "STRICT_DEVMEM keeps /dev/mem from the card's memory window at 0xFEB00000 "
                  "(0000:01:00.0) (/dev/mem mmap: Operation not permitted): boot with "
                  "iomem=relaxed"},
        CauseCase{"lockdown_first", false, opened(MapStep::open, EACCES),
                  opened(MapStep::mmap, EPERM), "kernel lockdown (integrity) forbids", "lockdown"},
        CauseCase{"root_refused_otherwise", true, opened(MapStep::open, EACCES),
                  opened(MapStep::mmap, ENODEV), "",
                  "cannot map the card's memory window at 0xFEB00000 (0000:01:00.0) (/sys/r5 "
                  "open: Permission denied; /dev/mem mmap: No such device)"},
        CauseCase{"neither_exists", true, kAbsent, opened(MapStep::open, ENOENT), "",
                  "neither /sys/r5 nor /dev/mem exists"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vv::lnx
