// The diskette drives, with regular files standing in for /dev/fd0 and /dev/fd1.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "linux/floppy.h"
#include "linux/linux_support.h"
#include "support/pattern.h"
#include "support/temp_dir.h"

namespace vv::lnx {
namespace {

constexpr size_t kDiskette = 1474560;

class FloppyTest : public ::testing::Test {
protected:
    void SetUp() override {
        image_ = test::pattern<std::string>(kDiskette);
        test::write_text(dir_ / "fd0", image_);
    }
    Floppy floppy() { return Floppy({dir_ / "fd0", dir_ / "fd1"}); }

    test::TempDir dir_;
    std::string image_;
};

TEST_F(FloppyTest, SectorOffsetsOfA144MBDiskette) {
    struct Case {
        uint8_t cyl, head, sector;
        bool ok;
        uint64_t offset;
    };
    const Case cases[] = {
        {0, 0, 1, true, 0},
        {0, 0, 18, true, 17 * 512},
        {0, 1, 1, true, 18 * 512},
        {1, 0, 1, true, 36 * 512},
        {79, 1, 18, true, kDiskette - 512},
        {0, 0, 0, false, 0},
        {0, 0, 19, false, 0},
        {0, 2, 1, false, 0},
    };
    for (const Case& c : cases) {
        uint64_t offset = 0;
        EXPECT_EQ(Floppy::offset_of(c.cyl, c.head, c.sector, &offset), c.ok);
        if (c.ok) {
            EXPECT_EQ(offset, c.offset);
        }
    }
}

TEST_F(FloppyTest, ProbeReadsAndWritesBackTheSectorOnHead1) {
    Floppy f = floppy();
    uint8_t sector[512];
    DiskStatus st = f.read(0, 0, 1, 1, sector);
    EXPECT_EQ(st.status, 0);
    EXPECT_FALSE(st.carry);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sector), 512), image_.substr(18 * 512, 512));

    st = f.write(0, 0, 1, 1, sector);
    EXPECT_EQ(st.status, 0);
    EXPECT_FALSE(st.carry);
    EXPECT_EQ(test::read_text(dir_ / "fd0"), image_);

    // The write lands where the read came from.
    std::fill(sector, sector + 512, 0xE5);
    ASSERT_EQ(f.write(0, 2, 0, 3, sector).status, 0);
    const std::string after = test::read_text(dir_ / "fd0");
    const size_t at = (2 * 2 * 18 + 2) * 512;
    EXPECT_EQ(after.substr(at, 512), std::string(512, '\xE5'));
    EXPECT_EQ(after.substr(0, at), image_.substr(0, at));
    EXPECT_EQ(after.substr(at + 512), image_.substr(at + 512));
}

TEST_F(FloppyTest, MissingDriveIsNotReady) {
    Floppy f = floppy();
    uint8_t sector[512];
    for (uint8_t drive : {uint8_t{1}, uint8_t{2}}) {
        const DiskStatus r = f.read(drive, 0, 1, 1, sector);
        EXPECT_EQ(r.status, 0x80);
        EXPECT_TRUE(r.carry);
        const DiskStatus w = f.write(drive, 0, 1, 1, sector);
        EXPECT_EQ(w.status, 0x80);
        EXPECT_TRUE(w.carry);
    }
    EXPECT_NE(::access((dir_ / "fd1").c_str(), F_OK), 0);  // the write created nothing
}

TEST_F(FloppyTest, ReadOnlyDisketteIsWriteProtected) {
    ASSERT_EQ(::chmod((dir_ / "fd0").c_str(), 0444), 0);
    // Root writes any file; without CAP_DAC_OVERRIDE the file's mode counts.
    const test::ChildResult child = test::run_in_child([&]() -> std::string {
        if (!test::drop_capabilities({CAP_DAC_OVERRIDE})) return "skip";
        Floppy f = floppy();
        uint8_t sector[512];
        const DiskStatus r = f.read(0, 0, 1, 1, sector);
        const DiskStatus w = f.write(0, 0, 1, 1, sector);
        char text[32];
        std::snprintf(text, sizeof text, "%02X%d %02X%d", r.status, r.carry, w.status, w.carry);
        return text;
    });
    if (child.text == "skip") GTEST_SKIP() << "cannot drop CAP_DAC_OVERRIDE here";
    EXPECT_EQ(child.text, "000 031");
    EXPECT_EQ(test::read_text(dir_ / "fd0"), image_);
}

TEST_F(FloppyTest, ShortMediumAndBadGeometryAreSectorNotFound) {
    test::write_text(dir_ / "fd1", image_.substr(0, 18 * 512));  // one track only
    Floppy f = floppy();
    uint8_t sector[512] = {};
    EXPECT_EQ(f.read(1, 0, 1, 1, sector).status, 0x04);
    EXPECT_EQ(f.read(0, 0, 0, 0, sector).status, 0x04);
    EXPECT_EQ(f.write(0, 0, 2, 1, sector).status, 0x04);
}

TEST(DiskStatusForErrno, BiosClasses) {
    struct Case {
        int err;
        bool writing;
        uint8_t status;
    };
    const Case cases[] = {
        {ENXIO, false, 0x80},  {ENOMEDIUM, false, 0x80}, {ENOENT, true, 0x80},
        {EROFS, true, 0x03},   {EACCES, true, 0x03},     {EPERM, true, 0x03},
        {EACCES, false, 0x20}, {EIO, false, 0x04},       {EIO, true, 0x04},
        {EBUSY, false, 0x20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(disk_status_for_errno(c.err, c.writing), c.status) << c.err << " " << c.writing;
}

}  // namespace
}  // namespace vv::lnx
