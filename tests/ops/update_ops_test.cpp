// Updates on the emulated chips: what ends up in the flash, the progress
// marks, and the faults that must never leave a half-written ROM valid.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/operations.h"
#include "app/dialogs.h"
#include "flash/drivers.h"
#include "image/save.h"
#include "image/update.h"
#include "support/families.h"
#include "support/rom_image.h"
#include "support/sim_bench.h"

namespace vv {
namespace {

using test::make_rom;
using test::standard_machine;
using test::SimBench;

// Marks "X " counted from box row 6, column 17 of the wait box, going on
// in the row below; the box's inside ends at screen column 59.
int marks(const Run& run, uint8_t mark) {
    int n = 0;
    for (int row = 18; row <= 19; ++row)
        for (int col = 37; col + 1 <= 59; col += 2) {
            if (run.con.screen().at(row, col).ch != mark) return n;
            ++n;
        }
    return n;
}

int anywhere(const Run& run, uint8_t glyph) {
    int n = 0;
    for (int row = 1; row <= kRows; ++row)
        for (int col = 1; col <= kCols; ++col) n += run.con.screen().at(row, col).ch == glyph;
    return n;
}

std::vector<uint8_t> expected_flash(const std::vector<uint8_t>& image) {
    std::vector<uint8_t> f(131072, 0xFF);
    const size_t whole = image.size() / 16384 * 16384;
    std::copy(image.begin(), image.begin() + static_cast<long>(whole), f.begin());
    return f;
}

bool signature_at_zero(const std::vector<uint8_t>& flash) {
    return flash[0] == 0x55 && flash[1] == 0xAA;
}

struct FamilyCase {
    const char* chip;
    int blocks;
    int rom_kb;
    int marks;
};

class InteractiveUpdate : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(InteractiveUpdate, FlashHoldsTheImageAndMarksCount) {
    const FamilyCase& c = GetParam();
    SimBench b;
    const auto image = make_rom(static_cast<uint32_t>(c.blocks) * 16384 + 100, 0x40);
    b.write_file("IMG.BIN", image);
    vv::Run& run = b.start(standard_machine({{c.chip, c.rom_kb}}), "img.bin<Enter>");
    ASSERT_NE(run.ROM_NUMBER, RomNumber::ROM_UNKNOWN);
    EXPECT_EQ(update_card(run), Result::RES_PASS);
    EXPECT_EQ(b.flash(), expected_flash(image));
    EXPECT_EQ(marks(run, 0xDB), c.marks);
    EXPECT_EQ(std::string(run.Update_Name), "img.bin");
}

INSTANTIATE_TEST_SUITE_P(Families, InteractiveUpdate,
                         ::testing::Values(FamilyCase{"W29C", 1, 64, 4}, FamilyCase{"MX29F", 4, 64, 8},
                                           FamilyCase{"AT49F", 2, 64, 5},
                                           // Blocks past 64 KB at their own offsets.
                                           FamilyCase{"W29C", 8, 128, 11},
                                           FamilyCase{"AT49F", 6, 128, 9}));

struct FaultCase {
    const char* chip;
    test::Json faults;
    int blocks;
    Result result;
};

class FaultyChips : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultyChips, ResultAndNoValidSignatureOnFailure) {
    const FaultCase& c = GetParam();
    SimBench b;
    const auto image = make_rom(static_cast<uint32_t>(c.blocks) * 16384, 0);
    b.write_file("IMG.BIN", image);
    b.write_file("card0.rom", make_rom(131072, 0, true, true, 7));  // an older ROM
    vv::Run& run =
        b.start(standard_machine({{.chip = c.chip, .rom_kb = 128, .faults = c.faults}}), "img.bin<Enter>");
    const auto before = b.flash();
    EXPECT_EQ(update_card(run), c.result);
    if (c.result == Result::RES_PASS) {
        EXPECT_EQ(b.flash(), expected_flash(image));
    } else {
        // Either the older ROM stands untouched, or no signature is left:
        // never a valid signature over a mixed ROM.
        const auto after = b.flash();
        EXPECT_TRUE(after == before || !signature_at_zero(after));
    }
    // Flash access was given back whatever happened.
    EXPECT_FALSE(b.machine().card(0).rom_enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultyChips,
    ::testing::Values(FaultCase{"W29C", {{"stuck_busy", true}}, 8, Result::RES_HW_ERROR},
                      FaultCase{"MX29F", {{"stuck_busy", true}}, 8, Result::RES_HW_ERROR},
                      FaultCase{"SST39SF010A", {{"stuck_busy", true}}, 8, Result::RES_HW_ERROR},
                      FaultCase{"AM29F010", {{"stuck_busy", true}}, 8, Result::RES_HW_ERROR},
                      FaultCase{"AT29C010A", {{"stuck_busy", true}}, 8, Result::RES_HW_ERROR},
                      FaultCase{"AT49F", {{"ignore_program", true}}, 8, Result::RES_HW_ERROR},
                      FaultCase{"W29C", {{"ignore_program", true}}, 8, Result::RES_HW_ERROR},
                      FaultCase{"MX29F", {{"ignore_erase", true}}, 2, Result::RES_HW_ERROR},
                      FaultCase{"AT49F", {{"ignore_erase", true}}, 2, Result::RES_HW_ERROR},
                      FaultCase{"AT49F", {{"boot_block_locked", true}}, 8, Result::RES_HW_ERROR},
                      FaultCase{"W29C", {{"slow", true}}, 8, Result::RES_PASS},
                      FaultCase{"MX29F", {{"slow", true}}, 8, Result::RES_PASS},
                      FaultCase{"AT49F", {{"slow", true}}, 8, Result::RES_PASS},
                      FaultCase{"SST39SF010A", {{"slow", true}}, 8, Result::RES_PASS},
                      FaultCase{"AM29F010", {{"slow", true}}, 8, Result::RES_PASS},
                      FaultCase{"AT29C010A", {{"slow", true}}, 8, Result::RES_PASS},
                      FaultCase{"AT29C010A", {{"load_timeout_pages", {20}}}, 1, Result::RES_PASS},
                      // W29C page loads, counted over the run: 1 removes the old
                      // signature, 2 to 129 are the block, then the header's pages
                      // 1 to 7 and page 0. A page read back wrong goes again, a
                      // header page with the signature taken away first (one load)
                      // and put back last (one more): three tries in all.
                      FaultCase{"W29C", {{"load_timeout_pages", {20}}}, 1, Result::RES_PASS},
                      FaultCase{"W29C", {{"load_timeout_pages", {20, 130, 131}}}, 1, Result::RES_HW_ERROR},
                      FaultCase{"W29C", {{"load_timeout_pages", {132}}}, 1, Result::RES_PASS},
                      FaultCase{"W29C", {{"load_timeout_pages", {137}}}, 1, Result::RES_PASS},
                      FaultCase{"W29C", {{"load_timeout_pages", {132, 139, 142}}}, 1, Result::RES_HW_ERROR},
                      FaultCase{"W29C", {{"load_timeout_pages", {137, 139, 141}}}, 1, Result::RES_HW_ERROR}));

// The menu's update of an image whose PCI data names another card: the
// invalid-file result, and not one command cycle to the card.
TEST(UpdateOps, AnImageForAnotherCardNeverReachesTheCard) {
    SimBench b;
    b.write_file("IMG.BIN", test::make_pci_image_naming(0x1234, 0x1111));
    vv::Run& run = b.start(standard_machine({{"W29C", 64}}), "img.bin<Enter>");
    const auto before = b.flash();
    std::vector<uint32_t> cycles;
    b.platform().out32_log = &cycles;
    EXPECT_EQ(update_card(run), Result::RES_INVALID_FILE);
    EXPECT_TRUE(cycles.empty()) << cycles.size();
    EXPECT_EQ(b.flash(), before);
}

// An erase that never finishes leaves a chip that cannot be programmed:
// the update stops there, before any program command.
TEST(UpdateOps, AFailedEraseStopsBeforeAnyProgramCommand) {
    for (const test::Family& row : test::kFamilies) {
        const char* chip = row.name;
        const RomNumber number = row.code;
        SCOPED_TRACE(chip);
        const ChipFamily& f = *family_for(number);
        const uint32_t erase = f.A1 << 8 | cmd::chip_erase, program = f.A1 << 8 | cmd::program;
        SimBench b;
        b.write_file("IMG.BIN", make_rom(32768, 0x40));
        vv::Run& run = b.start(standard_machine({{.chip = chip, .rom_kb = 128}}), "img.bin<Enter>");
        std::vector<uint32_t> cycles;
        b.platform().out32_log = &cycles;
        b.platform().poll_unsettled = [&] { return !cycles.empty() && cycles.back() == erase; };
        EXPECT_EQ(update_card(run), Result::RES_HW_ERROR);
        const auto at = std::find(cycles.begin(), cycles.end(), erase);
        ASSERT_NE(at, cycles.end());
        EXPECT_EQ(std::find(at, cycles.end(), program), cycles.end());
    }
}

TEST(UpdateOps, ALockedBootBlockOutsideTheImageDoesNotMatter) {
    SimBench b;
    const auto image = make_rom(65536, 0x80);
    b.write_file("IMG.BIN", image);
    const test::MachineCard locked{.chip = "AT49F", .rom_kb = 128, .faults = {{"boot_block_locked", true}}};
    vv::Run& run = b.start(standard_machine({locked}), "img.bin<Enter>");
    EXPECT_EQ(update_card(run), Result::RES_PASS);
    const auto flash = b.flash();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
}

TEST(UpdateOps, FailingDisableComesAfterACompleteProgramming) {
    SimBench b;
    const auto image = make_rom(32768, 0x40);
    b.write_file("IMG.BIN", image);
    vv::Run& run = b.start(standard_machine({{"W29C", 64}}), "img.bin<Enter>");
    // The disable clears the high word first; fail it once the header is in.
    b.platform().fail_config_write = [&](uint16_t reg, uint16_t value) {
        return reg == 0x32 && value == 0 && b.flash()[0] == 0x55;
    };
    EXPECT_EQ(update_card(run), Result::RES_HW_ERROR);
    EXPECT_EQ(b.flash(), expected_flash(image));
}

TEST(UpdateOps, WriteProtectedDisketteIsReadAndProgrammed) {
    SimBench b;
    const auto image = make_rom(16384, 0x20);
    b.write_file("floppy-a/KVX66.BIN", image);
    vv::Run& run = b.start(standard_machine({{"MX29F", 64}}, "write-protected"), "a:\\kvx66.bin<Enter>");
    EXPECT_EQ(update_card(run), Result::RES_PASS);
    EXPECT_EQ(b.flash(), expected_flash(image));
}

TEST(UpdateOps, InvalidFileShowsNoWaitBoxAndLeavesTheFlash) {
    SimBench b;
    b.write_file("IMG.BIN", make_rom(16384, 0x20, true, false));
    vv::Run& run = b.start(standard_machine({{"W29C", 64}}), "img.bin<Enter>");
    const auto before = b.flash();
    EXPECT_EQ(update_card(run), Result::RES_INVALID_FILE);
    EXPECT_EQ(b.flash(), before);
    EXPECT_NE(run.con.screen().at(15, 28).ch, 'P');  // no "Please , Wait"
}

// Backups: every started block of the ROM's length, from its own offset.
struct LengthCase {
    uint8_t b2;
    int blocks;
};

class Backups : public ::testing::TestWithParam<std::tuple<const char*, LengthCase>> {};

TEST_P(Backups, SizeContentsAndMarks) {
    const char* chip = std::get<0>(GetParam());
    const LengthCase c = std::get<1>(GetParam());
    SimBench b;
    // The chip starts out holding a ROM with this length byte, erased past
    // its blocks.
    auto rom = make_rom(131072, c.b2);
    std::fill(rom.begin() + c.blocks * 16384, rom.end(), 0xFF);
    b.write_file("card0.rom", rom);
    vv::Run& run = b.start(standard_machine({{chip, 128}}), "back.bin<Enter>");
    ASSERT_EQ(backup_card(run), Result::RES_PASS);
    const auto saved = b.read_file("back.bin");
    ASSERT_EQ(saved.size(), static_cast<size_t>(c.blocks) * 16384);
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), rom.begin()));
    EXPECT_EQ(marks(run, 0xDC), 2 * c.blocks + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Backups,
    ::testing::Combine(::testing::ValuesIn(test::family_names()),
                       ::testing::Values(LengthCase{0x00, 1}, LengthCase{0x30, 2},
                                         LengthCase{0x40, 2}, LengthCase{0x4D, 3},
                                         LengthCase{0x80, 4}, LengthCase{0xFF, 8})));

// Long operations keep their marks inside the wait box, and the result
// dialog leaves none of them behind.
struct LongCase {
    const char* chip;
    bool backup;
    uint8_t mark;
    int marks;
};

class LongOperations : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongOperations, MarksStayInsideTheBox) {
    const LongCase& c = GetParam();
    SimBench b;
    b.write_file("card0.rom", make_rom(131072, 0xFF));
    b.write_file("IMG.BIN", make_rom(131072, 0));
    vv::Run& run =
        b.start(standard_machine({{c.chip, 128}}), c.backup ? "b.bin<Enter><Enter>" : "img.bin<Enter><Enter>");
    const Result result = c.backup ? backup_card(run) : update_card(run);
    ASSERT_EQ(result, Result::RES_PASS);
    EXPECT_EQ(marks(run, c.mark), c.marks);
    EXPECT_EQ(anywhere(run, c.mark), c.marks);
    for (int row = 14; row <= 19; ++row) EXPECT_EQ(run.con.screen().at(row, 60).ch, 0xBA) << row;
    if (c.backup)
        show_backup_result(run, result);
    else
        show_update_result(run, result);
    EXPECT_EQ(anywhere(run, c.mark), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, LongOperations,
                         ::testing::Values(LongCase{"W29C", true, 0xDC, 17},
                                           LongCase{"MX29F", false, 0xDB, 12}));

// An MX29F is put back in read mode after it was asked its ID: the window
// shows the ROM, not C2 18, to whatever reads it next.
TEST(ChipModes, AnMx29fAnswersWithItsArrayAfterEveryOperation) {
    SimBench b;
    const auto rom = make_rom(131072, 0x40);
    b.write_file("card0.rom", rom);
    b.write_file("IMG.BIN", make_rom(32768, 0x40, true, true, 3));
    vv::Run& run = b.start(standard_machine({{"MX29F", 64}}), "b.bin<Enter>img.bin<Enter>");
    auto array_shows = [&] {
        sim::FlashChip& chip = *b.machine().card(0).chip();
        const uint64_t now = b.machine().now_ns();
        return chip.read(0, now) == chip.contents()[0] && chip.read(1, now) == chip.contents()[1];
    };
    EXPECT_TRUE(array_shows()) << "after identification";
    ASSERT_EQ(backup_card(run), Result::RES_PASS);
    EXPECT_TRUE(array_shows()) << "after a backup";
    ASSERT_EQ(update_card(run), Result::RES_PASS);
    EXPECT_TRUE(array_shows()) << "after an update";
}

TEST(BackupOps, ABackupFedBackProgramsTheSameBytes) {
    SimBench b;
    auto rom = make_rom(49152, 0x60);  // 48 KB, valid signature and sum
    rom.resize(131072, 0xFF);
    b.write_file("card0.rom", rom);
    vv::Run& run = b.start(standard_machine({{"AT49F", 64}}), "a:\\rom.bin<Enter>a:\\rom.bin<Enter>");
    ASSERT_EQ(backup_card(run), Result::RES_PASS);
    EXPECT_EQ(b.read_file("floppy-a/rom.bin").size(), 49152u);
    EXPECT_EQ(update_card(run), Result::RES_PASS);
    EXPECT_EQ(b.flash(), rom);
}

TEST(BackupOps, ARomWithoutSignatureIsSavedAllTheSame) {
    SimBench b;
    auto rom = make_rom(32768, 0x40, false);
    rom.resize(131072, 0xFF);
    b.write_file("card0.rom", rom);
    vv::Run& run = b.start(standard_machine({{"W29C", 64}}), "raw.bin<Enter>");
    ASSERT_EQ(backup_card(run), Result::RES_PASS);
    const auto saved = b.read_file("raw.bin");
    ASSERT_EQ(saved.size(), 32768u);
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), rom.begin()));
}

}  // namespace
}  // namespace vv

namespace vv {
namespace {

TEST(BackupOps, AMissingFolderFailsBeforeTheWaitBox) {
    SimBench b;
    vv::Run& run = b.start(standard_machine({{"W29C", 64}}), "a:\\nodir\\b.bin<Enter>");
    EXPECT_EQ(backup_card(run), Result::RES_OPEN_FAIL);
    // The name box is still up: the wait box was never drawn.
    const Screen& s = run.con.screen();
    std::string title;
    for (int c = 35; c <= 47; ++c) title += static_cast<char>(s.at(13, c).ch);
    EXPECT_EQ(title, " Backup BIOS ");
    EXPECT_FALSE(b.machine().card(0).rom_enabled());
}

}  // namespace
}  // namespace vv
