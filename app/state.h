// Program-wide state of one run. The names are the program's own; a run owns
// them, so that a test can run many programs in one process.
#pragma once
#include <cstdint>

#include "app/batch_report.h"
#include "app/interactive_report.h"
#include "app/switches.h"
#include "discovery/cardexist.h"
#include "flash/card.h"
#include "flash/chips.h"
#include "image/result.h"
#include "seam/platform.h"
#include "ui/console.h"

namespace vv {

constexpr uint8_t kFlagOn = 0xFF;

// What the command line asked for, switch by switch.
struct Options {
    uint8_t Verbose_Mode = 0;
    uint8_t Param_Mode = 0;
    char Param_Name[kNameSize] = {};
    // A /f argument too long for Param_Name, kept whole so that the update
    // refuses it rather than opening a cut name that may be another file.
    const char* Param_Name_Overlong = nullptr;
    // The scripting switches: /l, and the arguments after /i, /c and /b as
    // given (nullptr: not given). A name is used only when it fits kNameSize.
    uint8_t List_Mode = 0;
    const char* Examine_Param = nullptr;
    const char* Compare_Param = nullptr;
    const char* Backup_Param = nullptr;
};

struct Run {
    explicit Run(Platform& platform)
        : pf(platform), con(platform), flash{platform, fs}, interactive(con), batch(*this, con) {}
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    Platform& pf;
    Console con;
    FlashState fs;
    Flash flash;  // the platform and fs, as the drivers take them
    Cards cards;

    Options options;
    char Update_Name[kNameSize] = {};
    char Save_Name[kNameSize] = {};
    // The backup name of the card in hand: Backup_Param with its card number.
    char Backup_Name[kNameSize] = {};
    bool Backup_Name_Fits = false;
    Task task = Task::menu;
    RomNumber ROM_NUMBER = RomNumber::ROM_UNKNOWN;
    // The card whose chip ROM_NUMBER is: no other card is programmed by it.
    bool chip_identified = false;
    uint16_t chip_busdevfun = 0;
    LastFlash last_flash;

    InteractiveReport interactive;
    BatchReport batch;
    // A run from the command line alone: no screen, no key.
    bool scripted() const { return task != Task::menu || options.Param_Mode != 0; }
    // What the operations tell the user, in the run's mode.
    Report& report() { return scripted() ? static_cast<Report&>(batch) : interactive; }
};

}  // namespace vv
