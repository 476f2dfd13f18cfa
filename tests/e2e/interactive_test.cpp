// The interactive program through verovave-sim with key scripts: what a
// technician does at the menu, read back from the screen dumps and files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/help_text.h"
#include "support/rom_image.h"
#include "support/sim_harness.h"

namespace vv::test {
namespace {

MachineFile one_card(const Json& disk_a = "ready") { return standard_machine({{"W29C", 64}}, disk_a); }

class Interactive : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        rom = make_rom(32768, 0x40);
        auto flash = rom;
        flash.resize(131072, 0xFF);
        write_file("card0.rom", flash);
        std::filesystem::create_directories(dir / "floppy-a");
    }
    std::vector<uint8_t> rom;
};

TEST_F(Interactive, HelpFromColumnOne) {
    write_machine(one_card());
    const auto r = run({"/?"});
    EXPECT_EQ(r.code, 0);
    // The three original lines first, as they are; the new switches' after.
    const std::string original = test::help_text("\n", 4);
    EXPECT_EQ(r.out.substr(0, original.size()), original);
    EXPECT_EQ(cells(r, 1, 1, 26), "Syntax: VEROVAVE /? - help");
    EXPECT_EQ(cells(r, 2, 18, 19), "/v");
    EXPECT_EQ(cells(r, 4, 18, 19), "/f");
}

TEST_F(Interactive, ExitLeavesABlankGreyScreen) {
    write_machine(one_card());
    const auto r = run({}, {.keys = "3"});
    EXPECT_EQ(r.code, 0);
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(cells(r, row, 1, 80), std::string(80, ' '));
        std::string grey;
        for (int k = 0; k < 80; ++k) grey += "07";
        EXPECT_EQ(r.attrs[static_cast<size_t>(row - 1)], grey);
    }
}

TEST_F(Interactive, KeysRunOutWhileWaiting) {
    write_machine(one_card());
    const auto r = run({}, {.keys = "", .screen_log = true});
    EXPECT_EQ(r.code, 99);
    EXPECT_NE(r.screen_log.find("@screen 1 getche cursor=22,68"), std::string::npos);
}

TEST_F(Interactive, BackupToADisketteInsertedAtThePrompt) {
    write_machine(one_card("none"));
    const auto r = run({}, {.keys = "1a:\\back.bin<Enter>"  // no diskette: the prompt
                                     "<disk A ready>y"       // inserted, then Y
                                     "<Enter>3",
                            .screen_log = true});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.screen_log.find("Please , Insert a floppy disk ."), std::string::npos);
    EXPECT_NE(r.screen_log.find(" Backup Success "), std::string::npos);
    const auto saved = read_file("floppy-a/back.bin");
    ASSERT_EQ(saved.size(), 32768u);
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), rom.begin()));
}

TEST_F(Interactive, WriteProtectedBackupPromptsUntilWritable) {
    write_machine(one_card("write-protected"));
    const auto r = run({}, {.keys = "1a:\\b.bin<Enter>y<disk A ready>Y<Enter>3", .screen_log = true});
    EXPECT_EQ(r.code, 0);
    size_t prompts = 0;
    for (size_t at = 0; (at = r.screen_log.find("Disk Write Protected", at)) != std::string::npos; ++at)
        ++prompts;
    EXPECT_EQ(prompts, 2u);
    EXPECT_TRUE(exists("floppy-a/b.bin"));
}

TEST_F(Interactive, NoAtThePromptGivesItsDialogAndCreatesNothing) {
    write_machine(one_card("none"));
    const auto r = run({}, {.keys = "1a:\\b.bin<Enter>n", .screen_log = true});
    EXPECT_EQ(r.code, 99);
    EXPECT_EQ(cells(r, 13, 34, 46), " Backup Fail ");
    EXPECT_EQ(cells(r, 16, 25, 56), "The floppy disk is not prepared.");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "floppy-a"));
}

TEST_F(Interactive, AReadOnlyOlderBackupIsKeptAndTheFailureShown) {
    write_machine(one_card());
    write_file("old.bin", std::vector<uint8_t>(10, 0x11));
    std::filesystem::permissions(dir / "old.bin", std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::group_read);
    const auto r = run({}, {.keys = "1old.bin<Enter>"});
    EXPECT_EQ(r.code, 99);
    EXPECT_EQ(cells(r, 15, 28, 52), "The Backup_file is error.");
    EXPECT_EQ(cells(r, 17, 28, 37), "# old.bin ");
    EXPECT_EQ(read_file("old.bin"), std::vector<uint8_t>(10, 0x11));
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.path().extension() == ".TMP";
    EXPECT_EQ(files, 0u);
}

TEST_F(Interactive, MissingFolderFailsAfterTheDisketteCheck) {
    write_machine(one_card());
    const auto r = run({}, {.keys = "1a:\\nodir\\b.bin<Enter>"});
    EXPECT_EQ(r.code, 99);
    EXPECT_EQ(cells(r, 15, 28, 52), "The Backup_file is error.");
}

TEST_F(Interactive, EscAtTheNamePromptGoesStraightBack) {
    write_machine(one_card());
    const auto r = run({}, {.keys = "2ab<Esc>", .screen_log = true});
    EXPECT_EQ(r.code, 99);
    // The next wait is the menu again, with no dialog between.
    EXPECT_NE(r.screen_log.find("@screen 5 getche cursor=22,68"), std::string::npos);
}

TEST_F(Interactive, AnArrowAtTheMenuGivesTwoSelectErrors) {
    write_machine(one_card());
    const auto r = run({}, {.keys = "<Up><Esc>x<Enter><Enter>3", .screen_log = true});
    EXPECT_EQ(r.code, 0);
    size_t dialogs = 0;
    for (size_t at = 0; (at = r.screen_log.find("Select Error !!", at)) != std::string::npos; ++at)
        ++dialogs;
    // Two dialogs; the first one swallowed ESC and x before its Enter.
    EXPECT_EQ(dialogs, 4u);
}

TEST_F(Interactive, UpdateFromAFileThatIsNotThere) {
    write_machine(one_card());
    const auto r = run({}, {.keys = "2c:\\talvero\\kvx66.bin<Enter>"});
    EXPECT_EQ(r.code, 99);
    EXPECT_EQ(cells(r, 13, 36, 45), " Warnning ");
    EXPECT_EQ(cells(r, 15, 29, 53), " This File is not found. ");
    EXPECT_EQ(cells(r, 17, 29, 50), "# c:\\talvero\\kvx66.bin");
}

// The README's run command starts on the default machine: a new user backs
// up the card to A: and then updates it from the newer image there.
TEST_F(Interactive, DefaultMachineBackupThenUpdate) {
    const auto r = run({}, {.keys = "1a:\\old.bin<Enter><Enter>2a:\\kvx66.bin<Enter><Enter>3",
                            .screen_log = true,
                            .default_machine = true});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.screen_log.find(" Backup Success "), std::string::npos);
    EXPECT_NE(r.screen_log.find(" Update Success "), std::string::npos);
    const auto state = dir / "state" / "verovave-sim";
    std::ifstream newer(state / "floppy-a" / "KVX66.BIN", std::ios::binary);
    std::vector<char> image((std::istreambuf_iterator<char>(newer)), {});
    std::ifstream flash(state / "card0.rom", std::ios::binary);
    std::vector<char> chip((std::istreambuf_iterator<char>(flash)), {});
    ASSERT_GE(chip.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), chip.begin()));
    EXPECT_TRUE(std::filesystem::exists(state / "floppy-a" / "old.bin"));
}

}  // namespace
}  // namespace vv::test
