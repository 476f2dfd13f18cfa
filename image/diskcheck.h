// The diskette check before a file operation on drive A: or B:.
#pragma once
#include <cstdint>

#include "app/state.h"

namespace vv {

constexpr uint8_t kNoDiskCheck = 0xFF;

// BIOS diskette statuses the check tells apart.
namespace disk {
constexpr uint16_t ok = 0x00;
constexpr uint16_t write_protected = 0x03;
constexpr uint16_t changed = 0x06;
constexpr uint16_t not_ready = 0x80;
}  // namespace disk

// 0 for A:, 1 for B:, kNoDiskCheck for any other drive.
uint8_t GET_DISK_NUM(Run& run, const char* name);

// One probe: read cylinder 0, head 1, sector 1 and write it back.
uint16_t diskette_status(Run& run, uint8_t disk_number);

// RES_PASS, RES_INVALID_DISK or RES_DISK_ERROR.
uint8_t DISK_READY(Run& run, uint8_t DISK_NUM, bool accept_write_protected);

}  // namespace vv
