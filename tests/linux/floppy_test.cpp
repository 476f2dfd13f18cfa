// The diskette drives, with regular files standing in for /dev/fd0 and /dev/fd1.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "linux/floppy.h"
#include "linux/linux_support.h"
#include "support/loop_device.h"
#include "support/pattern.h"
#include "support/temp_dir.h"

namespace vv::lnx {
namespace {

// 80 cylinders of 2 heads with 18 sectors of 512 bytes: 80 * 2 * 18 * 512 = 1474560.
constexpr size_t kDiskette = 1474560;

// Drive 0 is a full image with a known pattern. Drive 1 has a path but no file, and there is no
// mounts file, until a test writes them; several tests depend on these absences.
class FloppyTest : public ::testing::Test {
protected:
    void SetUp() override {
        image_ = test::pattern<std::string>(kDiskette);
        test::write_text(dir_ / "fd0", image_);
    }
    Floppy floppy() { return Floppy({dir_ / "fd0", dir_ / "fd1"}, dir_ / "mounts"); }

    test::TempDir dir_;
    std::string image_;
};

TEST_F(FloppyTest, SectorOffsetsOfA144MBDiskette) {
    struct Case {
        uint8_t cyl, head, sector;
        bool ok;
        uint64_t offset;
    };
    // Sectors count from 1, cylinders and heads from 0, so the offset is ((cyl * 2 + head) * 18 +
    // sector - 1) * 512. For 79, 1, 18 that is (159 * 18 + 17) * 512 = 2879 * 512, the last sector
    // of the image. Sector 0, sector 19 and head 2 lie outside the geometry and are refused.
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
    // The arguments are drive, cylinder, head and sector; head 1, sector 1 follows the 18 sectors
    // of head 0 and so starts at byte 9216.
    DiskStatus st = f.read(0, 0, 1, 1, sector);
    EXPECT_EQ(st.status, 0);
    EXPECT_FALSE(st.carry);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sector), 512), image_.substr(18 * 512, 512));

    st = f.write(0, 0, 1, 1, sector);
    EXPECT_EQ(st.status, 0);
    EXPECT_FALSE(st.carry);
    // Writing back what was read must leave the whole image as it was, but a write that did
    // nothing would pass too; the write of 0xE5 below rules that out.
    EXPECT_EQ(test::read_text(dir_ / "fd0"), image_);

    // The write lands where the read came from.
    std::fill(sector, sector + 512, 0xE5);
    ASSERT_EQ(f.write(0, 2, 0, 3, sector).status, 0);
    const std::string after = test::read_text(dir_ / "fd0");
    // Cylinder 2, head 0, sector 3: two cylinders of 36 sectors plus two sectors make 74, so the
    // write starts at byte 37888.
    const size_t at = (2 * 2 * 18 + 2) * 512;
    EXPECT_EQ(after.substr(at, 512), std::string(512, '\xE5'));
    EXPECT_EQ(after.substr(0, at), image_.substr(0, at));
    // Together with the comparison before it this shows that exactly one sector changed and that
    // the file kept its length.
    EXPECT_EQ(after.substr(at + 512), image_.substr(at + 512));
}

// No device (or a drive configured away) is no drive, never a prompt to
// insert a diskette.
TEST_F(FloppyTest, MissingDriveIsNoDrive) {
    Floppy f = floppy();
    Floppy none({"", ""}, dir_ / "mounts");
    uint8_t sector[512];
    // Three ways to have no drive: a configured path with no file behind it, a number past the two
    // drives, and an empty path.
    for (auto [floppy, drive] : {std::pair<Floppy*, uint8_t>{&f, 1}, {&f, 2}, {&none, 0}}) {
        const DiskStatus r = floppy->read(drive, 0, 1, 1, sector);
        EXPECT_EQ(r.status, 0x01);
        EXPECT_TRUE(r.carry);
        const DiskStatus w = floppy->write(drive, 0, 1, 1, sector);
        EXPECT_EQ(w.status, 0x01);
        EXPECT_TRUE(w.carry);
    }
    EXPECT_NE(::access((dir_ / "fd1").c_str(), F_OK), 0);  // the write created nothing
}

// A mounted diskette: its protection is the mount's, and the sector is not
// written under the file system.
TEST_F(FloppyTest, MountedDisketteIsNotWrittenUnderItsFileSystem) {
    // With a writable mount the write reports success although nothing reaches the device; with a
    // read-only mount it reports 0x03, write protected, with carry set.
    for (const auto& [options, status] : {std::pair<const char*, uint8_t>{"rw,nosuid", 0x00},
                                          {"ro,nosuid", 0x03}}) {
        // The table is written before the Floppy is built, in each round anew, so the drive sees
        // the options under test.
        test::write_text(dir_ / "mounts", (dir_ / "fd0").string() + " /media/a vfat " + options +
                                              " 0 0\n");
        Floppy f = floppy();
        uint8_t sector[512];
        ASSERT_EQ(f.read(0, 0, 1, 1, sector).status, 0x00) << options;
        std::fill(sector, sector + 512, 0xE5);
        const DiskStatus w = f.write(0, 0, 1, 1, sector);
        EXPECT_EQ(w.status, status) << options;
        EXPECT_EQ(w.carry, status != 0) << options;
        // Holds for both rounds, so status 0 alone must not be read as proof that the sector was
        // written.
        EXPECT_EQ(test::read_text(dir_ / "fd0"), image_) << options;
    }
}

// The sector the probe writes back, as the image file holds it.
std::string probe_sector(const std::string& image) {
    // Byte 9216 is head 1, sector 1 of cylinder 0, the sector the writes in the test below aim at.
    return test::read_text(image).substr(18 * 512, 512);
}

// A diskette mounted after the mount list was read, through its own node and
// through another node of the same drive: the raw write-back is refused by
// the kernel (EBUSY) and taken as "mounted" (files through the mount); the
// file system's sectors are not written. Unmounted, the sector is written.
// Any file system shows it: the exclusion is the block device's.
TEST(FloppyMounted, ExclusiveWriteRefusedUnderAMount) {
    test::TempDir dir;
    const std::string image = dir / "diskette.img";
    test::write_text(image, std::string(kDiskette, '\0'));
    if (std::system(("mkfs.ext2 -q -F " + image + " >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "no mkfs.ext2 here";
    const std::string e5(512, '\xE5');
    // The mounting is done in a child because unshare changes the calling process for good. The
    // child reports through one string, since a gtest failure recorded there would not reach the
    // parent.
    const test::ChildResult child = test::run_in_child([&]() -> std::string {
        // Making the tree private after unshare matters: with shared propagation, the mounts made
        // here could still show up outside the new namespace.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "skip";
        const test::LoopDevice device(image);
        const std::string& loop = device.path();
        if (loop.empty()) return "skip";
        struct stat st {};
        const std::string other = dir / "fd0u1440";
        // The second node carries the same device number, so the kernel treats both paths as one
        // block device although their names differ.
        if (::stat(loop.c_str(), &st) != 0 || ::mknod(other.c_str(), S_IFBLK | 0600, st.st_rdev) != 0)
            return "skip";
        const std::string mnt = dir / "mnt";
        ::mkdir(mnt.c_str(), 0755);
        // The list says nothing is mounted, so the Floppy can learn of the mount only from the
        // kernel's refusal.
        test::write_text(dir / "mounts", "");  // read before the mount
        uint8_t sector[512];
        std::fill(sector, sector + 512, 0xE5);
        std::string said;
        if (::mount(loop.c_str(), mnt.c_str(), "ext2", 0, nullptr) != 0) return "skip";
        for (const std::string& node : {loop, other}) {
            const DiskStatus w = Floppy({node, ""}, dir / "mounts").write(0, 0, 1, 1, sector);
            // A carry adds a "c" after the status, so a refusal passed on to the caller would
            // change the expected text.
            said += std::to_string(w.status) + (w.carry ? "c " : " ");
        }
        ::umount(mnt.c_str());
        // The image is read only after the unmount, and the same write is then repeated to show
        // that it was the mount that held it back.
        said += probe_sector(image) == e5 ? "written " : "kept ";
        const DiskStatus w = Floppy({loop, ""}, dir / "mounts").write(0, 0, 1, 1, sector);
        said += std::to_string(w.status) + (w.carry ? "c " : " ");
        said += probe_sector(image) == e5 ? "written" : "kept";
        return said;
    });
    if (child.text == "skip") GTEST_SKIP() << "no loop device or mount here";
    // Read in order: both nodes report success under the mount, the sector kept its old bytes,
    // then the write after the unmount succeeds and the bytes are there.
    EXPECT_EQ(child.text, "0 0 kept 0 written");
}

TEST(FloppyDevices, FromTheEnvironmentOrTheFloppyDriver) {
    // A null setting falls back to the default device, while an empty one is kept as it is and
    // leaves that drive without a device.
    EXPECT_EQ(floppy_devices(nullptr, nullptr), (std::array<std::string, 2>{"/dev/fd0", "/dev/fd1"}));
    EXPECT_EQ(floppy_devices("/dev/sdb", ""), (std::array<std::string, 2>{"/dev/sdb", ""}));
}

TEST_F(FloppyTest, ReadOnlyDisketteIsWriteProtected) {
    ASSERT_EQ(::chmod((dir_ / "fd0").c_str(), 0444), 0);
    // Root writes any file; without CAP_DAC_OVERRIDE the file's mode counts.
    const test::ChildResult child = test::run_in_child([&]() -> std::string {
        // Dropped capabilities cannot be taken back, so this happens in a child and the test
        // process keeps its own.
        if (!test::drop_capabilities({CAP_DAC_OVERRIDE})) return "skip";
        Floppy f = floppy();
        uint8_t sector[512];
        const DiskStatus r = f.read(0, 0, 1, 1, sector);
        const DiskStatus w = f.write(0, 0, 1, 1, sector);
        char text[32];
        // Each half is a two-digit hexadecimal status followed by the carry: "000" is status 00
        // without carry, "031" is status 03 with carry.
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
    // The file ends at byte 9216, just where head 1, sector 1 would begin, so the address is valid
    // but there is nothing to read.
    EXPECT_EQ(f.read(1, 0, 1, 1, sector).status, 0x04);
    // Sector 0 here and head 2 in the next call fail on the geometry, although the image itself is
    // full size.
    EXPECT_EQ(f.read(0, 0, 0, 0, sector).status, 0x04);
    EXPECT_EQ(f.write(0, 0, 2, 1, sector).status, 0x04);
}

TEST(DiskStatusForErrno, BiosClasses) {
    struct Case {
        int err;
        bool writing;
        uint8_t status;
    };
    // The direction matters for EACCES: a refused write counts as write protection (0x03), a
    // refused read as 0x20. EIO gives 0x04 either way, and an empty drive (ENXIO, ENOMEDIUM) gives
    // 0x80.
    const Case cases[] = {
        {ENXIO, false, 0x80},  {ENOMEDIUM, false, 0x80}, {ENOENT, true, 0x01},
        {ENODEV, false, 0x01},
        {EROFS, true, 0x03},   {EACCES, true, 0x03},     {EPERM, true, 0x03},
        {EACCES, false, 0x20}, {EIO, false, 0x04},       {EIO, true, 0x04},
        {EBUSY, false, 0x20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(disk_status_for_errno(c.err, c.writing), c.status) << c.err << " " << c.writing;
}

}  // namespace
}  // namespace vv::lnx
