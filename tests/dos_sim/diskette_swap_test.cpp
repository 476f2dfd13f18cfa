// A diskette swapped at one of the program's diskette prompts: the backup
// goes onto the diskette put in, and the one taken out keeps what it had.
// DOS must learn of the swap although the program's BIOS probe reads the
// drive too; the emulated PC stops a run whose DOS would write the old
// diskette's FAT and directory onto the new one.
#include <gtest/gtest.h>

#include <map>

#include "support/files.h"
#include "support/rom_image.h"
#include "support/sim_harness.h"

namespace vv::test {
namespace {

struct SwapCase {
    const char* name;
    Json disk_a;  // at start: the diskette DOS has already read
    std::string keys;
    bool dos;
};

class DisketteSwap : public SimFixture, public ::testing::WithParamInterface<SwapCase> {};

std::map<std::string, std::vector<uint8_t>> files_under(const std::filesystem::path& folder) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        const std::string name = std::filesystem::relative(e.path(), folder).string();
        files[name] = read_bytes(e.path());
    }
    return files;
}

TEST_P(DisketteSwap, TheBackupLandsOnTheDisketteNowInTheDrive) {
    const SwapCase& c = GetParam();
    auto rom = make_rom(32768, 0x40);
    rom.resize(131072, 0xFF);
    write_file("card0.rom", rom);
    std::filesystem::create_directories(dir / "floppy-a");
    write_file("floppy-a/KVX66.BIN", make_rom(32768, 64));
    const auto before = files_under(dir / "floppy-a");
    write_machine(standard_machine({MachineCard{"W29C"}}, c.disk_a));

    const SimResult r = run({}, {.keys = c.keys, .dos = c.dos ? VV_DOS_COM : ""});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_dos_file("blank/old.bin"), std::vector<uint8_t>(rom.begin(), rom.begin() + 32768));
    EXPECT_EQ(files_under(dir / "blank").size(), 1u);
    EXPECT_EQ(files_under(dir / "floppy-a"), before);
}

// The boot diskette taken out before the backup, the blank one put in at
// "Insert a floppy disk"; or the write-protected boot diskette swapped for
// the blank one at the write-protect prompt.
const std::string kSwapAtInsert = "<disk A none>1a:\\old.bin<Enter>y<disk A changed blank>Y<Enter>3";
const std::string kSwapAtWriteProtect = "1a:\\old.bin<Enter>y<disk A changed blank>Y<Enter>3";

INSTANTIATE_TEST_SUITE_P(
    Table, DisketteSwap,
    ::testing::Values(SwapCase{"insert_prompt_built_in", "ready", kSwapAtInsert, false},
                      SwapCase{"insert_prompt_dos", "ready", kSwapAtInsert, true},
                      SwapCase{"write_protect_prompt_built_in", "write-protected",
                               kSwapAtWriteProtect, false},
                      SwapCase{"write_protect_prompt_dos", "write-protected", kSwapAtWriteProtect,
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vv::test
