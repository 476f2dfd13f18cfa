// Program-wide state of one run. The names are the program's own; a run owns
// them, so that a test can run many programs in one process.
#pragma once
#include <cstdint>

#include "app/platform.h"
#include "ui/console.h"

namespace vv {

// op_result of SAVE and UPDATE.
enum : uint8_t {
    RES_PASS = 0,
    RES_USER_BREAK = 1,
    RES_OPEN_FAIL = 2,
    RES_INVALID_FILE = 3,
    RES_DISK_ERROR = 4,
    RES_HW_ERROR = 5,
    RES_INVALID_DISK = 6,
};

// Chip type codes held in ROM_NUMBER.
enum : char {
    ROM_UNKNOWN = 0,
    ROM_WIN29C = 1,
    ROM_MX29F = 2,
    ROM_AT49F = 3,
};

constexpr uint8_t kFlagOn = 0xFF;
constexpr int kNameSize = 40;  // char[40] names: 39 characters and the NUL

// The controller state record of the card in use.
struct FlashState {
    uint32_t flash_memory = 0;  // physical address of the memory window
    uint16_t busdevfun = 0;     // bus << 8 | device << 3 | function
    uint16_t index_reg = 0;     // I/O base + 0x10, control port
    uint16_t sub_port = 0;      // I/O base + 0x14, flash command port
    // The ROM base register holds the sizing pattern: the card decodes its
    // ROM until flash access is disabled, which every way out makes sure of.
    bool rom_base_set = false;
};

// The last backup or update that reached the flash, and its result: what a
// user must be told when a signal ends the program after it.
enum class FlashOp : uint8_t { none, backup, update };
struct LastFlash {
    FlashOp op = FlashOp::none;
    uint8_t result = 0;
};

struct Run {
    explicit Run(Platform& platform) : pf(platform), con(platform) {}

    Platform& pf;
    Console con;
    FlashState fs;

    int16_t DeviceID = 0;
    int16_t DeviceCount = 0;
    uint8_t Verbose_Mode = 0;
    uint8_t Param_Mode = 0;
    char Param_Name[kNameSize] = {};
    // A /f argument too long for Param_Name, kept whole so that the update
    // refuses it rather than opening a cut name that may be another file.
    const char* Param_Name_Overlong = nullptr;
    char Update_Name[kNameSize] = {};
    char Save_Name[kNameSize] = {};
    char ROM_NUMBER = ROM_UNKNOWN;
    // The card the menu works on, for the main screen's notice lines.
    int16_t Card_Index = 0;  // 0-based PCI index among DeviceID's cards
    int16_t Card_Total = 0;
    int16_t bios_size = 0;
    LastFlash last_flash;
};

}  // namespace vv
