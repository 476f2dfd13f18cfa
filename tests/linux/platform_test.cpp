// The whole Linux platform under the program, with the kernel's interfaces
// replaced by files: a configuration dump, a fake sysfs, regular files.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "app/verovave.h"
#include "linux/error.h"
#include "linux/linux_platform.h"
#include "linux/linux_support.h"
#include "linux/privilege.h"
#include "support/fake_platform.h"
#include "support/null_frontend.h"
#include "support/pattern.h"
#include "support/temp_dir.h"

namespace vv::lnx {
namespace {

// Log of the port requests as "first+count" in decimal. It is global because PortCalls is filled
// with plain function pointers, which cannot carry a test's own state; SetUp therefore empties it
// before each test.
std::vector<std::string> g_grants;
// Reports success without touching a real port. The third argument is not recorded, so the log
// does not tell a grant from a withdrawal.
int record_ioperm(unsigned long from, unsigned long num, int) {
    g_grants.push_back(std::to_string(from) + "+" + std::to_string(num));
    return 0;
}
// Fails as the system call would, so a platform that asked for all ports at once would get nothing
// from it.
int refuse_iopl(int) { return -1; }

// Tests that get as far as a card skip themselves without these two capabilities, because the
// platform checks for them before it reaches the bus.
bool privileged() { return has_capability(CAP_SYS_RAWIO) && has_capability(CAP_SYS_ADMIN); }

// Every kernel interface in config_ points into the temporary folder. Only the devices and lock
// folders exist at first; a test adds the dump, the card's window, diskettes or mounts it needs,
// and builds its LinuxPlatform last.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_grants.clear();
        ASSERT_EQ(::mkdir((dir_ / "devices").c_str(), 0755), 0);
        config_.sysfs_devices = dir_ / "devices";
        config_.dev_mem = dir_ / "mem";
        config_.lockdown = dir_ / "lockdown";
        config_.floppies = {dir_ / "fd0", dir_ / "fd1"};
        config_.mounts = dir_ / "mounts";
        config_.port_calls = PortCalls{&record_ioperm, &refuse_iopl};
        // The sticky, world-writable mode asked for is that of a shared folder such as /tmp, where
        // other users may put files too; the lock file tests depend on that situation.
        ASSERT_EQ(::mkdir((dir_ / "lock").c_str(), 01777), 0);
        config_.lock_folder = dir_ / "lock";
    }
    // The lock is named by the full address with its domain, although the dump lists the card as
    // plain 01:00.0.
    std::string lock_file() const { return dir_ / "lock/verovave-0000:01:00.0.lock"; }
    // A card at 01:00.0 with its window.
    void one_card() {
        bus(test::dump_device("01:00.0", 0x1C7E, 0x4B34, 0xD001, 0xFEB00000));
        // resource5 is the sysfs file for BAR5. Its 128 KiB of pattern stand for the card's memory
        // window.
        test::write_text(card_dir() + "/resource5", test::pattern<std::string>(128 * 1024));
    }
    // Has to come before the platform is built, since it also sets the dump path in config_.
    void bus(const std::string& dump) {
        test::write_text(dir_ / "dump", dump);
        config_.pci_dump = dir_ / "dump";
    }
    // The line that stops the search for the first card.
    std::string find_refusal() {
        // The platform lives only inside this call, so anything it holds is released before the
        // caller looks at the files. If the find does not throw, "no error" is returned and fails
        // the caller's comparison.
        LinuxPlatform platform(frontend_, config_);
        uint16_t location = 0;
        try {
            platform.pci_find(0x4B34, 0x1C7E, 0, &location);
        } catch (const PlatformError& e) {
            return e.what();
        }
        return "no error";
    }
    // Creates the folder on first use; later calls find it there, so the result of mkdir is
    // deliberately not checked.
    std::string card_dir() {
        const std::string d = dir_ / "devices/0000:01:00.0";
        ::mkdir(d.c_str(), 0755);
        return d;
    }

    test::TempDir dir_;
    LinuxConfig config_;
    test::NullFrontend frontend_{0x011B};  // ESC at the one key wait there is
};

TEST_F(PlatformTest, NoCardEndsWithTheNoCardBoxAndExit1) {
    if (!privileged()) GTEST_SKIP() << "needs root";
    bus(test::dump_device("00:00.0", 0x8086, 0x0D57));
    LinuxPlatform platform(frontend_, config_);
    auto run = std::make_unique<vv::Run>(platform);
    const char* argv[] = {"verovave"};
    EXPECT_EQ(VEROVAVE_main(*run, 1, argv), 1);
    // The scripted ESC answers a single wait; a second one would mean the program went on after
    // the box.
    EXPECT_EQ(frontend_.waits.size(), 1u);
    bool box = false;
    // Screen rows count from 1, and the text may stand in any of them, so the test does not depend
    // on the position of the box.
    for (int r = 1; r <= kRows; ++r)
        box = box || test::row_text(frontend_.last, r).find("is not found !!") != std::string::npos;
    EXPECT_TRUE(box);
    EXPECT_TRUE(g_grants.empty());  // no card: no port was needed
}

TEST_F(PlatformTest, FoundCardHasItsWindowAndExactlyItsPortsBeforeAnyWrite) {
    if (!privileged()) GTEST_SKIP() << "needs root";
    bus(test::dump_device("01:00.0", 0x1C7E, 0x4B34, 0xD001, 0xFEB00000));
    const std::string flash = test::pattern<std::string>(128 * 1024);
    test::write_text(card_dir() + "/resource5", flash);
    LinuxPlatform platform(frontend_, config_);
    // The tests that read the window start this mode before the find, and leaving it at the end
    // takes the window away again.
    platform.unreal_start();

    uint16_t location = 0, value = 0;
    ASSERT_EQ(platform.pci_find(0x4B34, 0x1C7E, 0, &location), 0);
    EXPECT_EQ(location, 0x0100);
    // Control port 0xD010, command port 0xD014-0xD017, the delay port.
    EXPECT_EQ(g_grants, (std::vector<std::string>{"53264+1", "53268+4", "235+1"}));
    // 0xD011 is right beside the control port but was not granted, so even a near miss throws
    // before it reaches hardware.
    EXPECT_THROW(platform.out8(0xD011, 0), PlatformError);
    EXPECT_THROW(platform.out32(0xD013, 0), PlatformError);  // would reach 0xD013-0xD016
    EXPECT_THROW(platform.out8(0x0010, 0), PlatformError);
    EXPECT_EQ(platform.pci_read16(location, 0x26, &value), 0);
    EXPECT_EQ(value, 0xFEB0);
    // Physical addresses are translated to offsets in the window: 0xFEB05555 reads byte 0x5555 of
    // resource5.
    EXPECT_EQ(platform.rd8(0xFEB00000 + 0x5555), static_cast<uint8_t>(flash[0x5555]));
    // The lower address supplies the low byte of the word.
    EXPECT_EQ(platform.rd16(0xFEB00000),
              static_cast<uint8_t>(flash[0]) | static_cast<uint8_t>(flash[1]) << 8);
    // There is one card in the dump, so index 1 ends a caller's search with "not found".
    EXPECT_EQ(platform.pci_find(0x4B34, 0x1C7E, 1, &location), 0x8600);
    // A dump takes no write: the write fails as the BIOS call would (no
    // throw, which would cut the clean-up short), and the note for the end
    // of the run names the register, once however often it is refused.
    EXPECT_EQ(platform.pci_write16(0x0100, 0x30, 0xC000), 0x8700);
    // The value differs from the first write but the register is the same, so no second note may
    // be added.
    EXPECT_EQ(platform.pci_write16(0x0100, 0x30, 0x0000), 0x8700);
    EXPECT_NE(platform.notes().find("configuration register 0x30 of 0000:01:00.0"),
              std::string::npos)
        << platform.notes();
    EXPECT_EQ(std::count(platform.notes().begin(), platform.notes().end(), '\n'), 1);

    platform.unreal_close();
    // Once the mode is closed the address reads as 0xFF, like a bus with nothing on it, and does
    // not fault.
    EXPECT_EQ(platform.rd8(0xFEB00000), 0xFF);
}

// BARs the firmware left unassigned or that disagree with the kernel stop the
// find with one line, before any port is taken or written.
struct BarCase {
    const char* name;
    uint32_t bar4, bar5;
    const char* says;
};

// Takes the parameter through WithParamInterface because PlatformTest already derives from
// ::testing::Test, and TestWithParam would bring in that base a second time.
class PlatformBars : public PlatformTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(PlatformBars, RefusedBeforeAnyPortIsTaken) {
    if (!privileged()) GTEST_SKIP() << "needs root";
    const BarCase& c = GetParam();
    bus(test::dump_device("01:00.0", 0x1C7E, 0x4B34, c.bar4, c.bar5));
    // The window file is present and complete, so a refusal can only come from the BAR values.
    test::write_text(card_dir() + "/resource5", test::pattern<std::string>(128 * 1024));
    const std::string said = find_refusal();
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    // An empty log shows that the registers were judged before the first port request.
    EXPECT_TRUE(g_grants.empty());
}

// Bit 0 tells the two kinds of BAR apart: it must be set for ports and clear for memory, so 0xD000
// in BAR4 and 0xFEB00001 in BAR5 are refused. 0xFFF1 is a proper I/O BAR, but its base 0xFFF0 puts
// the command port at 0x10004, past the last port 0xFFFF. All ones is what a device that does not
// answer reads as.
INSTANTIATE_TEST_SUITE_P(
    Table, PlatformBars,
    ::testing::Values(
        BarCase{"bar4_unassigned", 0x00000001, 0xFEB00000, "has no I/O ports (BAR4 0x00000001)"},
        BarCase{"bar4_all_ones", 0xFFFFFFFF, 0xFEB00000, "reads all ones at its I/O base register"},
        BarCase{"bar4_memory", 0xD000, 0xFEB00000, "has no I/O ports (BAR4 0x0000D000)"},
        BarCase{"bar4_wraps", 0xFFF1, 0xFEB00000, "where they do not fit below 0x10000"},
        BarCase{"bar5_unassigned", 0xD001, 0x00000000, "has no memory window (BAR5 0x00000000)"},
        BarCase{"bar5_io", 0xD001, 0xFEB00001, "has no memory window (BAR5 0xFEB00001)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlatformTest, BoundDriverStopsTheFindBeforeTheCardIsTouched) {
    if (!privileged()) GTEST_SKIP() << "needs root";
    bus(test::dump_device("01:00.0", 0x1C7E, 0x4B34, 0xD001, 0xFEB00000));
    test::write_text(card_dir() + "/resource5", test::pattern<std::string>(128 * 1024));
    // The link leads nowhere in this tree, so the driver's name has to be taken from the last part
    // of the link's text.
    ASSERT_EQ(::symlink("../../../bus/pci/drivers/q66drv", (card_dir() + "/driver").c_str()), 0);
    LinuxPlatform platform(frontend_, config_);
    uint16_t location = 0;
    try {
        platform.pci_find(0x4B34, 0x1C7E, 0, &location);
        FAIL() << "no error";
    } catch (const PlatformError& e) {
        EXPECT_NE(std::string(e.what()).find("q66drv holds the card at 0000:01:00.0"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(g_grants.empty());
    // The window was not mapped either: the address reads as empty although resource5 holds a
    // pattern.
    EXPECT_EQ(platform.rd8(0xFEB00000), 0xFF);
}

TEST_F(PlatformTest, WithoutPrivilegeTheFirstBusAccessStops) {
    bus(test::dump_device("00:00.0", 0x8086, 0x0D57));
    const test::ChildResult child = test::run_in_child([&]() -> std::string {
        // Works on a child so that the later tests keep their privileges. The platform is built
        // after the drop, with the capabilities already gone.
        if (!test::drop_capabilities({CAP_SYS_RAWIO, CAP_SYS_ADMIN})) return "skip";
        LinuxPlatform platform(frontend_, config_);
        uint16_t location = 0, value = 0;
        std::string said;
        // Each call is tried on its own, so the refusal has to be repeated for the read and not be
        // given just once.
        for (int k = 0; k < 2; ++k) {
            try {
                if (k == 0) platform.pci_find(0x4B34, 0x1C7E, 0, &location);
                if (k == 1) platform.pci_read16(0, 0, &value);
                said += "went on;";
            } catch (const PlatformError& e) {
                // The first 41 characters end after "ports, "; what follows in the message is not
                // compared.
                said += std::string(e.what()).substr(0, 41) + ";";
            }
        }
        return said;
    });
    if (child.text == "skip") GTEST_SKIP() << "cannot drop capabilities here";
    EXPECT_EQ(
        child.text,
        "no permission to reach the card's ports, ;no permission to reach the card's ports, ;");
}

TEST_F(PlatformTest, FilesOnTheMountedDiskette) {
    ASSERT_EQ(::mkdir((dir_ / "a").c_str(), 0755), 0);
    test::write_text(dir_ / "fd0", "");
    // A: is the folder "a" in the temporary directory, so the DOS names below can be checked
    // against ordinary host files.
    test::write_text(dir_ / "mounts", dir_.path().string() + "/fd0 " + dir_.path().string() + "/a vfat rw 0 0\n");
    test::write_text(dir_ / "a/old.bin", "12345");
    LinuxPlatform platform(frontend_, config_);

    int h = platform.file_open("A:\\OLD.BIN", FileMode::read);
    EXPECT_EQ(h, -1);  // the host's names are case-sensitive; vfat is not, this folder is
    h = platform.file_open("a:\\old.bin", FileMode::read);
    ASSERT_GE(h, 0);
    uint32_t size = 0;
    EXPECT_TRUE(platform.file_size(h, &size));
    EXPECT_EQ(size, 5u);
    EXPECT_TRUE(platform.file_close(h));

    // The new name has no separator after the drive. The working directory is not on the diskette,
    // so it means the root of the mount, the folder the old name was in.
    EXPECT_TRUE(platform.file_rename("a:\\old.bin", "a:new.bin"));
    EXPECT_EQ(test::read_text(dir_ / "a/new.bin"), "12345");
    EXPECT_TRUE(platform.file_delete("a:\\new.bin"));
    // The first delete removed the file, so the second finds none and reports failure.
    EXPECT_FALSE(platform.file_delete("a:\\new.bin"));
    EXPECT_EQ(platform.file_open("b:\\x.bin", FileMode::write), -1);  // B: is not mounted

    // The working directory belongs to the whole process, so it is changed in a child. The
    // platform was built before the fork, so the answer 1 shows that the drive is worked out at
    // the call and not remembered from construction.
    const test::ChildResult child = test::run_in_child([&]() -> std::string {
        if (::chdir((dir_ / "a").c_str()) != 0) return "chdir";
        test::write_text(dir_ / "a/here.bin", "x");
        const int handle = platform.file_open("here.bin", FileMode::read);
        return std::to_string(platform.dos_getdrive()) + (handle >= 0 ? " open" : " closed");
    });
    EXPECT_EQ(child.text, "1 open");
    EXPECT_EQ(platform.dos_getdrive(), 3);
}

// A backup over the image it comes before is refused by name: one file
// under any of its names, links included, and no file under another.
TEST_F(PlatformTest, OneFileUnderItsNames) {
    ASSERT_EQ(::mkdir((dir_ / "a").c_str(), 0755), 0);
    test::write_text(dir_ / "fd0", "");
    test::write_text(dir_ / "mounts", dir_.path().string() + "/fd0 " + dir_.path().string() + "/a vfat rw 0 0\n");
    test::write_text(dir_ / "a/x.bin", "x");
    // Same contents as x.bin on purpose: a comparison by contents would take the two for one file.
    test::write_text(dir_ / "a/y.bin", "x");
    ASSERT_EQ(::symlink("x.bin", (dir_ / "a/soft.bin").c_str()), 0);
    ASSERT_EQ(::link((dir_ / "a/x.bin").c_str(), (dir_ / "a/hard.bin").c_str()), 0);
    LinuxPlatform platform(frontend_, config_);
    const std::string host = (dir_ / "a").string();
    struct Pair {
        std::string a, b;
        bool same;
    };
    // Existing files are the same when both names lead to one file, through a link or not. For
    // files not there yet only the paths can be compared, so "sub/.." has to cancel out even
    // though there is no such folder. A name that cannot be resolved is not even the same as
    // itself.
    const Pair pairs[] = {
        {"a:\\x.bin", "a:/x.bin", true},
        {"a:\\x.bin", host + "/x.bin", true},
        {"a:\\x.bin", host + "/./x.bin", true},
        {"a:\\soft.bin", "a:\\x.bin", true},
        {"a:\\x.bin", "a:\\hard.bin", true},
        {"a:\\new.bin", host + "/sub/../new.bin", true},  // neither there yet
        {"a:\\x.bin", "a:\\y.bin", false},
        {"a:\\x.bin", "a:\\new.bin", false},
        {"b:\\x.bin", "b:\\x.bin", false},  // B: is not mounted: no file at all
    };
    for (const Pair& p : pairs)
        EXPECT_EQ(platform.file_same(p.a.c_str(), p.b.c_str()), p.same) << p.a << " " << p.b;
}

TEST_F(PlatformTest, CreateNewTakesOnlyAFreeNameAndReadOnlyFilesStay) {
    ASSERT_EQ(::mkdir((dir_ / "sub").c_str(), 0755), 0);
    test::write_text(dir_ / "theirs.tmp", "theirs");
    test::write_text(dir_ / "locked.bin", "locked");
    ASSERT_EQ(::chmod((dir_ / "locked.bin").c_str(), 0444), 0);
    LinuxPlatform platform(frontend_, config_);

    // A name in use has a result of its own, apart from -1, so a caller can try another name for
    // its temporary file instead of giving up.
    EXPECT_EQ(platform.file_open((dir_ / "theirs.tmp").c_str(), FileMode::create_new), kFileExists);
    EXPECT_EQ(test::read_text(dir_ / "theirs.tmp"), "theirs");
    // A folder takes up the name just as a file does.
    EXPECT_EQ(platform.file_open((dir_ / "sub").c_str(), FileMode::create_new), kFileExists);
    // Any other failure is not taken for a name in use.
    EXPECT_EQ(platform.file_open((dir_ / "nodir/new.tmp").c_str(), FileMode::create_new), -1);
    const int h = platform.file_open((dir_ / "new.tmp").c_str(), FileMode::create_new);
    ASSERT_GE(h, 0);
    EXPECT_EQ(platform.file_write(h, "new", 3), 3u);
    EXPECT_TRUE(platform.file_close(h));
    EXPECT_EQ(test::read_text(dir_ / "new.tmp"), "new");

    struct Case {
        const char* name;
        bool there;
        uint8_t attributes;
    } table[] = {{"theirs.tmp", true, 0}, {"locked.bin", true, kAttrReadOnly},
                 {"sub", true, kAttrDirectory}, {"missing.bin", false, 0}};
    for (const Case& c : table) {
        // 0xFF is none of the expected values, so an answer that was never stored would show.
        uint8_t attributes = 0xFF;
        EXPECT_EQ(platform.file_attributes((dir_ / c.name).c_str(), &attributes), c.there) << c.name;
        // For a missing name only the return value counts; what the attributes hold then is left
        // open.
        if (c.there) {
            EXPECT_EQ(attributes, c.attributes) << c.name;
        }
    }

    // As under DOS, a read-only file is not replaced, even by root.
    EXPECT_FALSE(platform.file_rename((dir_ / "new.tmp").c_str(), (dir_ / "locked.bin").c_str()));
    EXPECT_EQ(test::read_text(dir_ / "locked.bin"), "locked");
    EXPECT_EQ(test::read_text(dir_ / "new.tmp"), "new");
    // The same call succeeds when the target is writable and then replaces it, so the refusal
    // above came from the target's mode.
    EXPECT_TRUE(platform.file_rename((dir_ / "new.tmp").c_str(), (dir_ / "theirs.tmp").c_str()));
    EXPECT_EQ(test::read_text(dir_ / "theirs.tmp"), "new");
}

}  // namespace
}  // namespace vv::lnx

namespace vv::lnx {
namespace {

// Every file under `dir` with its contents: what a run left there.
std::map<std::string, std::string> files_under(const std::string& dir) {
    // Comparing two of these maps shows files that were added, removed or changed. Folders and
    // FIFOs are left out, so they do not show, and reading cannot hang on a FIFO.
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().string()] = test::read_text(e.path().string());
    return files;
}

// One run per card: the first run's lock stops a second one at the find,
// before the card's sysfs files or ports are touched, and names the holder;
// the lock goes with the run, leaving nothing stale.
TEST_F(PlatformTest, ASecondRunFindsTheCardInUseBeforeTouchingIt) {
    if (!privileged()) GTEST_SKIP() << "needs root";
    one_card();
    uint16_t location = 0;
    {
        LinuxPlatform first(frontend_, config_);
        ASSERT_EQ(first.pci_find(0x4B34, 0x1C7E, 0, &location), 0);
        // A program may search for its card more than once, so the lock a platform already holds
        // must not count as someone else's.
        ASSERT_EQ(first.pci_find(0x4B34, 0x1C7E, 0, &location), 0);  // its own lock again
        struct stat st {};
        // lstat looks at the name itself, so a link in its place would not pass for a regular
        // file.
        ASSERT_EQ(::lstat(lock_file().c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);  // no one else can open it, let alone lock it

        const auto sysfs = files_under(config_.sysfs_devices);
        // Forgets the first run's ports, so whatever is logged from here on was requested by the
        // second.
        g_grants.clear();
        LinuxPlatform second(frontend_, config_);
        location = 0;
        // Both platforms live in one process and must still exclude each other. POSIX record locks
        // from fcntl would not do that, as they belong to the process.
        EXPECT_EQ(second.pci_find(0x4B34, 0x1C7E, 0, &location), kCardInUse);
        // The location is filled in even though the card is refused, because card_holder needs it
        // to say who has the card.
        EXPECT_EQ(location, 0x0100);
        EXPECT_EQ(second.card_holder(location), static_cast<uint32_t>(::getpid()));
        EXPECT_TRUE(g_grants.empty());
        EXPECT_EQ(files_under(config_.sysfs_devices), sysfs);
    }
    // The inner block has ended both earlier platforms, so this find succeeds only if the lock was
    // released with them.
    LinuxPlatform later(frontend_, config_);
    EXPECT_EQ(later.pci_find(0x4B34, 0x1C7E, 0, &location), 0);
}

// A lock file that another user could have put there, or that leads
// elsewhere: the run stops with one line, before the card is touched, and
// nothing is created or changed where it leads.
struct LockFileCase {
    const char* name;
    const char* says;
};

class PlatformLockFile : public PlatformTest, public ::testing::WithParamInterface<LockFileCase> {};

TEST_P(PlatformLockFile, RefusedWithOneLineAndNothingCreatedOrChanged) {
    if (!privileged()) GTEST_SKIP() << "needs root";
    const std::string kind = GetParam().name;
    one_card();
    ASSERT_EQ(::mkdir((dir_ / "elsewhere").c_str(), 0755), 0);
    const std::string target = dir_ / "elsewhere/target";
    // For the dangling link the target stays absent, so that opening the lock file through the
    // link would create it and show up in the comparison.
    if (kind != "link_to_nothing") test::write_text(target, "someone's file");
    if (kind == "link_to_a_file" || kind == "link_to_nothing") {
        ASSERT_EQ(::symlink(target.c_str(), lock_file().c_str()), 0);
    }
    if (kind == "another_users_file") {
        test::write_text(lock_file(), "");
        // Giving a file away takes root, which the check at the top has made likely; the user
        // number has to match the one in the expected text.
        ASSERT_EQ(::chown(lock_file().c_str(), 1234, 1234), 0);
    }
    if (kind == "hard_link") {
        // The lock file and the target are now one file under two names, so a write to the lock
        // would change the other file as well.
        ASSERT_EQ(::link(target.c_str(), lock_file().c_str()), 0);
    }
    if (kind == "fifo") {
        // Opening a FIFO can block until another process opens its other end, so the search has to
        // refuse it without waiting.
        ASSERT_EQ(::mkfifo(lock_file().c_str(), 0600), 0);
    }
    // Taken after the arrangement and before the search, so any difference later is the search's
    // doing.
    const auto before = files_under(dir_ / "elsewhere");
    const auto sysfs = files_under(config_.sysfs_devices);

    const std::string said = find_refusal();
    // The address, the path, the reason and the remedy are all compared, so the user gets the
    // complete line in each case.
    EXPECT_EQ(said, "cannot lock the card at 0000:01:00.0 for this run: " + lock_file() + " " +
                        GetParam().says + "; remove it and run verovave again");
    EXPECT_TRUE(g_grants.empty());
    EXPECT_EQ(files_under(dir_ / "elsewhere"), before);
    EXPECT_EQ(files_under(config_.sysfs_devices), sysfs);
}

// Both kinds of link give the same text, so the refusal does not depend on whether the target
// exists.
INSTANTIATE_TEST_SUITE_P(
    Table, PlatformLockFile,
    ::testing::Values(LockFileCase{"link_to_a_file", "is a symbolic link"},
                      LockFileCase{"link_to_nothing", "is a symbolic link"},
                      LockFileCase{"another_users_file", "belongs to user 1234, not to root"},
                      LockFileCase{"hard_link", "has other names (hard links)"},
                      LockFileCase{"fifo", "is not a regular file"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vv::lnx
