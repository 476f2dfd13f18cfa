#include "app/dialogs.h"

#include "app/contact.h"
#include "ui/window.h"

namespace vv {
namespace {

enum class Fill : uint8_t { none, save_name, update_name, telephone, web_site };

struct Line {
    int row;
    int col;
    const char* text;
    Fill fill;
};

struct Dialog {
    Result result;
    const char* title;
    int title_col;
    Line lines[3];
};

constexpr Line kNoLine{0, 0, nullptr, Fill::none};

constexpr Dialog kBackupDialogs[] = {
    {Result::RES_PASS, " Backup Success ", 13,
     {{3, 11, "    Current BIOS    ", Fill::none},
      {4, 10, "Have Saved to the File", Fill::none},
      {5, 10, "# %s", Fill::save_name}}},
    {Result::RES_OPEN_FAIL, " Backup Fail ", 14,
     {{3, 8, "The Backup_file is error.", Fill::none}, {5, 8, "# %s", Fill::save_name}, kNoLine}},
    {Result::RES_DISK_ERROR, " Backup Fail ", 14,
     {{4, 13, "The floppy disk is error.", Fill::none}, kNoLine, kNoLine}},
    {Result::RES_HW_ERROR, " Backup Fail ", 14,
     {{3, 6, "Please , contact with TALVERO", Fill::none},
      {5, 13, "%s", Fill::telephone},
      {6, 6, "%s", Fill::web_site}}},
    {Result::RES_INVALID_DISK, " Backup Fail ", 14,
     {{4, 5, "The floppy disk is not prepared.", Fill::none}, kNoLine, kNoLine}},
};

constexpr Dialog kUpdateDialogs[] = {
    {Result::RES_PASS, " Update Success ", 13,
     {{3, 8, "Please , Power Off and then", Fill::none},
      {5, 9, "Power On the Computer !!", Fill::none},
      kNoLine}},
    {Result::RES_OPEN_FAIL, " Warnning ", 16,
     {{3, 9, " This File is not found. ", Fill::none}, {5, 9, "# %s", Fill::update_name}, kNoLine}},
    {Result::RES_INVALID_FILE, " Warnning ", 16,
     {{3, 8, "This File is not correct.", Fill::none}, {5, 8, "# %s", Fill::update_name}, kNoLine}},
    {Result::RES_DISK_ERROR, " Update Fail ", 14,
     {{4, 13, "The floppy disk is error.", Fill::none}, kNoLine, kNoLine}},
    {Result::RES_HW_ERROR, " Update Fail ", 14,
     {{3, 8, "Please , contact with TALVERO", Fill::none},
      {5, 13, "%s", Fill::telephone},
      {6, 7, "%s", Fill::web_site}}},
    {Result::RES_INVALID_DISK, " Update Fail ", 14,
     {{4, 7, "The floppy disk is not exist.", Fill::none}, kNoLine, kNoLine}},
};

const char* fill_text(const Run& run, Fill fill) {
    switch (fill) {
    case Fill::save_name: return run.Save_Name;
    case Fill::update_name: return run.Update_Name;
    case Fill::telephone: return contact::kTelephone;
    case Fill::web_site: return contact::kWebSite;
    case Fill::none: break;
    }
    return "";
}

void show(Run& run, const Dialog* dialogs, size_t count, Result result) {
    const Dialog* d = nullptr;
    for (size_t k = 0; k < count; ++k)
        if (dialogs[k].result == result) d = &dialogs[k];
    if (d == nullptr) return;  // a user break goes straight back to the menu

    Console& con = run.con;
    MSG_BOX(con);
    con.settextposition(1, d->title_col);
    con.cprintf("%s", d->title);
    for (const Line& line : d->lines) {
        if (line.text == nullptr) continue;
        con.settextposition(line.row, line.col);
        con.cprintf(line.text, fill_text(run, line.fill));
    }
    con.settextposition(8, 11);
    con.cprintf(" Enter : To Continue ");
    wait_enter(con);
}

}  // namespace

void show_backup_result(Run& run, Result result) {
    show(run, kBackupDialogs, sizeof kBackupDialogs / sizeof kBackupDialogs[0], result);
}

void show_update_result(Run& run, Result result) {
    show(run, kUpdateDialogs, sizeof kUpdateDialogs / sizeof kUpdateDialogs[0], result);
}

void show_select_error(Run& run) {
    // The Enter line stands one row above the frame, unlike the results'.
    static constexpr BoxText kSelectError[] = {
        {1, 16, " Warnning "},
        {3, 12, " Select Error !! "},
        {7, 12, " Enter : To Continue "},
    };
    show_msg_box(run.con, kSelectError);
    wait_enter(run.con);
}

}  // namespace vv
