// Diskette drives through INT 13h, and DOS names on the drives' folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <tuple>

#include "tests/sim/bus.h"

namespace vv::sim::test {
namespace {

// --- Diskette statuses ----------------------------------------------------

struct Op {
    char kind;  // 'r' read, 'w' write, 'c' the change line (16h), or 'e' an event
    const char* event;  // for 'e': ready, none, write-protected, changed, error
    // Steps of kind 'c' are checked against it too; 'e' steps leave it unread.
    uint8_t status;     // for 'r' and 'w': expected status (carry when not 0)
};

struct DiskCase {
    const char* name;
    DisketteConfig start;
    // Run in order on one machine, so each step meets the drive as the steps before left it.
    std::vector<Op> ops;
};

class DisketteStatus : public ::testing::TestWithParam<DiskCase> {};

// Plays the steps on drive A:. The sector address is valid throughout, so a nonzero status comes
// from the state of the drive and not from the geometry.
TEST_P(DisketteStatus, AsTheBiosReportsThem) {
    const DiskCase& c = GetParam();
    MachineConfig cfg = machine_with({});
    cfg.diskettes[0] = c.start;
    Machine m(cfg);
    uint8_t sector[512] = {};
    for (size_t i = 0; i < c.ops.size(); ++i) {
        const Op& op = c.ops[i];
        if (op.kind == 'e') {
            // 0x20 is the status an "error" event leaves behind, which the "error event" case
            // expects; a drive that starts in error takes its status from its DisketteConfig
            // instead, 0x10 in the "error" case.
            m.apply(DiskEvent{'A', op.event, 0x20});
            continue;
        }
        const DiskStatus s = op.kind == 'r'   ? m.disk_read(0, 0, 1, 1, sector)
                             : op.kind == 'w' ? m.disk_write(0, 0, 1, 1, sector)
                                              : m.disk_change_line(0);
        EXPECT_EQ(s.status, op.status) << c.name << ", step " << i;
        EXPECT_EQ(s.carry, op.status != 0) << c.name << ", step " << i;
    }
}

const Op R(uint8_t status) { return {'r', nullptr, status}; }
const Op W(uint8_t status) { return {'w', nullptr, status}; }
const Op C(uint8_t status) { return {'c', nullptr, status}; }
const Op E(const char* event) { return {'e', event, 0}; }

// A change is reported once, as 0x06, and the next call goes through: "changed" expects 0x06 and
// then 0x00. An empty drive answers 0x80 each time, and protection fails writes with 0x03 but lets
// reads pass. A "ready" event counts as a change when the drive was empty or protected
// ("inserted", "protected, then freed"), but not when it was ready already ("ready again").
INSTANTIATE_TEST_SUITE_P(
    Drives, DisketteStatus,
    ::testing::Values(
        DiskCase{"ready", {DiskState::ready, 0}, {R(0x00), W(0x00)}},
        DiskCase{"none", {DiskState::none, 0}, {R(0x80), W(0x80)}},
        DiskCase{"write-protected", {DiskState::write_protected, 0}, {R(0x00), W(0x03)}},
        DiskCase{"error", {DiskState::error, 0x10}, {R(0x10), W(0x10), R(0x10)}},
        DiskCase{"changed", {DiskState::changed, 0}, {R(0x06), R(0x00), W(0x00)}},
        DiskCase{"changed, write first", {DiskState::changed, 0}, {W(0x06), W(0x00)}},
        DiskCase{"inserted", {DiskState::none, 0}, {R(0x80), E("ready"), R(0x06), R(0x00)}},
        DiskCase{"taken out", {DiskState::ready, 0}, {E("none"), R(0x80), W(0x80)}},
        DiskCase{"protected, then freed", {DiskState::write_protected, 0},
                 {W(0x03), E("ready"), R(0x06), W(0x00)}},
        DiskCase{"ready again", {DiskState::ready, 0}, {E("ready"), R(0x00)}},
        DiskCase{"changed event", {DiskState::ready, 0}, {E("changed"), W(0x06), W(0x00)}},
        DiskCase{"error event", {DiskState::ready, 0}, {E("error"), R(0x20), W(0x20)}},
        // One change line: whichever call asks first takes the change.
        DiskCase{"change line", {DiskState::ready, 0}, {E("changed"), C(0x06), C(0x00), R(0x00)}},
        DiskCase{"change line after a read", {DiskState::ready, 0}, {E("changed"), R(0x06), C(0x00)}},
        DiskCase{"change line, no diskette", {DiskState::none, 0}, {C(0x80)}},
        // A BIOS that does not wait for the motor: one time-out after each
        // diskette goes in, before its change line.
        DiskCase{"spin-up", {DiskState::ready, 0, true},
                 {R(0x80), R(0x00), W(0x00), E("none"), R(0x80), E("ready"), R(0x80), R(0x06),
                  R(0x00)}},
        DiskCase{"spin-up, write first", {DiskState::write_protected, 0, true},
                 {W(0x80), W(0x03), R(0x00)}}),
    [](const auto& info) {
        // GoogleTest accepts letters, digits and underscores in these names, so "changed, write
        // first" becomes "changed__write_first". Two cases must not become equal this way, since
        // names have to be unique within the suite.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(Diskette, KeepsItsSectors_AndChecksTheGeometry) {
    MachineConfig cfg = machine_with({});
    cfg.diskettes[1] = {DiskState::ready, 0};
    Machine m(cfg);
    uint8_t a[512], b[512];
    EXPECT_EQ(m.disk_read(1, 0, 1, 1, a).status, 0);
    EXPECT_EQ(a[0], 0xF6) << "a freshly formatted sector";
    const std::vector<uint8_t> data = pattern(512);
    std::copy(data.begin(), data.end(), a);
    // Cylinder 79, head 1, sector 18 is the last sector of a diskette with 80 cylinders, 2 heads
    // and 18 sectors per track, so this also tests the upper limits.
    EXPECT_EQ(m.disk_write(1, 79, 1, 18, a).status, 0);
    // Read into the other buffer, so the comparison can't pass merely because `a` still holds the
    // pattern.
    EXPECT_EQ(m.disk_read(1, 79, 1, 18, b).status, 0);
    EXPECT_EQ(std::memcmp(a, b, 512), 0);
    // Reading and writing back changes nothing.
    EXPECT_EQ(m.disk_write(1, 79, 1, 18, b).status, 0);
    EXPECT_EQ(m.disk_read(1, 79, 1, 18, b).status, 0);
    EXPECT_EQ(std::memcmp(a, b, 512), 0);

    // Each address is wrong in one part: cylinder 80 and head 2 are one past the end, as those
    // count from 0, while sectors run from 1 to 18, so both 0 and 19 fail.
    for (const auto& [c, h, s] : {std::tuple{80, 0, 1}, {0, 2, 1}, {0, 0, 0}, {0, 0, 19}})
        EXPECT_EQ(m.disk_read(1, static_cast<uint8_t>(c), static_cast<uint8_t>(h),
                              static_cast<uint8_t>(s), b).status, 0x04);
    EXPECT_EQ(m.disk_read(2, 0, 0, 1, b).status, 0x01) << "no third diskette drive";
}

// --- DOS names ------------------------------------------------------------

struct NameCase {
    const char* dos_name;
    const char* host;  // relative to the test folder; nullptr: not resolved
};

class DriveFolders : public ::testing::Test {
protected:
    // The upper and lower case of the files is mixed on purpose: KVX66.BIN in one folder and
    // kvx66.bin in another show that lookup ignores case yet returns the spelling on disk.
    void SetUp() override {
        namespace fs = std::filesystem;
        fs::create_directories(dir / "a");
        fs::create_directories(dir / "c" / "ROMS");
        fs::create_directories(dir / "d");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a test looks for it.
        std::ofstream(dir / "a" / "KVX66.BIN") << "x";
        std::ofstream(dir / "c" / "ROMS" / "kvx66.bin") << "x";
        std::ofstream(dir / "c" / "Backup.BIN") << "x";
        cfg = machine_with({});
        // Names on A: resolve only while a diskette is in the drive.
        cfg.diskettes[0] = {DiskState::ready, 0};
        // Indexed by drive letter, 0 for A: up to 3 for D:. B: gets no folder here, and the cases
        // expect its names to fail.
        cfg.dirs[0] = (dir / "a").string();
        cfg.dirs[2] = (dir / "c").string();
        cfg.dirs[3] = (dir / "d").string();
    }
    TempDir dir;
    // A configuration rather than a machine, so that a test can still alter it before building its
    // Machine.
    MachineConfig cfg;
};

// WithParamInterface adds GetParam() without a second ::testing::Test base, which DriveFolders
// already brings.
class DosNames : public DriveFolders, public ::testing::WithParamInterface<NameCase> {};

TEST_P(DosNames, ResolveOnTheDrivesFolders) {
    const NameCase& c = GetParam();
    Machine m(cfg);
    std::string host;
    const bool ok = m.resolve(c.dos_name, &host);
    if (c.host == nullptr) {
        EXPECT_FALSE(ok) << c.dos_name << " -> " << host;
    } else {
        ASSERT_TRUE(ok) << c.dos_name;
        EXPECT_EQ(host, (dir / c.host).string()) << c.dos_name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drives, DosNames,
    ::testing::Values(
        NameCase{"a:\\kvx66.bin", "a/KVX66.BIN"}, NameCase{"A:KVX66.BIN", "a/KVX66.BIN"},
        NameCase{"A:/Kvx66.Bin", "a/KVX66.BIN"}, NameCase{"\\roms\\KVX66.BIN", "c/ROMS/kvx66.bin"},
        NameCase{"roms/kvx66.bin", "c/ROMS/kvx66.bin"}, NameCase{"backup.bin", "c/Backup.BIN"},
        NameCase{"c:\\ROMS\\new.bin", "c/ROMS/new.bin"}, NameCase{"d:\\Save.Bin", "d/Save.Bin"},
        NameCase{"c:\\nosuch\\x.bin", nullptr}, NameCase{"e:\\x.bin", nullptr},
        NameCase{"b:\\x.bin", nullptr}, NameCase{"a:\\", nullptr}, NameCase{"", nullptr},
        NameCase{"c:\\roms\\\\x.bin", nullptr}, NameCase{"c:\\..\\x.bin", nullptr},
        NameCase{"c:\\a*b.bin", nullptr}, NameCase{"c:\\a?b.bin", nullptr},
        NameCase{"1:\\x.bin", nullptr}, NameCase{"c:\\backup.bin\\x", nullptr},
        NameCase{".\\backup.bin", "c/Backup.BIN"}, NameCase{"a:.\\kvx66.bin", "a/KVX66.BIN"},
        NameCase{"c:\\roms\\..\\backup.bin", "c/Backup.BIN"},
        NameCase{"c:\\roms\\.\\..\\..\\x.bin", nullptr},
        // DOS's devices, whatever follows their names: never a file.
        NameCase{"NUL", nullptr}, NameCase{"c:\\lpt1.bin", nullptr},
        NameCase{"a:\\Con.Bin", nullptr}, NameCase{"\\roms\\aux", nullptr},
        NameCase{"com4.x", nullptr}, NameCase{"c:\\nul.", nullptr},
        NameCase{"c:\\com5.bin", "c/com5.bin"}, NameCase{"c:\\nulls.bin", "c/nulls.bin"}));

// What INT 21h function 60h answers: DOS's own name of a file, which two
// spellings of one file share. It looks at the name only.
TEST_F(DriveFolders, CanonicalNames) {
    Machine m(cfg);
    // The folder "none" does not exist, yet \none\..\x.bin has a canonical name, since the parts
    // are worked out as text. Wildcards and climbing above the root still fail.
    const std::pair<const char*, const char*> names[] = {
        {"a:\\kvx66.bin", "A:\\KVX66.BIN"}, {"a:kvx66.bin", "A:\\KVX66.BIN"},
        {".\\roms/x.bin", "C:\\ROMS\\X.BIN"}, {"\\none\\..\\x.bin", "C:\\X.BIN"},
        {"d:new.bin", "D:\\NEW.BIN"}, {"e:\\x.bin", nullptr}, {"c:\\..\\x.bin", nullptr},
        {"c:\\a?b.bin", nullptr}, {"a:\\", nullptr}};
    for (const auto& [name, canonical] : names) {
        std::string got;
        const bool ok = m.canonical_name(name, &got);
        if (canonical == nullptr) {
            EXPECT_FALSE(ok) << name << " -> " << got;
        } else {
            EXPECT_TRUE(ok) << name;
            EXPECT_EQ(got, canonical) << name;
        }
    }
}

// --- DOS's buffers and the change line -------------------------------------

// What DOS holds of a diskette against the one in the drive. Steps: 'e' a
// key-script event ("changed blank" puts in the diskette of that folder),
// 'r' a BIOS read (its status), 'd' DOS reads the drive (free space), 'w'
// DOS writes A:\X.BIN: it lands in folder `lands_in` or, for nullptr, the
// run stops before writing.
struct BufferStep {
    char kind;
    const char* event = "";
    // For a 'd' step just zero or not counts: nonzero means free_space() must fail.
    uint8_t status = 0;
    const char* lands_in = nullptr;
};

struct BufferCase {
    // Goes to GoogleTest unchanged, so it may hold letters, digits and underscores but no spaces
    // or hyphens.
    const char* name;
    DiskState start;
    std::vector<BufferStep> steps;
};

class DosBuffers : public DriveFolders, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(DosBuffers, DosWritesOnlyTheDisketteItHasSeen) {
    const BufferCase& c = GetParam();
    // Replaces the ready diskette that SetUp put in, so the case decides what is in A: when the
    // machine is built.
    cfg.diskettes[0] = {c.start, 0};
    Machine m(cfg);
    uint8_t sector[512];
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const BufferStep& st = c.steps[i];
        // Lasts for one turn of the loop and adds the step's number to any failure in it.
        SCOPED_TRACE("step " + std::to_string(i));
        if (st.kind == 'e') {
            std::string error;
            const auto event = parse_disk_event(st.event, &error);
            // Stops the test on a misspelt event, before the empty result is dereferenced below.
            ASSERT_TRUE(event) << error;
            m.apply(*event);
        } else if (st.kind == 'r') {
            EXPECT_EQ(m.disk_read(0, 0, 1, 1, sector).status, st.status);
        } else if (st.kind == 'd') {
            FreeSpace space{};
            EXPECT_EQ(m.free_space(0, &space), st.status == 0);
        } else {
            std::string host;
            // Resolved before writable() is asked, and expected to succeed even for a stale
            // diskette: the refusal has to come from writable(), not from the name lookup.
            ASSERT_TRUE(m.resolve("A:\\X.BIN", &host));
            if (st.lands_in == nullptr) {
                EXPECT_THROW((void)m.writable("A:\\X.BIN"), StaleDiskette);
            } else {
                EXPECT_TRUE(m.writable("A:\\X.BIN"));
                // Shows which diskette's folder A: stands for now; X.BIN itself is not created.
                EXPECT_EQ(host, (dir / st.lands_in / "X.BIN").string());
            }
        }
    }
}

BufferStep Ev(const char* event) { return {'e', event}; }
BufferStep Bios(uint8_t status) { return {'r', "", status}; }
// A nonzero argument expects DOS to fail to read the drive, as when it is empty.
BufferStep Dos(uint8_t fails = 0) { return {'d', "", fails}; }
BufferStep Write(const char* lands_in) { return {'w', "", 0, lands_in}; }

// What counts is which diskette DOS read last. If DOS reads after a swap, it knows the new
// diskette, and the BIOS read that follows gives 0x00 because the change is already taken. If the
// BIOS read comes first, it takes the 0x06 and DOS still holds the old diskette, so writing to
// "blank" must stop. The same diskette put back is fine. Where DOS found the drive empty, or has
// not read it since a start as "changed", it holds nothing that could be stale, and the write goes
// ahead.
INSTANTIATE_TEST_SUITE_P(
    Drives, DosBuffers,
    ::testing::Values(
        BufferCase{"swap_seen_by_dos", DiskState::ready,
                   {Ev("disk A changed blank"), Dos(), Bios(0x00), Write("blank")}},
        BufferCase{"swap_taken_by_the_bios", DiskState::ready,
                   {Ev("disk A changed blank"), Bios(0x06), Write(nullptr)}},
        BufferCase{"swap_at_the_write_protect_prompt", DiskState::write_protected,
                   {Ev("disk A changed blank"), Bios(0x06), Write(nullptr)}},
        BufferCase{"same_diskette_back", DiskState::ready,
                   {Ev("disk A none"), Ev("disk A changed"), Bios(0x06), Write("a")}},
        BufferCase{"dos_found_the_drive_empty", DiskState::ready,
                   {Ev("disk A none"), Dos(1), Ev("disk A changed blank"), Bios(0x06),
                    Write("blank")}},
        BufferCase{"first_diskette_back_unseen", DiskState::ready,
                   {Ev("disk A changed blank"), Dos(), Ev("disk A changed a"), Bios(0x06),
                    Write(nullptr)}},
        BufferCase{"dos_never_read_the_drive", DiskState::changed,
                   {Ev("disk A changed blank"), Bios(0x06), Write("blank")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriveFolders, CurrentDriveAndAnEmptyDrive) {
    // The configuration counts drives from 0, while current_drive() counts from 1, so A: is 0 here
    // and 1 below.
    cfg.current_drive = 0;
    Machine m(cfg);
    EXPECT_EQ(m.current_drive(), 1);
    std::string host;
    ASSERT_TRUE(m.resolve("kvx66.bin", &host));
    EXPECT_EQ(host, (dir / "a" / "KVX66.BIN").string());
    m.apply(DiskEvent{'A', "none", 0});
    EXPECT_FALSE(m.resolve("a:\\kvx66.bin", &host)) << "no diskette: DOS can't read the drive";
    // The drive keeps its folder while empty, so "ready" brings the same files back without naming
    // one.
    m.apply(DiskEvent{'A', "ready", 0});
    EXPECT_TRUE(m.resolve("a:\\kvx66.bin", &host));
}

}  // namespace
}  // namespace vv::sim::test
