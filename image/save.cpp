#include "image/save.h"

#include "app/mem.h"
#include "flash/drivers.h"
#include "flash/flashsub.h"
#include "image/diskcheck.h"
#include "image/progress.h"
#include "image/romimage.h"

namespace vv {
namespace {

// One column left of the update's title.
constexpr BoxText kNameBox[] = {
    {1, 15, " Backup BIOS "},
    {2, 3, "Please Input Backup_Name (ESC:CANCEL)"},
    {4, 4, "Ex:"},
    {5, 4, "c:\\talvero\\kvx66.bin"},
};

constexpr const char* kTempNames[] = {"VVBACKUP.TMP", "VVBACKU2.TMP"};
constexpr size_t kTempNameSize = kNameSize + 13;

bool same_name_ignoring_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return *a == *b;
}

// The backup is written beside its target and put in its place only once it
// is whole, so a failed backup never costs the older file.
void temp_name_for(const char* target, char* out) {
    size_t dir_len = 0;
    for (size_t k = 0; target[k] != '\0'; ++k)
        if (target[k] == '\\' || target[k] == '/' || target[k] == ':') dir_len = k + 1;
    const char* temp = kTempNames[0];
    if (same_name_ignoring_case(target + dir_len, temp)) temp = kTempNames[1];
    mem_copy(out, target, dir_len);
    mem_copy(out + dir_len, temp, str_len(temp) + 1);
}

struct SaveJob {
    Run& run;
    uint8_t* block = nullptr;
    int fout = -1;
    char temp[kTempNameSize] = {};

    explicit SaveJob(Run& r) : run(r) {}
    ~SaveJob() {
        if (fout >= 0) {
            run.pf.file_close(fout);
            run.pf.file_delete(temp);
        }
        if (block != nullptr) run.pf.heap_free(block);
    }
};

// Reads the ROM block by block into the open temporary file.
uint8_t copy_rom(SaveJob& job, const ChipDriver& chip) {
    Run& run = job.run;
    uint8_t num = 1;
    for (uint8_t i = 0; i < num; ++i) {
        chip.read(run, static_cast<uint32_t>(i) * kBlockSize, kBlockKB, job.block);
        put_mark(run.con, kBackupMark);
        if (i == 0) num = backup_block_count(job.block[2]);
        if (run.pf.file_write(job.fout, job.block, kBlockSize) != kBlockSize) return RES_OPEN_FAIL;
        put_mark(run.con, kBackupMark);
    }
    return RES_PASS;
}

}  // namespace

uint8_t SAVE(Run& run) {
    SaveJob job(run);
    job.block = static_cast<uint8_t*>(run.pf.heap_alloc(kBlockSize));
    if (job.block == nullptr) return RES_HW_ERROR;

    if (ask_file_name(run.con, kNameBox, run.Save_Name) == 1)
        return RES_USER_BREAK;

    const uint8_t DISK_NUM = GET_DISK_NUM(run, run.Save_Name);
    const uint8_t ready = DISK_READY(run, DISK_NUM, false);
    if (ready != RES_PASS) return ready;

    const ChipDriver* chip = driver_for(run.ROM_NUMBER);
    if (chip == nullptr) return RES_HW_ERROR;
    temp_name_for(run.Save_Name, job.temp);
    job.fout = run.pf.file_open(job.temp, FileMode::write);
    if (job.fout < 0) return RES_OPEN_FAIL;

    draw_wait_box(run.con, kBackupMark);
    if (flash_enable_flash_memory_access(run) != 0) return RES_HW_ERROR;
    run.pf.flash_busy(true);
    uint8_t result = copy_rom(job, *chip);
    if (result == RES_PASS) {
        const bool closed = run.pf.file_close(job.fout);
        job.fout = -1;
        if (!closed || !run.pf.file_rename(job.temp, run.Save_Name)) {
            run.pf.file_delete(job.temp);
            result = RES_OPEN_FAIL;
        }
    }
    const uint16_t disabled = flash_disable_flash_memory_access(run);
    if (result == RES_PASS && disabled != 0) result = RES_HW_ERROR;
    run.last_flash = LastFlash{.op = FlashOp::backup, .result = result};
    run.pf.flash_busy(false);
    return result;
}

}  // namespace vv
