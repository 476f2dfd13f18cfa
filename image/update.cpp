#include "image/update.h"

#include "discovery/romnum.h"
#include "flash/card_bus.h"
#include "flash/drivers.h"
#include "flash/flashsub.h"
#include "image/image_file.h"
#include "image/romimage.h"
#include "seam/mem.h"

namespace vv {
namespace {

// What one update holds, released on every way out.
struct UpdateJob {
    Flash fl;
    CardBus bus;
    JobReport& report;
    HeldImage image;                // the file's whole blocks
    uint8_t* block = nullptr;       // one 16 KB block as it is programmed
    uint8_t* ROM_header = nullptr;  // the header kilobyte, programmed last
    uint8_t* verify = nullptr;      // one kilobyte read back from the chip

    UpdateJob(Flash f, JobReport& r) : fl(f), bus(f), report(r), image(f.pf) {}
    ~UpdateJob() {
        if (verify != nullptr) fl.pf.heap_free(verify);
        if (ROM_header != nullptr) fl.pf.heap_free(ROM_header);
        if (block != nullptr) fl.pf.heap_free(block);
    }
    void mark() { report.step(Job::update); }
};

// The program units that hold the signature, bytes 0 and 1: the first page
// of a W29C, the first two bytes of the others.
uint32_t signature_span(const ChipFamily& chip) {
    const uint32_t unit = program_unit(chip);
    return (2 + unit - 1) / unit * unit;
}

// The signature made invalid: a chip erase cut short can leave the first
// kilobyte as it was, 0x55 0xAA over a ROM that is partly erased. 0x00 only
// clears bits, so no erase is needed; a page chip rewrites its first page
// whole, the rest of it as it reads.
bool remove_signature(UpdateJob& job, const ChipFamily& chip) {
    const uint32_t span = signature_span(chip);
    if (span > 2) chip_read(job.bus, chip, 0, 1, job.verify);
    job.verify[0] = 0x00;
    job.verify[1] = 0x00;
    if (chip_program(job.bus, chip, 0, span, job.verify) != ChipStatus::done) return false;
    chip_read(job.bus, chip, 0, 1, job.verify);
    return job.verify[0] == 0x00 && job.verify[1] == 0x00;
}

// Sends again, from `from` on, the units of the kilobyte at `off` that read
// back (in job.verify) other than `expected`.
bool resend_differing(UpdateJob& job, const ChipFamily& chip, uint32_t off, uint32_t from,
                      const uint8_t* expected) {
    const uint32_t unit = program_unit(chip);
    for (uint32_t u = from; u < kHeaderSize; u += unit)
        if (mem_cmp(job.verify + u, expected + u, unit) != 0 &&
            chip_program(job.bus, chip, off + u, unit, expected + u) != ChipStatus::done)
            return false;
    return true;
}

// The chip must hold exactly what was sent: a worn, protected or wrong chip
// reports nothing of its own. A unit that reads back wrong goes again while
// the family allows more tries.
bool verify_written(UpdateJob& job, const ChipFamily& chip, uint32_t off, uint16_t kb,
                    const uint8_t* expected) {
    for (uint16_t k = 0; k < kb; ++k) {
        const uint32_t at = off + k * kHeaderSize;
        const uint8_t* want = expected + k * kHeaderSize;
        for (uint8_t tries = 1;; ++tries) {
            chip_read(job.bus, chip, at, 1, job.verify);
            if (mem_cmp(job.verify, want, kHeaderSize) == 0) break;
            if (tries >= chip.program_tries || !resend_differing(job, chip, at, 0, want))
                return false;
        }
    }
    return true;
}

// The units holding the signature, from the far end: byte 1 before byte 0.
ChipStatus program_signature(ChipBus& bus, const ChipFamily& chip, const uint8_t* header) {
    const uint32_t unit = program_unit(chip);
    for (uint32_t off = signature_span(chip); off > 0; off -= unit)
        if (chip_program(bus, chip, off - unit, unit, header + off - unit) != ChipStatus::done)
            return ChipStatus::stuck;
    return ChipStatus::done;
}

// The header kilobyte with its first two bytes, the signature, reaching the
// chip last: pages 1 to 7 and then page 0 of a W29C, bytes 2 to 1023 and
// then byte 1 and byte 0 of the others. A stop anywhere before the last
// unit leaves no 0x55 0xAA over an unfinished ROM.
ChipStatus program_header(ChipBus& bus, const ChipFamily& chip, const uint8_t* header) {
    const uint32_t head = signature_span(chip);
    if (chip_program(bus, chip, head, kHeaderSize - head, header + head) != ChipStatus::done)
        return ChipStatus::stuck;
    return program_signature(bus, chip, header);
}

// The header read back like a block, but no unit goes again under a
// standing signature, where a cut could tear it: the signature is taken
// away first and comes back last.
bool header_written(UpdateJob& job, const ChipFamily& chip) {
    for (uint8_t tries = 1;; ++tries) {
        chip_read(job.bus, chip, 0, 1, job.verify);
        if (mem_cmp(job.verify, job.ROM_header, kHeaderSize) == 0) return true;
        if (tries >= chip.program_tries) return false;
        // The blocks are written and checked: the block buffer is free.
        mem_copy(job.block, job.verify, kHeaderSize);
        if (!remove_signature(job, chip)) return false;
        mem_copy(job.verify, job.block, kHeaderSize);
        if (!resend_differing(job, chip, 0, signature_span(chip), job.ROM_header)) return false;
        if (program_signature(job.bus, chip, job.ROM_header) != ChipStatus::done) return false;
    }
}

// Erase and program the validated image, header kilobyte last. Any failure
// stops before the header is written, so no valid signature is left behind.
Result program_image(UpdateJob& job, const ChipFamily& chip) {
    const uint32_t num = job.image.blocks;
    for (uint32_t i = 0; i < num; ++i) {
        mem_copy(job.block, job.image.bytes + i * kBlockSize, kBlockSize);
        if (i == 0) {
            mem_copy(job.ROM_header, job.block, kHeaderSize);
            mem_set(job.block, 0xFF, kHeaderSize);
            if (!remove_signature(job, chip)) return Result::RES_HW_ERROR;
            if (chip_erase(job.bus, chip) != ChipStatus::done) return Result::RES_HW_ERROR;
            // The identification before an erase counts as a step of its own.
            if (chip.id_before_erase) job.mark();
            job.mark();
        }
        const uint32_t off = i * kBlockSize;
        if (chip_program(job.bus, chip, off, kBlockSize, job.block) != ChipStatus::done)
            return Result::RES_HW_ERROR;
        if (!verify_written(job, chip, off, kBlockKB, job.block)) return Result::RES_HW_ERROR;
        job.mark();
        if (i == num - 1) {
            if (program_header(job.bus, chip, job.ROM_header) != ChipStatus::done)
                return Result::RES_HW_ERROR;
            if (!header_written(job, chip)) {
                // A header that reads back wrong must not stay signed.
                remove_signature(job, chip);
                return Result::RES_HW_ERROR;
            }
            job.mark();
        }
    }
    return Result::RES_PASS;
}

}  // namespace

Result UPDATE(Flash fl, JobReport& report, RomNumber chip_number, GivenName given,
              char* Update_Name, LastFlash& last) {
    Platform& pf = fl.pf;
    UpdateJob job(fl, report);
    job.block = static_cast<uint8_t*>(pf.heap_alloc(kBlockSize));
    job.ROM_header = static_cast<uint8_t*>(pf.heap_alloc(kHeaderSize));
    job.verify = static_cast<uint8_t*>(pf.heap_alloc(kHeaderSize));
    // Without its buffers the update cannot even start; the card is untouched.
    if (job.block == nullptr || job.ROM_header == nullptr || job.verify == nullptr)
        return Result::RES_HW_ERROR;

    const Result file = open_image_file(fl, report, Job::update, given, Update_Name, job.block,
                                        &job.image);
    if (file != Result::RES_PASS) return file;

    // Every card carries its own chip; never program one with the family
    // found on another card.
    const ChipFamily* chip = card_family(fl, chip_number);
    if (chip == nullptr) return Result::RES_HW_ERROR;

    report.begin_wait(Job::update);
    if (flash_enable_flash_memory_access(fl) != CardStatus::ok) return Result::RES_HW_ERROR;
    pf.flash_busy(true);
    Result result = program_image(job, *chip);
    const CardStatus disabled = flash_disable_flash_memory_access(fl);
    if (result == Result::RES_PASS && disabled != CardStatus::ok) result = Result::RES_HW_ERROR;
    last = LastFlash{.op = FlashOp::update, .result = result};
    pf.flash_busy(false);
    return result;
}

}  // namespace vv
