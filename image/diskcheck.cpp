#include "image/diskcheck.h"

namespace vv {
namespace {

// A changed line is reported once per change; a drive that keeps saying so
// is broken, not changing.
constexpr int kChangedRetries = 5;
// A BIOS that does not wait for the motor answers a time-out to the first
// access of a diskette that is there: reset and try again before believing
// an error.
constexpr int kTries = 3;

// Write protection is the drive's sensor, not a spin-up symptom.
bool worth_retrying(uint8_t status) {
    return status != disk::changed && status != disk::write_protected;
}

DiskStatus probe(Platform& pf, uint8_t disk_number, bool write, uint8_t* sector) {
    int changed = 0;
    int tries = 1;
    for (;;) {
        const DiskStatus st = write ? pf.disk_write(disk_number, 0, 1, 1, sector)
                                    : pf.disk_read(disk_number, 0, 1, 1, sector);
        const bool failed = write ? st.carry : st.status != 0;
        if (!failed) return DiskStatus{0, false};
        if (st.status == disk::changed) {
            if (changed++ == kChangedRetries) return st;
            continue;
        }
        if (!worth_retrying(st.status) || tries++ == kTries) return st;
        pf.disk_reset(disk_number);
    }
}

}  // namespace

uint8_t GET_DISK_NUM(Platform& pf, const char* name) {
    uint8_t DISK_NUM = kNoDiskCheck;
    if (name[0] != '\0' && name[1] == ':') {
        if (name[0] == 'a' || name[0] == 'A') DISK_NUM = 0;
        if (name[0] == 'b' || name[0] == 'B') DISK_NUM = 1;
        return DISK_NUM;
    }
    const uint8_t drive = pf.drive_of(name);
    if (drive == 1) DISK_NUM = 0;
    if (drive == 2) DISK_NUM = 1;
    return DISK_NUM;
}

uint16_t diskette_status(Platform& pf, uint8_t disk_number, uint8_t* sector) {
    const DiskStatus st = probe(pf, disk_number, false, sector);
    if (st.status != 0) return st.status;
    return probe(pf, disk_number, true, sector).status;
}

Result DISK_READY(Platform& pf, JobReport& report, uint8_t DISK_NUM, bool accept_write_protected,
                  uint8_t* sector) {
    if (DISK_NUM == kNoDiskCheck) return Result::RES_PASS;
    for (;;) {
        // The drive's change line is reported once, to whoever reads first.
        // Our BIOS probe would take it and DOS would go on with the old
        // diskette's FAT and directory in its buffers, writing them onto the
        // new one. So DOS reads the drive first and takes the change itself
        // through its media check, dropping those buffers (DOS 3.3 to 6.22
        // alike). Dropping them after the probe has no documented call:
        // a disk reset writes dirty buffers out, onto the new diskette, and
        // the drive parameter block's rebuild flag is undocumented and
        // moves between versions.
        (void)pf.dos_free_space(DISK_NUM);
        const uint16_t diskette_ret = diskette_status(pf, DISK_NUM, sector);
        if (diskette_ret == disk::ok) return Result::RES_PASS;
        if (diskette_ret == disk::write_protected) {
            if (accept_write_protected) return Result::RES_PASS;
            if (!report.retry_disk(DiskPrompt::write_protected)) return Result::RES_INVALID_DISK;
        } else if (diskette_ret == disk::not_ready) {
            if (!report.retry_disk(DiskPrompt::insert)) return Result::RES_INVALID_DISK;
        } else {
            return Result::RES_DISK_ERROR;
        }
    }
}

Result name_and_diskette(Platform& pf, JobReport& report, Job job, GivenName given, char* name,
                         bool accept_write_protected, uint8_t* sector) {
    const NameAnswer answer = take_name(report, job, given, name);
    if (answer == NameAnswer::cancelled) return Result::RES_USER_BREAK;
    if (answer == NameAnswer::unusable) return Result::RES_OPEN_FAIL;
    return DISK_READY(pf, report, GET_DISK_NUM(pf, name), accept_write_protected, sector);
}

}  // namespace vv
