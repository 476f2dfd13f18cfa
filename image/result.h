// The result of a backup or an update (op_result).
#pragma once
#include <cstdint>

namespace vv {

enum class [[nodiscard]] Result : uint8_t {
    RES_PASS = 0,
    RES_USER_BREAK = 1,
    RES_OPEN_FAIL = 2,
    RES_INVALID_FILE = 3,
    RES_DISK_ERROR = 4,
    RES_HW_ERROR = 5,
    RES_INVALID_DISK = 6,
};

// The last backup or update that reached the flash, and its result: what a
// user must be told when a signal ends the program after it.
enum class FlashOp : uint8_t { none, backup, update };
struct LastFlash {
    FlashOp op = FlashOp::none;
    Result result = Result::RES_PASS;
};

}  // namespace vv
