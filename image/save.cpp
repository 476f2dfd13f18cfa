#include "image/save.h"

#include "app/mem.h"
#include "flash/drivers.h"
#include "flash/flashsub.h"
#include "image/diskcheck.h"
#include "image/pcichain.h"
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

constexpr size_t kTempNameSize = kNameSize + 13;
// VVBACKUP.TMP, then VVBACKU1.TMP to VVBACK99.TMP.
constexpr uint8_t kTempTries = 100;

bool same_name_ignoring_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return *a == *b;
}

size_t folder_length(const char* name) {
    size_t length = 0;
    for (size_t k = 0; name[k] != '\0'; ++k)
        if (name[k] == '\\' || name[k] == '/' || name[k] == ':') length = k + 1;
    return length;
}

// Name number `attempt` of the temporary file, an 8.3 name.
void temp_leaf(uint8_t attempt, char* out) {
    mem_copy(out, "VVBACKUP.TMP", 13);
    if (attempt >= 10) out[6] = static_cast<char>('0' + attempt / 10);
    if (attempt >= 1) out[7] = static_cast<char>('0' + attempt % 10);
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

// The backup is written beside its target and put in its place only once
// it is whole, so a failed backup never costs the older file. The temporary
// file is created under a name nobody uses: only a file this backup created
// is ever renamed or deleted.
bool create_temp(SaveJob& job) {
    const char* target = job.run.Save_Name;
    const size_t folder = folder_length(target);
    mem_copy(job.temp, target, folder);
    for (uint8_t attempt = 0; attempt < kTempTries; ++attempt) {
        temp_leaf(attempt, job.temp + folder);
        if (same_name_ignoring_case(target + folder, job.temp + folder)) continue;
        const int handle = job.run.pf.file_open(job.temp, FileMode::create_new);
        if (handle >= 0) {
            job.fout = handle;
            return true;
        }
        if (handle != kFileExists) return false;
    }
    return false;
}

// A read-only file or a folder of the target's name cannot be replaced: found
// before the ROM is read, not at the rename.
bool target_replaceable(Run& run) {
    uint8_t attributes = 0;
    if (!run.pf.file_attributes(run.Save_Name, &attributes)) return true;
    return (attributes & (kAttrReadOnly | kAttrDirectory)) == 0;
}

// The ROM's bytes for the length rule, through the chip's read driver. The
// block buffer comes holding block 0, already saved, so a ROM whose images'
// headers all lie there costs no read; a header further on is read a
// kilobyte or two at a time into the same buffer.
class FlashBytes final : public RomBytes {
public:
    FlashBytes(Run& run, const ChipFamily& chip, uint8_t* buffer)
        : run_(run), chip_(chip), buffer_(buffer) {}

    void read(uint32_t offset, uint8_t* out, uint8_t size) override {
        if (offset < held_from_ || offset + size > held_from_ + held_size_) {
            held_from_ = offset / 1024 * 1024;
            const uint32_t last_kb = (offset + size - 1) / 1024;
            const uint16_t kb = static_cast<uint16_t>(last_kb - held_from_ / 1024 + 1);
            chip_read(run_, chip_, held_from_, kb, buffer_);
            held_size_ = static_cast<uint32_t>(kb) * 1024;
        }
        mem_copy(out, buffer_ + (offset - held_from_), size);
    }

private:
    Run& run_;
    const ChipFamily& chip_;
    uint8_t* buffer_;
    uint32_t held_from_ = 0;
    uint32_t held_size_ = kBlockSize;
};

// Reads the ROM block by block into the open temporary file. How many
// blocks is settled once block 0 is saved: by its byte 2, or by a chain of
// PCI images that goes further.
uint8_t copy_rom(SaveJob& job, const ChipFamily& chip) {
    Run& run = job.run;
    uint8_t num = 1;
    for (uint8_t i = 0; i < num; ++i) {
        chip_read(run, chip, static_cast<uint32_t>(i) * kBlockSize, kBlockKB, job.block);
        put_mark(run.con, kBackupMark);
        if (run.pf.file_write(job.fout, job.block, kBlockSize) != kBlockSize) return RES_OPEN_FAIL;
        if (i == 0) {
            const uint8_t b2 = job.block[2];
            FlashBytes rom(run, chip, job.block);
            num = backup_block_count(b2, pci_images_end(rom));
        }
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

    const ChipFamily* chip = family_for(run.ROM_NUMBER);
    if (chip == nullptr) return RES_HW_ERROR;
    if (!target_replaceable(run) || !create_temp(job)) return RES_OPEN_FAIL;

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
