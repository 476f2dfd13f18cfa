// DOS-style names on the host: diskettes where /proc/mounts says they are.
#include <gtest/gtest.h>

#include "linux/dos_names.h"
#include "linux/linux_support.h"
#include "linux/mounts.h"
#include "support/temp_dir.h"

namespace vv::lnx {
namespace {

// Each test gets its own temporary folder in which two empty regular files play the drives and a
// text file plays /proc/mounts. A test that needs other mounts rewrites that file first and calls
// names() afterwards, so the object is built over the finished table.
class DosNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both device files exist, so a drive is refused for lack of a mount entry and not for
        // lack of a device.
        test::write_text(dir_ / "fd0", "");
        test::write_text(dir_ / "fd1", "");
        // A: mounted at a path with a blank; B: not mounted.
        test::write_text(dir_ / "mounts", "proc /proc proc rw 0 0\n" + dir_.path().string() +
                                              "/fd0 /media/flo\\040ppy vfat rw 0 0\n");
    }
    // The order of the device paths gives the drive letters: the first is A:, the second B:.
    DosNames names() { return DosNames({dir_ / "fd0", dir_ / "fd1"}, dir_ / "mounts"); }
    test::TempDir dir_;
};

TEST_F(DosNamesTest, ResolvesDrivesAndSeparators) {
    const DosNames n = names();
    struct Case {
        const char* name;
        const char* cwd;
        bool ok;
        const char* path;
    };
    // A name with a drive but no leading separator depends on the working directory: "a:card.bin"
    // goes to the root of the mount from /home/tech, but stays in roms when the working directory
    // is already on that diskette. C: is the host's own tree, so its letter is simply dropped.
    const Case cases[] = {
        {"a:\\roms\\card.bin", "/home/tech", true, "/media/flo ppy/roms/card.bin"},
        {"A:/card.bin", "/home/tech", true, "/media/flo ppy/card.bin"},
        {"a:card.bin", "/home/tech", true, "/media/flo ppy/card.bin"},
        {"a:card.bin", "/media/flo ppy/roms", true, "/media/flo ppy/roms/card.bin"},
        {"a:\\card.bin", "/media/flo ppy/roms", true, "/media/flo ppy/card.bin"},
        {"b:\\card.bin", "/home/tech", false, ""},
        {"c:\\tmp\\card.bin", "/home/tech", true, "/tmp/card.bin"},
        {"C:card.bin", "/home/tech", true, "card.bin"},
        {"d:\\card.bin", "/home/tech", false, ""},
        {"card.bin", "/media/flo ppy", true, "card.bin"},
        {"\\tmp\\card.bin", "/home/tech", true, "/tmp/card.bin"},
        {"/tmp/card.bin", "/home/tech", true, "/tmp/card.bin"},
        {"x", "/home/tech", true, "x"},
        {"", "/home/tech", false, ""},
    };
    for (const Case& c : cases) {
        std::string path;
        EXPECT_EQ(n.resolve(c.name, c.cwd, &path), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(path, c.path) << c.name;
        }
    }
}

TEST_F(DosNamesTest, CurrentDriveFollowsTheWorkingDirectory) {
    const std::string here = dir_.path().string();
    test::write_text(dir_ / "mounts",
                     here + "/fd0 /media/a vfat rw 0 0\n" + here + "/fd1 /media/b vfat rw 0 0\n");
    const DosNames n = names();
    EXPECT_EQ(n.current_drive("/media/a"), 1);
    EXPECT_EQ(n.current_drive("/media/a/roms"), 1);
    EXPECT_EQ(n.current_drive("/media/b"), 2);
    // /media/ab begins with the text /media/a but is another folder, so a plain prefix comparison
    // would wrongly answer 1 here.
    EXPECT_EQ(n.current_drive("/media/ab"), 3);
    EXPECT_EQ(n.current_drive("/home/tech"), 3);
    EXPECT_EQ(n.current_drive(""), 3);
}

TEST_F(DosNamesTest, AHostPathOnAMountedDisketteIsProbedThere) {
    const std::string here = dir_.path().string();
    test::write_text(dir_ / "mounts",
                     here + "/fd0 /media/a vfat rw 0 0\n" + here + "/fd1 /media/b vfat rw 0 0\n");
    const DosNames n = names();
    struct Case {
        const char* name;
        const char* cwd;
        uint8_t drive;
    } cases[] = {
        {"/media/a/card.bin", "/home/tech", 1},    {"/media/b/roms/card.bin", "/", 2},
        {"\\media\\a\\card.bin", "/home/tech", 1}, {"/media/ab/card.bin", "/media/a", 3},
        {"card.bin", "/media/b", 2},               {"roms/card.bin", "/media/a", 1},
        {"card.bin", "/home/tech", 3},             {"/tmp/card.bin", "/media/a", 3},
    };
    // An absolute name is placed by its own path and the working directory is ignored, so
    // /tmp/card.bin from /media/a gives 3; a relative name takes the drive of the working
    // directory.
    for (const Case& c : cases) EXPECT_EQ(n.drive_of(c.name, c.cwd), c.drive) << c.name;
}

TEST(Mounts, DeviceFoundByPathOrByIdentityLatestWins) {
    test::TempDir dir;
    test::write_text(dir / "fd0", "");
    // The first mount entry names the link and the lookups ask for fd0, so that entry can match
    // only by following the link to the same file.
    ASSERT_EQ(::symlink((dir / "fd0").c_str(), (dir / "floppy").c_str()), 0);
    test::write_text(dir / "mounts", dir.path().string() + "/floppy /mnt/first vfat rw 0 0\n" +
                                         "tmpfs /tmp tmpfs rw 0 0\n" + dir.path().string() +
                                         "/fd0 /mnt/tab\\011and\\134slash msdos ro 0 0\n");
    const auto mounts = read_mounts(dir / "mounts");
    ASSERT_EQ(mounts.size(), 3u);
    // Entries 0 and 2 both belong to fd0 and the later one is returned. Its octal escapes \011 and
    // \134 come back as a tab and a backslash.
    EXPECT_EQ(mount_point_of(mounts, dir / "fd0"), "/mnt/tab\tand\\slash");
    EXPECT_EQ(mount_point_of({mounts[0]}, dir / "fd0"), "/mnt/first");
    EXPECT_EQ(mount_point_of(mounts, dir / "fd1"), "");
    EXPECT_TRUE(read_mounts(dir / "missing").empty());
}

}  // namespace
}  // namespace vv::lnx
