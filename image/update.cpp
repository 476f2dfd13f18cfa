#include "image/update.h"

#include "app/mem.h"
#include "discovery/romnum.h"
#include "flash/drivers.h"
#include "flash/flashsub.h"
#include "image/diskcheck.h"
#include "image/progress.h"
#include "image/romimage.h"

namespace vv {
namespace {

constexpr BoxText kNameBox[] = {
    {1, 16, " Update BIOS "},
    {2, 3, "Please Input Update_Name (ESC:CANCEL)"},
    {4, 4, "Ex:"},
    {5, 4, "c:\\talvero\\kvx66.bin"},
};

// What one update holds, released on every way out.
struct UpdateJob {
    Run& run;
    uint8_t* block = nullptr;       // one 16 KB block of the file
    uint8_t* ROM_header = nullptr;  // the header kilobyte, programmed last
    uint8_t* verify = nullptr;      // one kilobyte read back from the chip
    int fin = -1;

    explicit UpdateJob(Run& r) : run(r) {}
    ~UpdateJob() {
        if (verify != nullptr) run.pf.heap_free(verify);
        if (ROM_header != nullptr) run.pf.heap_free(ROM_header);
        if (block != nullptr) run.pf.heap_free(block);
        if (fin >= 0) run.pf.file_close(fin);
    }
    void mark() {
        if (run.Param_Mode == 0) put_mark(run.con, kUpdateMark);
    }
};

// The chip must hold exactly what was sent: a worn, protected or wrong chip
// reports nothing of its own.
bool verify_written(UpdateJob& job, const ChipFamily& chip, uint32_t off, uint16_t kb,
                    const uint8_t* expected) {
    for (uint16_t k = 0; k < kb; ++k) {
        chip_read(job.run, chip, off + k * kHeaderSize, 1, job.verify);
        if (mem_cmp(job.verify, expected + k * kHeaderSize, kHeaderSize) != 0) return false;
    }
    return true;
}

// The header kilobyte with its first two bytes, the signature, reaching the
// chip last: pages 1 to 7 and then page 0 of a W29C, bytes 2 to 1023 and
// then byte 1 and byte 0 of the others. A stop anywhere before the last
// unit leaves no 0x55 0xAA over an unfinished ROM.
uint8_t program_header(Run& run, const ChipFamily& chip, const uint8_t* header) {
    const uint32_t unit = program_unit(chip);
    const uint32_t head = (2 + unit - 1) / unit * unit;  // the units holding the signature
    if (chip_program(run, chip, head, kHeaderSize - head, header + head) != 0) return 1;
    for (uint32_t off = head; off > 0; off -= unit)
        if (chip_program(run, chip, off - unit, unit, header + off - unit) != 0) return 1;
    return 0;
}

// Erase and program the validated image, header kilobyte last. Any failure
// stops before the header is written, so no valid signature is left behind.
uint8_t program_image(UpdateJob& job, const ChipFamily& chip, uint32_t num) {
    Run& run = job.run;
    for (uint32_t i = 0; i < num; ++i) {
        if (run.pf.file_read(job.fin, job.block, kBlockSize) != kBlockSize) return RES_INVALID_FILE;
        if (i == 0) {
            mem_copy(job.ROM_header, job.block, kHeaderSize);
            mem_set(job.block, 0xFF, kHeaderSize);
            if (chip.id_before_erase) {
                chip_check(run, chip);
                job.mark();
            }
            if (chip_erase(run, chip) != 0) return RES_HW_ERROR;
            job.mark();
        }
        const uint32_t off = i * kBlockSize;
        if (chip_program(run, chip, off, kBlockSize, job.block) != 0) return RES_HW_ERROR;
        if (!verify_written(job, chip, off, kBlockKB, job.block)) return RES_HW_ERROR;
        job.mark();
        if (i == num - 1) {
            if (program_header(run, chip, job.ROM_header) != 0) return RES_HW_ERROR;
            if (!verify_written(job, chip, 0, 1, job.ROM_header)) return RES_HW_ERROR;
            job.mark();
        }
    }
    return RES_PASS;
}

}  // namespace

uint8_t UPDATE(Run& run) {
    UpdateJob job(run);
    job.block = static_cast<uint8_t*>(run.pf.heap_alloc(kBlockSize));
    job.ROM_header = static_cast<uint8_t*>(run.pf.heap_alloc(kHeaderSize));
    job.verify = static_cast<uint8_t*>(run.pf.heap_alloc(kHeaderSize));
    // Without its buffers the update cannot even start; the card is untouched.
    if (job.block == nullptr || job.ROM_header == nullptr || job.verify == nullptr)
        return RES_HW_ERROR;

    if (run.Param_Mode != 0) {
        mem_copy(run.Update_Name, run.Param_Name, kNameSize);
        if (run.Param_Name_Overlong != nullptr) return RES_OPEN_FAIL;
    } else if (ask_file_name(run.con, kNameBox, run.Update_Name) == 1) {
        return RES_USER_BREAK;
    }

    const uint8_t DISK_NUM = GET_DISK_NUM(run, run.Update_Name);
    const uint8_t ready = DISK_READY(run, DISK_NUM, true);
    if (ready != RES_PASS) return ready;

    job.fin = run.pf.file_open(run.Update_Name, FileMode::read);
    if (job.fin < 0) return RES_OPEN_FAIL;
    uint32_t S = 0;
    if (!run.pf.file_size(job.fin, &S)) return RES_OPEN_FAIL;
    uint32_t num = 0;
    if (CHECK_IMAGE(run, job.fin, S, job.block, &num) != RES_PASS) return RES_INVALID_FILE;

    // Every card of a batch carries its own chip; program each with its own
    // family, never with the one found on another card.
    const char family = run.Param_Mode != 0 ? identify_chip(run) : run.ROM_NUMBER;
    const ChipFamily* chip = family_for(family);
    if (chip == nullptr) return RES_HW_ERROR;

    if (run.Param_Mode == 0) draw_wait_box(run.con, kUpdateMark);
    if (flash_enable_flash_memory_access(run) != 0) return RES_HW_ERROR;
    run.pf.flash_busy(true);
    uint8_t result = program_image(job, *chip, num);
    const uint16_t disabled = flash_disable_flash_memory_access(run);
    if (result == RES_PASS && disabled != 0) result = RES_HW_ERROR;
    run.last_flash = LastFlash{.op = FlashOp::update, .result = result};
    run.pf.flash_busy(false);
    return result;
}

}  // namespace vv
