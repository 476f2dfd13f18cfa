#include "image/compare.h"

#include "discovery/romnum.h"
#include "flash/drivers.h"
#include "flash/flashsub.h"
#include "image/image_file.h"
#include "image/romimage.h"

namespace vv {
namespace {

struct CompareJob {
    Platform& pf;
    uint8_t* block = nullptr;  // one 16 KB block of the file
    uint8_t* chip_kb = nullptr;  // one kilobyte of the chip
    int fin = -1;

    explicit CompareJob(Platform& p) : pf(p) {}
    ~CompareJob() {
        if (chip_kb != nullptr) pf.heap_free(chip_kb);
        if (block != nullptr) pf.heap_free(block);
        if (fin >= 0) pf.file_close(fin);
    }
};

void count_differences(const uint8_t* chip, const uint8_t* file, uint32_t off, Difference* d) {
    for (uint32_t k = 0; k < kHeaderSize; ++k) {
        if (chip[k] == file[k]) continue;
        if (d->count++ == 0) d->first = off + k;
    }
}

Result compare_blocks(Flash fl, CompareJob& job, const ChipFamily& chip, uint32_t num,
                      Difference* d) {
    for (uint32_t i = 0; i < num; ++i) {
        if (fl.pf.file_read(job.fin, job.block, kBlockSize) != kBlockSize)
            return Result::RES_INVALID_FILE;
        for (uint32_t k = 0; k < kBlockSize / kHeaderSize; ++k) {
            const uint32_t off = i * kBlockSize + k * kHeaderSize;
            chip_read(fl, chip, off, 1, job.chip_kb);
            count_differences(job.chip_kb, job.block + k * kHeaderSize, off, d);
        }
    }
    return Result::RES_PASS;
}

}  // namespace

Result COMPARE(Flash fl, Report& report, RomNumber chip_number, char* name, Difference* d) {
    Platform& pf = fl.pf;
    *d = Difference{};
    CompareJob job(pf);
    job.block = static_cast<uint8_t*>(pf.heap_alloc(kBlockSize));
    job.chip_kb = static_cast<uint8_t*>(pf.heap_alloc(kHeaderSize));
    if (job.block == nullptr || job.chip_kb == nullptr) return Result::RES_HW_ERROR;

    uint32_t num = 0;
    const Result file = open_image_file(fl, report, Job::compare, name, job.block, &job.fin, &num);
    if (file != Result::RES_PASS) return file;

    const ChipFamily* chip = card_family(fl, chip_number);
    if (chip == nullptr) return Result::RES_HW_ERROR;

    if (flash_enable_flash_memory_access(fl) != 0) return Result::RES_HW_ERROR;
    Result result = compare_blocks(fl, job, *chip, num, d);
    if (flash_disable_flash_memory_access(fl) != 0 && result == Result::RES_PASS)
        result = Result::RES_HW_ERROR;
    return result;
}

}  // namespace vv
