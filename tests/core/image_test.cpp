// Image validation, the backup block count and the diskette check.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/state.h"
#include "image/diskcheck.h"
#include "image/facts.h"
#include "image/pcichain.h"
#include "image/romimage.h"
#include "support/fake_platform.h"
#include "support/rom_image.h"

namespace vv {
namespace {

using test::make_rom;

// The diskette check as the run's operations make it, in the run's mode.
Result disk_ready(Run& run, uint8_t disk_number, bool accept_write_protected) {
    uint8_t sector[kSectorSize];
    return DISK_READY(run.pf, run.job_report(), disk_number, accept_write_protected, sector);
}

struct ImageCase {
    const char* name;
    std::vector<uint8_t> file;
    int16_t bios_size;
    Result result;
    uint32_t blocks;
};

class CheckImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(CheckImage, Validates) {
    const ImageCase& c = GetParam();
    test::FakePlatform pf;
    pf.files["x.bin"] = c.file;
    vv::Run run(pf);
    run.fs.bios_size = c.bios_size;
    const int fin = pf.file_open("x.bin", FileMode::read);
    {
        HeldImage image(pf);
        EXPECT_EQ(CHECK_IMAGE(pf, run.fs.bios_size, fin, static_cast<uint32_t>(c.file.size()), &image),
                  c.result);
        if (c.result == Result::RES_PASS) {
            // What is programmed is what was checked: the whole blocks, held.
            ASSERT_EQ(image.blocks, c.blocks);
            EXPECT_TRUE(std::equal(image.bytes, image.bytes + c.blocks * kBlockSize, c.file.begin()));
        }
    }
    EXPECT_EQ(pf.live_blocks, 0);  // the held image given back with its holder
}

// The facts /i and the reasons are told from refuse exactly what the
// validation refuses, and leave the file at its start as it does.
TEST_P(CheckImage, FactsRefuseWhatTheValidationRefuses) {
    const ImageCase& c = GetParam();
    test::FakePlatform pf;
    pf.files["x.bin"] = c.file;
    const int fin = pf.file_open("x.bin", FileMode::read);
    std::vector<uint8_t> block(kBlockSize);
    ImageFacts facts;
    examine_image(pf, fin, static_cast<uint32_t>(c.file.size()), block.data(), &facts);
    EXPECT_EQ(refusal_of(facts, c.bios_size) == Refusal::none, c.result == Result::RES_PASS);
    EXPECT_EQ(pf.handles[fin].pos, 0u);
}

std::vector<uint8_t> with_tail(std::vector<uint8_t> rom, uint32_t extra) {
    rom.resize(rom.size() + extra, 0x5A);
    return rom;
}

// The structure's revision taken back to 0, its sum kept: the pointer at
// 0x08 is then no device list.
std::vector<uint8_t> without_revision(std::vector<uint8_t> rom) {
    rom[0x1C + 0x0C] = 0;
    rom[3] = static_cast<uint8_t>(rom[3] + 3);
    return rom;
}

// 55 AB: the first signature byte right, the sum still 0.
std::vector<uint8_t> second_signature_byte_wrong() {
    std::vector<uint8_t> rom = make_rom(16384, 32);
    rom[1] = 0xAB;
    rom[3] = static_cast<uint8_t>(rom[3] - 1);
    return rom;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckImage,
    ::testing::Values(
        ImageCase{"one_block", make_rom(16384, 32), 16, Result::RES_PASS, 1},
        ImageCase{"short_16383", make_rom(16383, 32), 64, Result::RES_INVALID_FILE, 0},
        ImageCase{"fits_with_1023_extra", with_tail(make_rom(65536, 128), 1023), 64, Result::RES_PASS, 4},
        ImageCase{"one_kb_too_big", with_tail(make_rom(65536, 128), 1024), 64, Result::RES_INVALID_FILE, 0},
        ImageCase{"bios16_tail", with_tail(make_rom(16384, 32), 1023), 16, Result::RES_PASS, 1},
        ImageCase{"bios16_two_blocks", make_rom(32768, 64), 16, Result::RES_INVALID_FILE, 0},
        // 40,960 bytes: the sum counts over the first 32,768 only.
        ImageCase{"partial_block_ignored", with_tail(make_rom(32768, 64), 8192), 64, Result::RES_PASS, 2},
        ImageCase{"swapped_signature", make_rom(16384, 32, false), 64, Result::RES_INVALID_FILE, 0},
        ImageCase{"second_signature_byte_wrong", second_signature_byte_wrong(), 64,
                  Result::RES_INVALID_FILE, 0},
        ImageCase{"sum_one", make_rom(16384, 32, true, false), 64, Result::RES_INVALID_FILE, 0},
        // Byte 2 says 32 KB; three whole blocks are validated all the same.
        ImageCase{"length_byte_not_used", make_rom(49152, 64), 64, Result::RES_PASS, 3},
        ImageCase{"eight_blocks_on_128", make_rom(131072, 0), 128, Result::RES_PASS, 8},
        ImageCase{"empty", {}, 64, Result::RES_INVALID_FILE, 0},
        // What the PCI data names: this card, its other model, a device
        // list that holds one of them (of its own vendor only), or another
        // card.
        ImageCase{"names_the_card", test::make_pci_image_naming(0x1C7E, 0x4B34), 64, Result::RES_PASS, 2},
        ImageCase{"names_the_other_model", test::make_pci_image_naming(0x1C7E, 0x4B36), 64,
                  Result::RES_PASS, 2},
        ImageCase{"lists_the_card", test::make_pci_image_naming(0x1C7E, 0x4B35, 0x4B34), 64,
                  Result::RES_PASS, 2},
        ImageCase{"names_another_card", test::make_pci_image_naming(0x1234, 0x1111), 64,
                  Result::RES_INVALID_FILE, 0},
        ImageCase{"another_vendor_lists_the_device", test::make_pci_image_naming(0x1234, 0x1111, 0x4B34),
                  64, Result::RES_INVALID_FILE, 0},
        ImageCase{"list_without_revision_3", without_revision(test::make_pci_image_naming(0x1C7E, 0x4B35, 0x4B34)),
                  64, Result::RES_INVALID_FILE, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckImageReads, AFileShorterThanItsSizeIsInvalid) {
    // The size said 2 blocks but only one can be read: stale bytes would be
    // summed and programmed.
    test::FakePlatform pf;
    auto rom = make_rom(32768, 64);
    pf.files["x.bin"] = std::vector<uint8_t>(rom.begin(), rom.begin() + 16384);
    vv::Run run(pf);
    run.fs.bios_size = 64;
    HeldImage image(pf);
    Refusal why = Refusal::none;
    EXPECT_EQ(CHECK_IMAGE(pf, run.fs.bios_size, pf.file_open("x.bin", FileMode::read), 32768, &image, &why),
              Result::RES_INVALID_FILE);
    EXPECT_EQ(why, Refusal::unreadable);
}

// The rules keep their order: a sum that is wrong is said before what the
// PCI data names.
TEST(CheckImageReads, ABadSumIsSaidBeforeAnotherCardsIds) {
    test::FakePlatform pf;
    std::vector<uint8_t> rom = test::make_pci_image_naming(0x1234, 0x1111);
    rom[3] = static_cast<uint8_t>(rom[3] + 1);
    pf.files["x.bin"] = rom;
    const int fin = pf.file_open("x.bin", FileMode::read);
    HeldImage image(pf);
    Refusal why = Refusal::none;
    EXPECT_EQ(CHECK_IMAGE(pf, 64, fin, static_cast<uint32_t>(rom.size()), &image, &why),
              Result::RES_INVALID_FILE);
    EXPECT_EQ(why, Refusal::bad_sum);
    rom[3] = static_cast<uint8_t>(rom[3] - 1);
    pf.files["y.bin"] = rom;
    const int fin2 = pf.file_open("y.bin", FileMode::read);
    HeldImage image2(pf);
    EXPECT_EQ(CHECK_IMAGE(pf, 64, fin2, static_cast<uint32_t>(rom.size()), &image2, &why),
              Result::RES_INVALID_FILE);
    EXPECT_EQ(why, Refusal::another_card);
}

TEST(BackupBlocks, EveryStartedBlockAtLeastOneAtMostTheChip) {
    const std::pair<uint8_t, uint8_t> table[] = {
        {0x00, 1}, {0x01, 1}, {0x20, 1}, {0x21, 2}, {0x30, 2}, {0x40, 2},
        {0x4D, 3}, {0x80, 4}, {0xC0, 6}, {0xE0, 7}, {0xE1, 8}, {0xFF, 8}};
    for (auto [b2, blocks] : table) EXPECT_EQ(backup_block_count(b2), blocks) << int(b2);
}

TEST(BackupBlocks, TheLongerOfByteTwoAndTheImageChain) {
    struct Case {
        uint8_t b2;
        uint32_t images_end;
        uint8_t blocks;
    } table[] = {{0x50, 73728, 5},  {0x50, 40960, 3},  {0x50, 0, 3},     {0xFF, 73728, 8},
                 {0x00, 16385, 2},  {0x00, 131072, 8}, {0x20, 16384, 1}};
    for (const Case& c : table) {
        EXPECT_EQ(backup_block_count(c.b2, c.images_end), c.blocks)
            << int(c.b2) << " " << c.images_end;
    }
}

// The chip as a byte buffer, erased past the bytes given.
class BufferRom final : public RomBytes {
public:
    explicit BufferRom(std::vector<uint8_t> bytes) : RomBytes(kChipSize), bytes_(std::move(bytes)) {
        bytes_.resize(kChipSize, 0xFF);
    }
    void read(uint32_t offset, uint8_t* out, uint8_t size) override {
        if (offset + size > kChipSize) {
            ADD_FAILURE() << "read past the chip at " << offset;
            return;
        }
        std::copy(bytes_.begin() + offset, bytes_.begin() + offset + size, out);
    }

private:
    std::vector<uint8_t> bytes_;
};

using test::make_pci_image;

std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> images) {
    std::vector<uint8_t> rom;
    for (const auto& image : images) rom.insert(rom.end(), image.begin(), image.end());
    return rom;
}

std::vector<uint8_t> with(std::vector<uint8_t> rom, uint32_t at, std::vector<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), rom.begin() + at);
    return rom;
}

struct ChainCase {
    const char* name;
    std::vector<uint8_t> rom;
    uint32_t end;
};

class ImageChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ImageChain, EndsAtTheLastGoodImage) {
    BufferRom rom(GetParam().rom);
    EXPECT_EQ(pci_images_end(rom), GetParam().end);
}

const auto kFirst = make_pci_image(40960, 0x00);
const auto kSecond = make_pci_image(32768, 0x80, 2);

INSTANTIATE_TEST_SUITE_P(
    Table, ImageChain,
    ::testing::Values(
        // No chain: the length byte decides.
        ChainCase{"no_pci_structure", make_rom(32768, 0x40), 0},
        ChainCase{"erased", {}, 0},
        ChainCase{"one_image_marked_last", make_pci_image(32768, 0x80), 0},
        ChainCase{"first_without_signature", with(cat({kFirst, kSecond}), 0, {0xAA, 0x55}), 0},
        ChainCase{"first_of_length_zero", with(cat({kFirst, kSecond}), 0x2C, {0, 0}), 0},
        // A 1 KB image whose structure runs 8 bytes past its end.
        ChainCase{"structure_past_its_image_end",
                  with(make_pci_image(2048, 0, 1, 0x3F0), 0x400, {2, 0}), 0},
        // Chains.
        ChainCase{"structure_at_its_image_end",
                  cat({make_pci_image(1024, 0, 1, 0x3E8), make_pci_image(1024, 0x80, 2)}), 2048},
        ChainCase{"two_images", cat({kFirst, kSecond}), 73728},
        ChainCase{"three_images",
                  cat({make_pci_image(16384, 0), make_pci_image(8192, 0, 2),
                       make_pci_image(2048, 0x80, 3)}),
                  26624},
        ChainCase{"stops_at_the_last",
                  cat({make_pci_image(16384, 0), make_pci_image(16384, 0x80, 2),
                       make_pci_image(16384, 0x80, 3)}),
                  32768},
        // Broken chains end at the last good image.
        ChainCase{"second_without_signature", with(cat({kFirst, kSecond}), 40960, {0, 0}), 40960},
        ChainCase{"second_without_structure", with(cat({kFirst, kSecond}), 40988, {'X'}), 40960},
        ChainCase{"second_of_length_zero", with(cat({kFirst, kSecond}), 41004, {0, 0}), 40960},
        ChainCase{"second_past_the_chip",
                  cat({make_pci_image(122880, 0), make_pci_image(16384, 0x80)}), 122880},
        ChainCase{"second_structure_past_the_chip",
                  cat({make_pci_image(130560, 0),
                       with(make_pci_image(512, 0x80), 0x18, {0xF0, 0xFF})}),
                  130560},
        ChainCase{"unmarked_to_the_chip_end",
                  cat({make_pci_image(65536, 0), make_pci_image(65536, 0, 2)}), 131072}),
    [](const auto& info) { return std::string(info.param.name); });

struct DriveCase {
    const char* name;
    uint8_t current;
    uint8_t expected;
};

TEST(GetDiskNum, ByNameThenByCurrentDrive) {
    const DriveCase table[] = {
        {"a:x.bin", 3, 0},      {"A:\\dir\\x.bin", 3, 0}, {"b:x.bin", 1, 1},
        {"B:", 3, 1},           {"c:x.bin", 1, 0xFF},     {"d:\\x.bin", 2, 0xFF},
        {"x.bin", 1, 0},        {"\\dir\\x.bin", 2, 1},   {"x.bin", 3, 0xFF},
        {"x", 1, 0},            {"x", 4, 0xFF},           {"", 2, 1},
    };
    for (const DriveCase& c : table) {
        test::FakePlatform pf;
        pf.current_drive = c.current;
        vv::Run run(pf);
        EXPECT_EQ(GET_DISK_NUM(pf, c.name), c.expected) << c.name << " on drive " << int(c.current);
    }
}

// The readiness loop for its three callers.
struct ReadyCase {
    const char* name;
    std::vector<DiskStatus> reads;  // statuses of successive reads
    std::vector<DiskStatus> writes;
    bool accept_wp;                 // UPDATE
    bool batch;
    std::vector<uint16_t> keys;
    Result result;
    int prompts;                    // key waits
    int resets = -1;                // drive resets; -1: not checked
};

class DiskReady : public ::testing::TestWithParam<ReadyCase> {};

TEST_P(DiskReady, Table) {
    const ReadyCase& c = GetParam();
    test::FakePlatform pf;
    pf.disk_reads.assign(c.reads.begin(), c.reads.end());
    pf.disk_writes.assign(c.writes.begin(), c.writes.end());
    vv::Run run(pf);
    run.options.Param_Mode = c.batch ? 0xFF : 0;
    pf.keys.assign(c.keys.begin(), c.keys.end());
    EXPECT_EQ(disk_ready(run, 0, c.accept_wp), c.result);
    EXPECT_EQ(static_cast<int>(pf.waits.size()), c.prompts);
    if (c.resets >= 0) {
        EXPECT_EQ(pf.disk_resets, c.resets);
    }
}

constexpr DiskStatus kOk{0, false}, kWp{0x03, true}, kNone{0x80, true}, kChanged{0x06, true},
    kCrc{0x10, true}, kMedia{0x0C, true};

INSTANTIATE_TEST_SUITE_P(
    Table, DiskReady,
    ::testing::Values(
        ReadyCase{"ready_save", {kOk}, {kOk}, false, false, {}, Result::RES_PASS, 0},
        ReadyCase{"ready_update", {kOk}, {kOk}, true, false, {}, Result::RES_PASS, 0},
        ReadyCase{"ready_batch", {kOk}, {kOk}, true, true, {}, Result::RES_PASS, 0},
        ReadyCase{"wp_update_goes_on", {kOk}, {kWp}, true, false, {}, Result::RES_PASS, 0},
        ReadyCase{"wp_batch_goes_on", {kOk}, {kWp}, true, true, {}, Result::RES_PASS, 0},
        ReadyCase{"wp_save_prompt_until_writable", {kOk, kOk, kOk}, {kWp, kWp, kOk}, false, false,
                  {'Y', 'y'}, Result::RES_PASS, 2},
        ReadyCase{"wp_save_no", {kOk}, {kWp}, false, false, {'x', 'N'}, Result::RES_INVALID_DISK, 2},
        ReadyCase{"none_save_insert", {kNone, kNone, kNone, kOk}, {kOk}, false, false, {'y'}, Result::RES_PASS, 1},
        ReadyCase{"none_update_no", {kNone, kNone, kNone}, {}, true, false, {'n'}, Result::RES_INVALID_DISK, 1},
        ReadyCase{"none_update_again", {kNone, kNone, kNone, kNone, kNone, kNone, kOk}, {kOk}, true, false, {'Y', 'Y'},
                  Result::RES_PASS, 2},
        ReadyCase{"none_batch_no_prompt", {kNone, kNone, kNone}, {}, true, true, {}, Result::RES_INVALID_DISK, 0, 2},
        ReadyCase{"error_save", {kCrc, kCrc, kCrc}, {}, false, false, {}, Result::RES_DISK_ERROR, 0},
        ReadyCase{"error_update", {kMedia, kMedia, kMedia}, {}, true, false, {}, Result::RES_DISK_ERROR, 0},
        ReadyCase{"error_batch", {kCrc, kCrc, kCrc}, {}, true, true, {}, Result::RES_DISK_ERROR, 0, 2},
        ReadyCase{"write_stops_answering", {kOk}, {kNone, kNone, kNone}, true, true, {}, Result::RES_INVALID_DISK, 0},
        ReadyCase{"changed_is_read_again", {kChanged, kOk}, {kOk}, true, true, {}, Result::RES_PASS, 0},
        ReadyCase{"changed_forever_is_an_error",
                  {kChanged, kChanged, kChanged, kChanged, kChanged, kChanged, kChanged},
                  {}, true, true, {}, Result::RES_DISK_ERROR, 0, 0},
        // A BIOS that does not wait for the motor: the first access times
        // out with a diskette in the drive; a reset and another try find it.
        ReadyCase{"spin_up_time_out_then_ready", {kNone, kOk}, {kOk}, false, false, {},
                  Result::RES_PASS, 0, 1},
        ReadyCase{"error_once_then_ready", {kCrc, kChanged, kOk}, {kOk}, true, true, {},
                  Result::RES_PASS, 0, 1},
        ReadyCase{"write_spin_up", {kOk}, {kNone, kOk}, true, true, {}, Result::RES_PASS, 0, 1},
        ReadyCase{"wp_is_not_retried", {kOk}, {kWp}, false, true, {}, Result::RES_INVALID_DISK, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiskReady, NoCheckForOtherDrives) {
    test::FakePlatform pf;
    vv::Run run(pf);
    EXPECT_EQ(disk_ready(run, kNoDiskCheck, false), Result::RES_PASS);
    EXPECT_EQ(pf.disk_calls, 0);
}

struct PromptCase {
    DiskStatus read, write;
    std::vector<std::pair<int, std::string>> lines;  // box row, text from its column
    std::vector<int> cols;
};

TEST(DiskPrompts, TextsPositionsAndTheEchoedKey) {
    const PromptCase table[] = {
        {kOk, kWp, {{1, " Warnning "}, {3, "Disk Write Protected"}, {5, "Please , remove the Protected"},
                    {8, " OK ?(Y/N):  "}}, {16, 11, 7, 15}},
        {kNone, kOk, {{1, " Warnning "}, {3, "Disk is not exist."}, {5, "Please , Insert a floppy disk ."},
                      {8, " OK ?(Y/N):  "}}, {16, 12, 6, 15}},
    };
    for (const PromptCase& c : table) {
        test::FakePlatform pf;
        // Each answer three times: the probe tries that often before believing it.
        pf.disk_reads = {c.read, c.read, c.read};
        pf.disk_writes = {c.write, c.write, c.write};
        pf.keys = {'q'};
        vv::Run run(pf);
        EXPECT_THROW((void)disk_ready(run, 0, false), test::OutOfKeys);
        const Screen& s = run.con.screen();
        for (size_t k = 0; k < c.lines.size(); ++k) {
            const int row = 12 + c.lines[k].first, col = 20 + c.cols[k];
            EXPECT_EQ(test::row_text(s, row, col, col + static_cast<int>(c.lines[k].second.size()) - 1),
                      c.lines[k].second);
        }
        // The other key was echoed at (8,26) and blanked again.
        EXPECT_EQ(s.at(20, 46).ch, ' ');
        EXPECT_EQ(s.cursor_row, 20);
        EXPECT_EQ(s.cursor_col, 46);
        EXPECT_EQ(pf.waits.size(), 2u);
        EXPECT_EQ(pf.waits[0], KeyWait::getche);
    }
}

}  // namespace
}  // namespace vv
