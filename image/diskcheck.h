// The diskette check before a file operation on drive A: or B:.
#pragma once
#include <cstdint>

#include "image/given_name.h"
#include "image/job_report.h"
#include "image/result.h"
#include "seam/platform.h"

namespace vv {

constexpr uint8_t kNoDiskCheck = 0xFF;
constexpr uint32_t kSectorSize = 512;

// BIOS diskette statuses the check tells apart.
namespace disk {
constexpr uint16_t ok = 0x00;
constexpr uint16_t write_protected = 0x03;
constexpr uint16_t changed = 0x06;
constexpr uint16_t not_ready = 0x80;
}  // namespace disk

// 0 for A:, 1 for B:, kNoDiskCheck for any other drive.
uint8_t GET_DISK_NUM(Platform& pf, const char* name);

// One probe: read cylinder 0, head 1, sector 1 into `sector` (kSectorSize
// bytes) and write it back.
uint16_t diskette_status(Platform& pf, uint8_t disk_number, uint8_t* sector);

// RES_PASS, RES_INVALID_DISK or RES_DISK_ERROR. `sector` is the probe's
// buffer.
Result DISK_READY(Platform& pf, JobReport& report, uint8_t DISK_NUM, bool accept_write_protected,
                  uint8_t* sector);

// A job's file name, given or from the report, into `name` (kNameSize),
// then the diskette it lies on: RES_PASS when both are ready,
// RES_USER_BREAK when the user left, RES_OPEN_FAIL for a name that may not
// be opened.
Result name_and_diskette(Platform& pf, JobReport& report, Job job, GivenName given, char* name,
                         bool accept_write_protected, uint8_t* sector);

}  // namespace vv
