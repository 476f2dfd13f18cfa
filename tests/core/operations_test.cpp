// The update and backup operations on a fake PC: results before the flash
// is touched, file handling, and resources released on every way out.
#include <gtest/gtest.h>

#include <cstring>

#include "app/operations.h"
#include "app/batch.h"
#include "flash/flashsub.h"
#include "image/save.h"
#include "image/update.h"
#include "support/fake_platform.h"
#include "support/rom_image.h"

namespace vv {
namespace {

constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B;

class Operations : public ::testing::Test {
protected:
    Operations() {
        test::FakeCard c;
        c.regs[0x20] = 0xD001;
        c.regs[0x26] = 0xFEB0;
        pf.cards = {c};
        run.fs.bios_size = 64;
        run.ROM_NUMBER = RomNumber::ROM_WIN29C;
        // A ROM of two blocks in the window (the fake chip only reads).
        const auto rom = test::make_rom(32768, 0x40);
        for (uint32_t k = 0; k < rom.size(); ++k) pf.memory[0xFEB00000 + k] = rom[k];
    }
    void type_name(const std::string& name) {
        for (char c : name) pf.keys.push_back(static_cast<uint16_t>(0x1E00 | static_cast<uint8_t>(c)));
        pf.keys.push_back(kEnter);
    }
    std::vector<uint8_t> window(uint32_t size) {
        std::vector<uint8_t> bytes(size);
        for (uint32_t k = 0; k < size; ++k) bytes[k] = pf.memory[0xFEB00000 + k];
        return bytes;
    }
    void expect_released() {
        EXPECT_EQ(pf.live_blocks, 0);
        EXPECT_EQ(pf.open_handles(), 0);
    }
    bool flash_touched() const {
        for (auto& w : pf.config_writes)
            if (w.reg == 0x30 || w.reg == 0x32) return true;
        return !pf.out32s.empty();
    }
    test::FakePlatform pf;
    vv::Run run{pf};
};

TEST_F(Operations, UpdateEscAtTheNamePromptTouchesNothing) {
    pf.keys = {0x1E61, kEsc};
    EXPECT_EQ(update_card(run), Result::RES_USER_BREAK);
    EXPECT_EQ(pf.disk_calls, 0);
    EXPECT_TRUE(pf.handles.empty());
    EXPECT_FALSE(flash_touched());
    expect_released();
}

TEST_F(Operations, UpdateResultsBeforeTheFlashIsTouched) {
    pf.files["bad.bin"] = test::make_rom(16384, 32, true, false);
    struct Case {
        const char* name;
        Result result;
    } table[] = {{"missing.bin", Result::RES_OPEN_FAIL}, {"bad.bin", Result::RES_INVALID_FILE}};
    for (const Case& c : table) {
        pf.config_writes.clear();
        type_name(c.name);
        EXPECT_EQ(update_card(run), c.result) << c.name;
        EXPECT_EQ(std::string(run.Update_Name), c.name);
        EXPECT_FALSE(flash_touched()) << c.name;
        expect_released();
    }
}

// The image is held whole before the card is touched; without the memory
// for it the user is told so, and the card is left alone.
TEST_F(Operations, AnImageThatCannotBeHeldIsToldBeforeTheCardIsTouched) {
    pf.files["img.bin"] = test::make_rom(65536, 0x80);
    pf.heap_largest = 65535;
    type_name("img.bin");
    pf.keys.push_back(kEsc);
    EXPECT_EQ(update_card(run), Result::RES_HW_ERROR);
    EXPECT_EQ(test::row_text(run.con.screen(), 15, 27, 55), "Not enough memory to hold the");
    EXPECT_TRUE(pf.keys.empty());  // the box waited for its ESC
    EXPECT_FALSE(flash_touched());
    expect_released();
}

TEST_F(Operations, AnImageThatCannotBeHeldIsToldInBatchMode) {
    pf.files["img.bin"] = test::make_rom(65536, 0x80);
    pf.heap_largest = 65535;
    run.options.Param_Mode = kFlagOn;
    run.options.Verbose_Mode = kFlagOn;
    std::strcpy(run.options.Param_Name, "img.bin");
    run.cards.DeviceID = 0x4B34;
    run.cards.DeviceCount = 1;
    EXPECT_EQ(batch_driver(run), static_cast<char>(Result::RES_HW_ERROR) + 1);
    EXPECT_EQ(pf.out, "Updating card 1 of 1..Fail: Lowlevel hardware error!\r\n");
    EXPECT_EQ(pf.err, "img.bin is 65,536 bytes: not enough memory to hold it\r\n");
    EXPECT_TRUE(pf.out32s.empty());
    expect_released();
}

TEST_F(Operations, BatchUpdateRefusesAnOverlongNameBeforeAnyDiskCheck) {
    const std::string longname = "a:\\" + std::string(40, 'n') + ".bin";
    pf.files[longname.substr(0, 39)] = test::make_rom(16384, 32);
    run.options.Param_Mode = 0xFF;
    run.options.Param_Name_Overlong = longname.c_str();
    EXPECT_EQ(update_card(run), Result::RES_OPEN_FAIL);
    EXPECT_EQ(pf.disk_calls, 0);
    EXPECT_TRUE(pf.handles.empty());
    EXPECT_TRUE(pf.waits.empty());
    expect_released();
}

TEST_F(Operations, BatchUpdateDrawsNothingAndReadsNoKey) {
    run.options.Param_Mode = 0xFF;
    std::strcpy(run.options.Param_Name, "missing.bin");
    EXPECT_EQ(update_card(run), Result::RES_OPEN_FAIL);
    EXPECT_EQ(pf.presents, 0);
    EXPECT_TRUE(pf.waits.empty());
    EXPECT_EQ(std::string(run.Update_Name), "missing.bin");
}

TEST_F(Operations, BackupSavesEveryStartedBlockAndReplacesTheOlderFile) {
    pf.files["rom.bin"] = std::vector<uint8_t>(100, 0xEE);
    type_name("rom.bin");
    EXPECT_EQ(backup_card(run), Result::RES_PASS);
    ASSERT_EQ(pf.files["rom.bin"].size(), 32768u);
    for (uint32_t k = 0; k < 32768; ++k) ASSERT_EQ(pf.files["rom.bin"][k], pf.memory[0xFEB00000 + k]);
    EXPECT_EQ(pf.files.size(), 1u);  // no temporary file left
    expect_released();
}

TEST_F(Operations, BackupThatCannotBeWrittenWholeKeepsTheOlderFile) {
    pf.files["c:\\dir\\rom.bin"] = std::vector<uint8_t>(100, 0xEE);
    pf.write_limit = 20000;  // the disk fills up in the second block
    type_name("c:\\dir\\rom.bin");
    EXPECT_EQ(backup_card(run), Result::RES_OPEN_FAIL);
    EXPECT_EQ(pf.files["c:\\dir\\rom.bin"], std::vector<uint8_t>(100, 0xEE));
    EXPECT_EQ(pf.files.size(), 1u);
    // Flash access was given back all the same.
    ASSERT_GE(pf.config_writes.size(), 2u);
    EXPECT_EQ(pf.config_writes.back().reg, 0x30);
    expect_released();
}

TEST_F(Operations, BackupWhoseCloseFailsKeepsTheOlderFile) {
    pf.files["rom.bin"] = std::vector<uint8_t>(100, 0xEE);
    pf.close_fails = {"VVBACKUP.TMP"};
    type_name("rom.bin");
    EXPECT_EQ(backup_card(run), Result::RES_OPEN_FAIL);
    EXPECT_EQ(pf.files["rom.bin"], std::vector<uint8_t>(100, 0xEE));
    EXPECT_EQ(pf.files.size(), 1u);  // the temporary file deleted
    expect_released();
}

TEST_F(Operations, BackupTemporaryFileLiesBesideTheTarget) {
    pf.write_limit = 0;
    type_name("a:\\sub\\rom.bin");
    pf.disk_default = {0, false};
    std::vector<std::string> opened;
    EXPECT_EQ(backup_card(run), Result::RES_OPEN_FAIL);
    ASSERT_FALSE(pf.handles.empty());
    EXPECT_EQ(pf.handles[0].name, "a:\\sub\\VVBACKUP.TMP");
    EXPECT_TRUE(pf.files.empty());
}

// Files already in the target's folder, the temporary file's own name among
// them, are never truncated, renamed or deleted, whether the backup ends
// well or not; the temporary file takes the first name that is free.
struct NeighbourCase {
    const char* name;
    std::vector<std::string> theirs;  // files there before the backup
    const char* target;
    size_t write_limit;
    Result result;
    const char* temp;  // the file the backup created
};

class BackupNeighbours : public Operations, public ::testing::WithParamInterface<NeighbourCase> {};

TEST_P(BackupNeighbours, AreLeftAsTheyWere) {
    const NeighbourCase& c = GetParam();
    for (const std::string& f : c.theirs) pf.files[f] = std::vector<uint8_t>(f.begin(), f.end());
    auto expected = pf.files;
    if (c.result == Result::RES_PASS) expected[c.target] = window(32768);
    pf.write_limit = c.write_limit;
    type_name(c.target);
    EXPECT_EQ(backup_card(run), c.result);
    ASSERT_FALSE(pf.handles.empty());
    EXPECT_EQ(pf.handles[0].name, c.temp);
    EXPECT_EQ(pf.files, expected);  // no temporary file left either
    expect_released();
}

std::vector<std::string> first_ten_temp_names() {
    std::vector<std::string> names = {"VVBACKUP.TMP"};
    for (char d = '1'; d <= '9'; ++d) names.push_back(std::string("VVBACKU") + d + ".TMP");
    return names;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BackupNeighbours,
    ::testing::Values(
        NeighbourCase{"temp_name_taken", {"VVBACKUP.TMP", "KEEP.TXT"}, "rom.bin", SIZE_MAX, Result::RES_PASS,
                      "VVBACKU1.TMP"},
        NeighbourCase{"temp_name_taken_disk_full", {"VVBACKUP.TMP", "KEEP.TXT"}, "rom.bin", 20000,
                      Result::RES_OPEN_FAIL, "VVBACKU1.TMP"},
        NeighbourCase{"ten_names_taken", first_ten_temp_names(), "rom.bin", SIZE_MAX, Result::RES_PASS,
                      "VVBACK10.TMP"},
        NeighbourCase{"in_a_folder", {"a:\\sub\\VVBACKUP.TMP"}, "a:\\sub\\rom.bin", SIZE_MAX,
                      Result::RES_PASS, "a:\\sub\\VVBACKU1.TMP"},
        // The target's own name is never the temporary one.
        NeighbourCase{"target_named_like_temp", {}, "vvbackup.tmp", SIZE_MAX, Result::RES_PASS,
                      "VVBACKU1.TMP"},
        NeighbourCase{"replaces_a_target_named_like_temp", {"VVBACKUP.TMP"}, "VVBACKUP.TMP",
                      SIZE_MAX, Result::RES_PASS, "VVBACKU1.TMP"}),
    [](const auto& info) { return std::string(info.param.name); });

// Targets that cannot be written fail before the wait box, and no file is
// created, truncated or deleted.
struct RefusedCase {
    const char* name;
    bool read_only_target;
    bool medium_read_only;
    bool every_temp_name_taken;
    int file_opens;
};

class BackupRefused : public Operations, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(BackupRefused, BeforeTheWaitBox) {
    const RefusedCase& c = GetParam();
    pf.files["rom.bin"] = std::vector<uint8_t>(100, 0xEE);
    if (c.read_only_target) pf.read_only.insert("rom.bin");
    pf.medium_read_only = c.medium_read_only;
    if (c.every_temp_name_taken) {
        for (const std::string& f : first_ten_temp_names()) pf.files[f] = {1};
        for (int n = 10; n <= 99; ++n) pf.files["VVBACK" + std::to_string(n) + ".TMP"] = {2};
    }
    const auto before = pf.files;
    type_name("rom.bin");
    EXPECT_EQ(backup_card(run), Result::RES_OPEN_FAIL);
    EXPECT_EQ(pf.file_opens, c.file_opens);
    EXPECT_EQ(pf.files, before);
    EXPECT_NE(test::row_text(run.con.screen(), 15, 28, 52), "Please , Wait a minute !!");
    EXPECT_FALSE(flash_touched());
    expect_released();
}

INSTANTIATE_TEST_SUITE_P(
    Table, BackupRefused,
    ::testing::Values(RefusedCase{"read_only_target", true, false, false, 0},
                      // Only a name that is taken is worth another try.
                      RefusedCase{"read_only_medium", false, true, false, 1},
                      RefusedCase{"every_temp_name_taken", false, false, true, 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Operations, BackupNoAtThePromptOrEscCreatesAndDeletesNothing) {
    pf.files["rom.bin"] = std::vector<uint8_t>(100, 0xEE);
    pf.disk_reads = {{0x80, true}, {0x80, true}, {0x80, true}};
    type_name("a:rom.bin");
    pf.keys.push_back('n');
    EXPECT_EQ(backup_card(run), Result::RES_INVALID_DISK);
    pf.keys = {kEsc};
    EXPECT_EQ(backup_card(run), Result::RES_USER_BREAK);
    EXPECT_EQ(pf.files.size(), 1u);
    EXPECT_EQ(pf.files["rom.bin"].size(), 100u);
    EXPECT_TRUE(pf.handles.empty());
    expect_released();
}

TEST_F(Operations, BackupNameBoxAndWaitBoxMarks) {
    type_name("rom.bin");
    EXPECT_EQ(backup_card(run), Result::RES_PASS);
    const Screen& s = run.con.screen();
    EXPECT_EQ(test::row_text(s, 13, 35, 47), "\xCD Message \xCD\xCD\xCD");
    EXPECT_EQ(test::row_text(s, 15, 28, 52), "Please , Wait a minute !!");
    // Two blocks: 2 x 2 + 1 marks from box column 17.
    EXPECT_EQ(test::row_text(s, 18, 37, 47), "\xDC \xDC \xDC \xDC \xDC  ");
}

TEST_F(Operations, BackupErasedFlashIsSavedWholeNeverCut) {
    pf.memory.clear();  // reads all ones: byte 2 0xFF announces the whole chip
    type_name("blank.bin");
    EXPECT_EQ(backup_card(run), Result::RES_PASS);
    EXPECT_EQ(pf.files["blank.bin"], std::vector<uint8_t>(131072, 0xFF));
}

}  // namespace
}  // namespace vv

namespace vv {
namespace {

// A card of a batch that can no longer be set up is a hardware failure:
// its update must not run on the card set up before it.
TEST(BatchDriver, ACardThatCannotBeSetUpIsNotUpdatedThroughTheLastOne) {
    test::FakePlatform pf;
    for (int k = 0; k < 2; ++k) {
        test::FakeCard c;
        c.regs[0x20] = static_cast<uint16_t>(0xD001 + 0x100 * k);
        c.regs[0x26] = 0xFEB0;
        pf.cards.push_back(c);
    }
    pf.cards[0].write_fails = {0x30};
    pf.files["img.bin"] = test::make_rom(16384, 0x20);
    vv::Run run(pf);
    ASSERT_EQ(flash_setup(run.flash, 0x4B34, 1), CardStatus::ok);  // as the scan leaves the last card found
    std::strcpy(run.options.Param_Name, "img.bin");
    run.options.Param_Mode = kFlagOn;
    run.options.Verbose_Mode = kFlagOn;
    run.cards.DeviceID = 0x4B34;
    run.cards.DeviceCount = 2;
    EXPECT_EQ(batch_driver(run), static_cast<char>(Result::RES_HW_ERROR) + 1);
    EXPECT_EQ(pf.out, "Updating card 1 of 2..Fail: Lowlevel hardware error!\r\n");
    EXPECT_TRUE(pf.out32s.empty());
}

}  // namespace
}  // namespace vv
