#include "image/diskcheck.h"

#include "ui/window.h"

namespace vv {
namespace {

// A changed line is reported once per change; a drive that keeps saying so
// is broken, not changing.
constexpr int kChangedRetries = 5;

constexpr BoxText kWriteProtectPrompt[] = {
    {1, 16, " Warnning "},
    {3, 11, "Disk Write Protected"},
    {5, 7, "Please , remove the Protected"},
    {8, 15, " OK ?(Y/N):  "},
};

constexpr BoxText kInsertPrompt[] = {
    {1, 16, " Warnning "},
    {3, 12, "Disk is not exist."},
    {5, 6, "Please , Insert a floppy disk ."},
    {8, 15, " OK ?(Y/N):  "},
};

// true: probe again ("Y"); false: the user said "N".
bool ask(Console& con, const BoxText (&prompt)[4]) {
    show_msg_box(con, prompt);
    for (;;) {
        con.settextposition(8, 26);
        const int KEY = con.getche();
        if (KEY == 'N' || KEY == 'n') return false;
        if (KEY == 'Y' || KEY == 'y') return true;
        con.settextposition(8, 26);
        con.cprintf(" ");
    }
}

}  // namespace

uint8_t GET_DISK_NUM(Run& run, const char* name) {
    uint8_t DISK_NUM = kNoDiskCheck;
    if (name[0] != '\0' && name[1] == ':') {
        if (name[0] == 'a' || name[0] == 'A') DISK_NUM = 0;
        if (name[0] == 'b' || name[0] == 'B') DISK_NUM = 1;
        return DISK_NUM;
    }
    const uint8_t drive = run.pf.drive_of(name);
    if (drive == 1) DISK_NUM = 0;
    if (drive == 2) DISK_NUM = 1;
    return DISK_NUM;
}

uint16_t diskette_status(Run& run, uint8_t disk_number) {
    static uint8_t tmp_buff[1024];
    DiskStatus st = run.pf.disk_read(disk_number, 0, 1, 1, tmp_buff);
    for (int tries = 0; st.status == disk::changed && tries < kChangedRetries; ++tries)
        st = run.pf.disk_read(disk_number, 0, 1, 1, tmp_buff);
    if (st.status != 0) return st.status;
    st = run.pf.disk_write(disk_number, 0, 1, 1, tmp_buff);
    return st.carry ? st.status : 0;
}

uint8_t DISK_READY(Run& run, uint8_t DISK_NUM, bool accept_write_protected) {
    if (DISK_NUM == kNoDiskCheck) return RES_PASS;
    for (;;) {
        const uint16_t diskette_ret = diskette_status(run, DISK_NUM);
        if (diskette_ret == disk::ok) return RES_PASS;
        if (diskette_ret == disk::write_protected) {
            if (accept_write_protected) return RES_PASS;
            if (!ask(run.con, kWriteProtectPrompt)) return RES_INVALID_DISK;
        } else if (diskette_ret == disk::not_ready) {
            if (run.Param_Mode != 0) return RES_INVALID_DISK;
            if (!ask(run.con, kInsertPrompt)) return RES_INVALID_DISK;
        } else {
            return RES_DISK_ERROR;
        }
    }
}

}  // namespace vv
