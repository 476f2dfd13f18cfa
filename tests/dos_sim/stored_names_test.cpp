// The name a backup's file gets on the drive: the emulated DOS stores a
// name it creates in capitals, as FAT does, in the folder as it is spelt
// there; the built-in program keeps the name as typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/rom_image.h"
#include "support/sim_harness.h"

namespace vv::test {
namespace {

struct StoredCase {
    const char* name;
    bool dos;
    const char* typed;   // the backup's name on the command line
    const char* folder;  // made on A: beforehand, "" for none
    const char* stored;  // the file on A:'s folder afterwards
};

void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class StoredName : public SimFixture, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredName, BackupLandsUnderTheNameDosGivesIt) {
    const StoredCase& c = GetParam();
    std::filesystem::create_directories(dir / "floppy-a");
    if (*c.folder != '\0') std::filesystem::create_directories(dir / "floppy-a" / c.folder);
    write_file("card0.rom", make_rom(131072, 0x40, true, true, 7));
    write_machine(standard_machine({MachineCard{"W29C"}}));
    const auto r = run({"/v", "/b", c.typed}, {.dos = c.dos ? VV_DOS_COM : ""});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::set<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir / "floppy-a"))
        if (e.is_regular_file()) files.insert(std::filesystem::relative(e.path(), dir / "floppy-a").string());
    EXPECT_EQ(files, std::set<std::string>{c.stored});
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoredName,
    ::testing::Values(StoredCase{"dos_lower_case", true, "a:\\old.bin", "", "OLD.BIN"},
                      StoredCase{"dos_mixed_case_in_a_folder", true, "a:\\roms\\Old.Bin", "Roms",
                                 "Roms/OLD.BIN"},
                      StoredCase{"built_in_as_typed", false, "a:\\roms\\Old.Bin", "Roms",
                                 "Roms/Old.Bin"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vv::test
