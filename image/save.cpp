#include "image/save.h"

#include "flash/card_bus.h"
#include "flash/drivers.h"
#include "flash/flashsub.h"
#include "image/diskcheck.h"
#include "image/flash_bytes.h"
#include "image/pcichain.h"
#include "image/romimage.h"
#include "seam/dos_name.h"
#include "seam/mem.h"

namespace vv {
namespace {

constexpr size_t kTempNameSize = kNameSize + 13;
// VVBACKUP.TMP, then VVBACKU1.TMP to VVBACK99.TMP.
constexpr uint8_t kTempTries = 100;

// Name number `attempt` of the temporary file, an 8.3 name.
void temp_leaf(uint8_t attempt, char* out) {
    mem_copy(out, "VVBACKUP.TMP", 13);
    if (attempt >= 10) out[6] = static_cast<char>('0' + attempt / 10);
    if (attempt >= 1) out[7] = static_cast<char>('0' + attempt % 10);
}

struct SaveJob {
    Flash fl;
    JobReport& report;
    const char* target;  // Save_Name
    uint8_t* block = nullptr;
    int fout = -1;
    char temp[kTempNameSize] = {};

    SaveJob(Flash f, JobReport& r, const char* name) : fl(f), report(r), target(name) {}
    ~SaveJob() {
        if (fout >= 0) {
            fl.pf.file_close(fout);
            fl.pf.file_delete(temp);
        }
        if (block != nullptr) fl.pf.heap_free(block);
    }
};

// The backup is written beside its target and put in its place only once
// it is whole, so a failed backup never costs the older file. The temporary
// file is created under a name nobody uses: only a file this backup created
// is ever renamed or deleted.
bool create_temp(SaveJob& job) {
    const char* target = job.target;
    const size_t folder = dos_folder_length(target);
    mem_copy(job.temp, target, folder);
    for (uint8_t attempt = 0; attempt < kTempTries; ++attempt) {
        temp_leaf(attempt, job.temp + folder);
        if (same_name_ignoring_case(target + folder, job.temp + folder)) continue;
        const int handle = job.fl.pf.file_open(job.temp, FileMode::create_new);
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
bool target_replaceable(Platform& pf, const char* target) {
    uint8_t attributes = 0;
    if (!pf.file_attributes(target, &attributes)) return true;
    return (attributes & (kAttrReadOnly | kAttrDirectory)) == 0;
}

bool erased(const uint8_t* block) {
    for (uint32_t k = 0; k < kBlockSize; ++k)
        if (block[k] != 0xFF) return false;
    return true;
}

// The blocks up to the last one within the card's limit that holds anything
// but 0xFF, when that lies past `num`: an image whose length byte says less
// than it holds is programmed whole, and its backup must restore it whole.
uint8_t content_blocks(Flash fl, const ChipFamily& chip, uint8_t num, uint8_t* block) {
    uint32_t limit = static_cast<uint32_t>(fl.fs.bios_size) / kBlockKB;
    if (limit > kMaxBlocks) limit = kMaxBlocks;
    CardBus bus(fl);
    for (uint32_t i = limit; i > num; --i) {
        chip_read(bus, chip, (i - 1) * kBlockSize, kBlockKB, block);
        if (!erased(block)) return static_cast<uint8_t>(i);
    }
    return num;
}

// Reads the ROM block by block into the open temporary file. How many
// blocks is settled once block 0 is saved: by its byte 2, by a chain of PCI
// images that goes further, or by content further still.
Result copy_rom(SaveJob& job, const ChipFamily& chip) {
    const Flash fl = job.fl;
    CardBus bus(fl);
    uint8_t num = 1;
    for (uint8_t i = 0; i < num; ++i) {
        chip_read(bus, chip, static_cast<uint32_t>(i) * kBlockSize, kBlockKB, job.block);
        job.report.step(Job::backup);
        if (fl.pf.file_write(job.fout, job.block, kBlockSize) != kBlockSize)
            return Result::RES_OPEN_FAIL;
        if (i == 0) {
            const uint8_t b2 = job.block[2];
            FlashBytes rom(bus, chip, job.block, kBlockSize);
            num = backup_block_count(b2, pci_images_end(rom));
            num = content_blocks(fl, chip, num, job.block);
        }
        job.report.step(Job::backup);
    }
    return Result::RES_PASS;
}

}  // namespace

Result SAVE(Flash fl, JobReport& report, RomNumber chip_number, GivenName given, char* Save_Name,
            LastFlash& last) {
    Platform& pf = fl.pf;
    SaveJob job(fl, report, Save_Name);
    job.block = static_cast<uint8_t*>(pf.heap_alloc(kBlockSize));
    if (job.block == nullptr) return Result::RES_HW_ERROR;

    const Result ready = name_and_diskette(pf, report, Job::backup, given, Save_Name, false, job.block);
    if (ready != Result::RES_PASS) return ready;

    const ChipFamily* chip = family_for(chip_number);
    if (chip == nullptr) return Result::RES_HW_ERROR;
    if (!target_replaceable(pf, Save_Name) || !create_temp(job)) return Result::RES_OPEN_FAIL;

    report.begin_wait(Job::backup);
    if (flash_enable_flash_memory_access(fl) != CardStatus::ok) return Result::RES_HW_ERROR;
    pf.flash_busy(true);
    Result result = copy_rom(job, *chip);
    if (result == Result::RES_PASS) {
        // The result is told only once the file and its name are on the
        // medium: a crash or a diskette taken out after it costs nothing.
        const bool committed = pf.file_commit(job.fout);
        const bool closed = pf.file_close(job.fout);
        job.fout = -1;
        if (!committed || !closed || !pf.file_rename(job.temp, Save_Name)) {
            pf.file_delete(job.temp);
            result = Result::RES_OPEN_FAIL;
        }
    }
    const CardStatus disabled = flash_disable_flash_memory_access(fl);
    if (result == Result::RES_PASS && disabled != CardStatus::ok) result = Result::RES_HW_ERROR;
    last = LastFlash{.op = FlashOp::backup, .result = result};
    pf.flash_busy(false);
    return result;
}

}  // namespace vv
