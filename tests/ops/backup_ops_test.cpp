// Backups on the emulated PC and its DOS drives: the files beside the target
// and targets that cannot be replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "app/operations.h"
#include "image/save.h"
#include "image/update.h"
#include "support/families.h"
#include "support/fake_platform.h"
#include "support/rom_image.h"
#include "support/sim_bench.h"

namespace vv {
namespace {

using test::make_rom;
using test::standard_machine;
using test::SimBench;

// The entries of a folder with their bytes; folders as "NAME/".
std::map<std::string, std::vector<uint8_t>> folder_files(SimBench& b, const std::string& folder) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& e : std::filesystem::directory_iterator(b.dir / folder)) {
        const std::string name = e.path().filename().string();
        if (e.is_directory()) files[name + "/"] = {};
        else files[name] = b.read_file(folder + "/" + name);
    }
    return files;
}

// How a backup ends: well, with the flash left enabled after a complete
// file, or with a write that fails half-way.
enum class Ending { success, failing_disable, failing_write };

class BackupBesideOthers : public ::testing::TestWithParam<std::tuple<const char*, Ending>> {};

TEST_P(BackupBesideOthers, LeavesTheirFilesAsTheyWere) {
    const char* theirs = std::get<0>(GetParam());
    const Ending ending = std::get<1>(GetParam());
    SimBench b;
    auto rom = make_rom(32768, 0x40);
    rom.resize(131072, 0xFF);
    b.write_file("card0.rom", rom);
    b.write_file(std::string("floppy-a/") + theirs, {'m', 'i', 'n', 'e'});
    b.write_file("floppy-a/KEEP.BIN", {'k', 'e', 'e', 'p'});
    auto expected = folder_files(b, "floppy-a");
    vv::Run& run = b.start(standard_machine({{"W29C", 64}}), "a:\\rom.bin<Enter>");

    Result result = Result::RES_PASS;
    if (ending == Ending::failing_disable) {
        b.platform().fail_config_write = [](uint16_t reg, uint16_t value) {
            return reg == 0x32 && value == 0;
        };
        result = Result::RES_HW_ERROR;
    }
    if (ending == Ending::failing_write) {
        int writes = 0;
        b.platform().fail_file_write = [writes]() mutable { return ++writes == 2; };
        result = Result::RES_OPEN_FAIL;
    }
    EXPECT_EQ(backup_card(run), result);
    // A complete backup is in place, a failed one left nothing behind.
    if (ending != Ending::failing_write) {
        expected["rom.bin"] = std::vector<uint8_t>(rom.begin(), rom.begin() + 32768);
    }
    EXPECT_EQ(folder_files(b, "floppy-a"), expected);
}

using BesideOthersInfo = ::testing::TestParamInfo<std::tuple<const char*, Ending>>;

std::string beside_others_name(const BesideOthersInfo& info) {
    constexpr const char* kEndings[] = {"_success", "_failing_disable", "_failing_write"};
    std::string name = std::get<0>(info.param);
    std::replace(name.begin(), name.end(), '.', '_');
    return name + kEndings[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Table, BackupBesideOthers,
    ::testing::Combine(::testing::Values("VVBACKUP.TMP", "vvbackup.tmp", "VvBackup.Tmp"),
                       ::testing::Values(Ending::success, Ending::failing_disable,
                                         Ending::failing_write)),
    beside_others_name);

// What DOS would not let the backup replace is refused before the wait box:
// no flash access, no read of the ROM, no file created.
struct RefusedCase {
    const char* name;
    const char* target;
    const char* folder;  // the target's folder, beside the machine file
    const char* leaf;    // what is there of the target's name
    bool is_folder;
};

class BackupRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(BackupRefused, BeforeTheRomIsRead) {
    const RefusedCase& c = GetParam();
    SimBench b;
    const auto path = b.dir / c.folder / c.leaf;
    if (c.is_folder) {
        std::filesystem::create_directories(path);
    } else {
        b.write_file(std::string(c.folder) + "/" + c.leaf, {'o', 'l', 'd'});
        std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    }
    const auto before = folder_files(b, c.folder);
    vv::Run& run = b.start(standard_machine({{"W29C", 64}}), std::string(c.target) + "<Enter>");
    b.start_trace();
    EXPECT_EQ(backup_card(run), Result::RES_OPEN_FAIL);
    // No flash access at all; only the diskette probe for a target on A:.
    const auto trace = b.trace();
    const auto other = std::find_if(trace.begin(), trace.end(), [](const std::string& line) {
        return line.rfind("int13 ", 0) != 0;
    });
    EXPECT_EQ(other == trace.end() ? "" : *other, "");
    EXPECT_EQ(test::row_text(run.con.screen(), 13, 35, 47), " Backup BIOS ");  // no wait box
    EXPECT_EQ(folder_files(b, c.folder), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BackupRefused,
    ::testing::Values(
        RefusedCase{"read_only_file", "c:\\roms\\old.bin", "roms", "old.bin", false},
        RefusedCase{"read_only_file_on_a", "a:\\OLD.BIN", "floppy-a", "old.bin", false},
        RefusedCase{"folder", "c:\\roms\\sub", "roms", "sub", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A PCI option ROM of two images: 40 KB that says another follows (unless
// `first_indicator` marks it last), then 32 KB marked last.
std::vector<uint8_t> two_image_rom(uint8_t first_indicator = 0x00, uint32_t first_size = 40960,
                                   uint16_t second_pcir_at = 0x1C) {
    auto rom = test::make_pci_image(first_size, first_indicator);
    const auto second = test::make_pci_image(32768, 0x80, 2, second_pcir_at);
    rom.insert(rom.end(), second.begin(), second.end());
    return rom;
}

// The wait box holds `count` marks and no more.
void expect_marks(const Run& run, int count) {
    std::string marks;
    for (int k = 0; k < count; ++k) marks += "\xDC ";
    const int last = 36 + static_cast<int>(marks.size());
    EXPECT_EQ(test::row_text(run.con.screen(), 18, 37, last + 1), marks + " ");
}

TEST(BackupImages, AnUpdatedMultiImageRomIsSavedWholeAndUpdatesAgain) {
    SimBench b;
    auto file = two_image_rom();
    file.resize(81920, 0xFF);  // whole blocks for the update; 8 KB of 0xFF sum to 0
    b.write_file("IMG.BIN", file);
    vv::Run& run =
        b.start(standard_machine({{"W29C", 128}}), "img.bin<Enter>back.bin<Enter>back.bin<Enter>");
    ASSERT_EQ(update_card(run), Result::RES_PASS);
    const auto flash = b.flash();
    ASSERT_EQ(backup_card(run), Result::RES_PASS);
    const auto saved = b.read_file("back.bin");
    ASSERT_EQ(saved.size(), 81920u);
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), flash.begin()));
    expect_marks(run, 11);
    EXPECT_EQ(update_card(run), Result::RES_PASS);
    EXPECT_EQ(b.flash(), flash);
}

struct ImagesCase {
    const char* name;
    std::vector<uint8_t> rom;
    int blocks;
    uint32_t header_kb;  // read at most besides the blocks, for the images' headers
    int past_blocks = 0;  // blocks the byte 2 and the chain leave out, saved for their content
};

// Bytes the trace shows read from the card's window.
uint32_t window_bytes_read(const std::vector<std::string>& trace) {
    uint32_t bytes = 0;
    for (const std::string& line : trace) {
        if (line.rfind("rd8 ", 0) == 0) bytes += 1;
        if (line.rfind("rd16 ", 0) == 0) bytes += 2;
    }
    return bytes;
}

class BackupImages : public ::testing::TestWithParam<std::tuple<const char*, ImagesCase>> {};

TEST_P(BackupImages, EveryImageOfAGoodChainNothingPastIt) {
    const char* chip = std::get<0>(GetParam());
    const ImagesCase& c = std::get<1>(GetParam());
    SimBench b;
    auto flash = c.rom;
    flash.resize(131072, 0xFF);
    b.write_file("card0.rom", flash);
    vv::Run& run = b.start(standard_machine({{chip, 128}}), "back.bin<Enter>");
    b.start_trace();
    ASSERT_EQ(backup_card(run), Result::RES_PASS);
    const auto saved = b.read_file("back.bin");
    ASSERT_EQ(saved.size(), static_cast<size_t>(c.blocks) * 16384);
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), flash.begin()));
    expect_marks(run, 2 * c.blocks + 1);
    // Besides: the erased blocks up to the card's limit, looked at once, and
    // the last block with content, found among them.
    const uint32_t looked_at = (8 - c.blocks + (c.past_blocks != 0 ? 1 : 0)) * 16384;
    EXPECT_LE(window_bytes_read(b.trace()), saved.size() + looked_at + c.header_kb * 1024);
}

// An image whose byte 2 says one block of four: the check sums all four and
// the update programs them, so the backup must hold them to restore them.
TEST(BackupContent, AnImageLongerThanItsLengthByteIsSavedWholeAndRestores) {
    SimBench b;
    b.write_file("IMG.BIN", make_rom(65536, 0x20));
    b.write_file("OTHER.BIN", make_rom(16384, 0x20, true, true, 9));
    vv::Run& run = b.start(standard_machine({{"W29C", 64}}),
                           "img.bin<Enter>back.bin<Enter>other.bin<Enter>back.bin<Enter>");
    ASSERT_EQ(update_card(run), Result::RES_PASS);
    const auto flashed = b.flash();
    ASSERT_EQ(backup_card(run), Result::RES_PASS);
    const auto saved = b.read_file("back.bin");
    ASSERT_EQ(saved.size(), 65536u);
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), flashed.begin()));
    ASSERT_EQ(update_card(run), Result::RES_PASS);
    ASSERT_NE(b.flash(), flashed);
    EXPECT_EQ(update_card(run), Result::RES_PASS);
    EXPECT_EQ(b.flash(), flashed);
}

std::vector<uint8_t> without_pcir(std::vector<uint8_t> rom) {
    rom[0x1C] = 'X';
    return rom;
}

std::vector<uint8_t> without_second_signature(std::vector<uint8_t> rom) {
    rom[40960] = 0;
    rom[40961] = 0;
    return rom;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BackupImages,
    ::testing::Combine(
        ::testing::ValuesIn(test::family_names()),
        ::testing::Values(ImagesCase{"two_images", two_image_rom(), 5, 1},
                          // Past the first image's length byte the second one is
                          // content all the same.
                          ImagesCase{"broken_chain", without_second_signature(two_image_rom()), 5, 1, 2},
                          ImagesCase{"first_marked_last", two_image_rom(0x80), 5, 0, 2},
                          ImagesCase{"no_pci_structure", without_pcir(test::make_pci_image(32768, 0)), 2, 0},
                          // The second image's structure straddles a kilobyte.
                          ImagesCase{"structure_across_a_kilobyte",
                                     two_image_rom(0x00, 40448, 0x1F0), 5, 3})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace vv
