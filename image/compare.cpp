#include "image/compare.h"

#include "discovery/romnum.h"
#include "flash/card_bus.h"
#include "flash/drivers.h"
#include "flash/flashsub.h"
#include "image/crc32.h"
#include "image/diskcheck.h"
#include "image/image_file.h"
#include "image/romimage.h"

namespace vv {
namespace {

struct CompareJob {
    Platform& pf;
    HeldImage image;             // the file's whole blocks
    uint8_t* scratch = nullptr;  // the diskette check's
    uint8_t* chip_kb = nullptr;  // one kilobyte of the chip

    explicit CompareJob(Platform& p) : pf(p), image(p) {}
    ~CompareJob() {
        if (chip_kb != nullptr) pf.heap_free(chip_kb);
        if (scratch != nullptr) pf.heap_free(scratch);
    }
};

void count_differences(const uint8_t* chip, const uint8_t* file, uint32_t off, Difference* d) {
    for (uint32_t k = 0; k < kHeaderSize; ++k) {
        if (chip[k] == file[k]) continue;
        if (d->count++ == 0) d->first = off + k;
    }
}

void compare_blocks(Flash fl, CompareJob& job, const ChipFamily& chip, Difference* d) {
    CardBus bus(fl);
    uint32_t image_crc = kCrc32Start, card_crc = kCrc32Start;
    for (uint32_t i = 0; i < job.image.blocks; ++i) {
        for (uint32_t k = 0; k < kBlockSize / kHeaderSize; ++k) {
            const uint32_t off = i * kBlockSize + k * kHeaderSize;
            chip_read(bus, chip, off, 1, job.chip_kb);
            count_differences(job.chip_kb, job.image.bytes + off, off, d);
            card_crc = crc32_add(card_crc, job.chip_kb, kHeaderSize);
            image_crc = crc32_add(image_crc, job.image.bytes + off, kHeaderSize);
        }
    }
    d->card_crc = crc32_end(card_crc);
    d->image_crc = crc32_end(image_crc);
}

}  // namespace

Result COMPARE(Flash fl, JobReport& report, RomNumber chip_number, GivenName given, char* name,
               Difference* d) {
    Platform& pf = fl.pf;
    *d = Difference{};
    CompareJob job(pf);
    job.scratch = static_cast<uint8_t*>(pf.heap_alloc(kSectorSize));
    job.chip_kb = static_cast<uint8_t*>(pf.heap_alloc(kHeaderSize));
    if (job.scratch == nullptr || job.chip_kb == nullptr) return Result::RES_HW_ERROR;

    const Result file = open_image_file(fl, report, Job::compare, given, name, job.scratch,
                                        &job.image);
    if (file != Result::RES_PASS) return file;

    const ChipFamily* chip = card_family(fl, chip_number);
    if (chip == nullptr) return Result::RES_HW_ERROR;

    if (flash_enable_flash_memory_access(fl) != CardStatus::ok) return Result::RES_HW_ERROR;
    compare_blocks(fl, job, *chip, d);
    return flash_disable_flash_memory_access(fl) != CardStatus::ok ? Result::RES_HW_ERROR
                                                                   : Result::RES_PASS;
}

}  // namespace vv
