// The main screen and the result dialogs, cell by cell.
#include <gtest/gtest.h>

#include <cstring>

#include "app/contact.h"
#include "app/dialogs.h"
#include "app/menu.h"
#include "support/fake_platform.h"

namespace vv {
namespace {

using test::row_attrs;
using test::row_text;

// A dialog line: box row and column (MSG_BOX is rows 13-20, columns 21-60).
struct Text {
    int row, col;
    std::string text;
};

struct DialogCase {
    const char* name;
    bool backup;
    Result result;
    std::vector<Text> texts;
};

class Dialogs : public ::testing::TestWithParam<DialogCase> {};

TEST_P(Dialogs, TextsAtTheirPlacesAndOnlyEnterLeaves) {
    const DialogCase& c = GetParam();
    test::FakePlatform pf;
    vv::Run run(pf);
    std::strcpy(run.Save_Name, "a:\\saved.bin");
    std::strcpy(run.Update_Name, "c:\\talvero\\kvx66.bin");
    pf.keys = {0x011B, 0x1E61, 0x4800, 0x1C0D};
    if (c.backup) show_backup_result(run, c.result);
    else show_update_result(run, c.result);
    EXPECT_EQ(pf.waits.size(), 4u);  // ESC, a letter and an arrow are swallowed
    const Screen& s = run.con.screen();
    for (const Text& t : c.texts) {
        const int row = 12 + t.row, col = 20 + t.col;
        EXPECT_EQ(row_text(s, row, col, col + static_cast<int>(t.text.size()) - 1), t.text)
            << "box row " << t.row;
    }
    EXPECT_EQ(row_text(s, 20, 31, 51), " Enter : To Continue ");
    EXPECT_EQ(row_attrs(s, 16, 21, 60), std::string(40, '\x7E'));
}

const std::string tel = contact::kTelephone;
const std::string web = contact::kWebSite;

INSTANTIATE_TEST_SUITE_P(
    Table, Dialogs,
    ::testing::Values(
        DialogCase{"backup_pass", true, Result::RES_PASS,
                   {{1, 13, " Backup Success "}, {3, 11, "    Current BIOS    "},
                    {4, 10, "Have Saved to the File"}, {5, 10, "# a:\\saved.bin"}}},
        DialogCase{"backup_open_fail", true, Result::RES_OPEN_FAIL,
                   {{1, 14, " Backup Fail "}, {3, 8, "The Backup_file is error."}, {5, 8, "# a:\\saved.bin"}}},
        DialogCase{"backup_disk_error", true, Result::RES_DISK_ERROR,
                   {{1, 14, " Backup Fail "}, {4, 13, "The floppy disk is error."}}},
        DialogCase{"backup_hw_error", true, Result::RES_HW_ERROR,
                   {{1, 14, " Backup Fail "}, {3, 6, "Please , contact with TALVERO"}, {5, 13, tel},
                    {6, 6, web}}},
        DialogCase{"backup_invalid_disk", true, Result::RES_INVALID_DISK,
                   {{1, 14, " Backup Fail "}, {4, 5, "The floppy disk is not prepared."}}},
        DialogCase{"update_pass", false, Result::RES_PASS,
                   {{1, 13, " Update Success "}, {3, 8, "Please , Power Off and then"},
                    {5, 9, "Power On the Computer !!"}}},
        DialogCase{"update_open_fail", false, Result::RES_OPEN_FAIL,
                   {{1, 16, " Warnning "}, {3, 9, " This File is not found. "},
                    {5, 9, "# c:\\talvero\\kvx66.bin"}}},
        DialogCase{"update_invalid_file", false, Result::RES_INVALID_FILE,
                   {{1, 16, " Warnning "}, {3, 8, "This File is not correct."},
                    {5, 8, "# c:\\talvero\\kvx66.bin"}}},
        DialogCase{"update_disk_error", false, Result::RES_DISK_ERROR,
                   {{1, 14, " Update Fail "}, {4, 13, "The floppy disk is error."}}},
        DialogCase{"update_hw_error", false, Result::RES_HW_ERROR,
                   {{1, 14, " Update Fail "}, {3, 8, "Please , contact with TALVERO"}, {5, 13, tel},
                    {6, 7, web}}},
        DialogCase{"update_invalid_disk", false, Result::RES_INVALID_DISK,
                   {{1, 14, " Update Fail "}, {4, 7, "The floppy disk is not exist."}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DialogsNone, UserBreakShowsNothing) {
    test::FakePlatform pf;
    vv::Run run(pf);
    show_backup_result(run, Result::RES_USER_BREAK);
    show_update_result(run, Result::RES_USER_BREAK);
    show_update_result(run, static_cast<Result>(7));
    EXPECT_TRUE(pf.waits.empty());
    EXPECT_EQ(pf.presents, 0);
}

TEST(DialogsSelect, SelectErrorHasItsEnterLineOneRowUp) {
    test::FakePlatform pf;
    vv::Run run(pf);
    pf.keys = {0x1C0D};
    show_select_error(run);
    const Screen& s = run.con.screen();
    EXPECT_EQ(row_text(s, 13, 36, 45), " Warnning ");
    EXPECT_EQ(row_text(s, 15, 32, 48), " Select Error !! ");
    EXPECT_EQ(row_text(s, 19, 32, 52), " Enter : To Continue ");
    EXPECT_EQ(row_text(s, 20, 21, 60), "\xC8" + std::string(38, '\xCD') + "\xBC");
}

TEST(MainScreen, PanelsTextsColoursAndCursor) {
    test::FakePlatform pf;
    vv::Run run(pf);
    run.cards.DeviceID = 0x4B36;
    run.cards.Card_Index = 1;
    run.cards.DeviceCount = 2;
    run.ROM_NUMBER = RomNumber::ROM_MX29F;
    run.fs.bios_size = 128;
    DISPLAY_M(run);
    const Screen& s = run.con.screen();
    const std::pair<int, std::string> right[] = {
        {5, "\xBA      TALVERO QUARN 66       \xBA"},
        {7, "\xBA Flash Memory Utility v1.04  \xBA"},
        {9, "\xCC" + std::string(29, '\xCD') + "\xB9"},
        {11, "\xBA  1. Backup BIOS To File     \xBA"},
        {14, "\xBA  2. Update BIOS From File   \xBA"},
        {17, "\xBA  3. Exit                    \xBA"},
        {22, "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD Please Select:  \xCD\xCD\xCD\xCD\xCD\xBC"},
    };
    for (const auto& [row, text] : right) EXPECT_EQ(row_text(s, row, 45, 75), text) << row;
    EXPECT_EQ(row_text(s, 3, 5, 34), "\xC9" + std::string(28, '\xCD') + "\xBB");
    // The notices: 23 characters each from panel column 5.
    EXPECT_EQ(row_text(s, 5, 9, 31), "Card 2 of 2, ID 4B36   ");
    EXPECT_EQ(row_text(s, 7, 9, 31), "Flash: Macronix MX29F  ");
    EXPECT_EQ(row_text(s, 9, 9, 31), "ROM size limit: 128 KB ");
    EXPECT_EQ(row_attrs(s, 10, 45, 75), std::string(31, '\x17'));
    EXPECT_EQ(row_attrs(s, 10, 5, 34), std::string(30, '\x17'));
    EXPECT_EQ(s.at(1, 1).attr & 0xF0, 0x30);
    EXPECT_EQ(row_attrs(s, 23, 7, 36), std::string(30, '\x07'));  // shadow under the left panel
    EXPECT_EQ(s.cursor_row, 22);
    EXPECT_EQ(s.cursor_col, 68);
}

TEST(MenuLoop, KeysChoicesAndTheWayOut) {
    test::FakePlatform pf;
    vv::Run run(pf);
    run.ROM_NUMBER = RomNumber::ROM_WIN29C;
    // ESC: select error (Enter); an arrow: two select errors; "1" then ESC
    // at the name prompt: straight back; "3": out.
    pf.keys = {0x011B, 0x1C0D, 0x4800, 0x1C0D, 0x1C0D, '1', 0x011B, '3'};
    EXPECT_EQ(menu_loop(run), 0);
    EXPECT_EQ(pf.unreal_closes, 1);
    const Screen& s = run.con.screen();
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(row_attrs(s, r, 1, 80), std::string(80, '\x07'));
    EXPECT_EQ(row_text(s, 22, 1, 80), std::string(80, ' '));
    EXPECT_TRUE(pf.keys.empty());
}

TEST(MenuLoop, TheKeyIsEchoedAtThePrompt) {
    test::FakePlatform pf;
    vv::Run run(pf);
    pf.keys = {'x'};
    EXPECT_THROW(menu_loop(run), test::OutOfKeys);
    // The select-error dialog waits; the echo stands at row 22, column 68.
    EXPECT_EQ(run.con.screen().at(22, 68).ch, 'x');
    EXPECT_EQ(pf.waits.front(), KeyWait::getche);
}

}  // namespace
}  // namespace vv
