// Program-wide state of one run. The names are the program's own; a run owns
// them, so that a test can run many programs in one process.
#pragma once
#include <cstdint>

#include "app/batch_report.h"
#include "app/interactive_report.h"
#include "app/options.h"
#include "app/switches.h"
#include "discovery/cardexist.h"
#include "flash/card.h"
#include "flash/chips.h"
#include "image/result.h"
#include "seam/platform.h"
#include "ui/console.h"

namespace vv {

constexpr uint8_t kFlagOn = 0xFF;

struct Run {
    explicit Run(Platform& platform)
        : pf(platform), con(platform), flash{platform, fs}, interactive(con), batch(options, task, con) {}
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
    BackupName backup;
    Task task = Task::menu;
    RomNumber ROM_NUMBER = RomNumber::ROM_UNKNOWN;
    // The card whose chip ROM_NUMBER is: no other card is programmed by it.
    bool chip_identified = false;
    uint16_t chip_busdevfun = 0;
    LastFlash last_flash;

    // /o's log: its name and handle (-1: none open), and whether a line
    // could not be written.
    char Log_Name[kNameSize] = {};
    int log = -1;
    bool log_failed = false;

    // The card /n names (0-based), or -1: every card.
    int16_t only_card = -1;
    bool works_on(int16_t devindex) const { return only_card < 0 || devindex == only_card; }

    InteractiveReport interactive;
    BatchReport batch;
    // A run from the command line alone: no screen, no key.
    bool scripted() const { return task != Task::menu || options.Param_Mode != 0; }
    // What card discovery and the operations tell the user, in the run's mode.
    Report& report() { return scripted() ? static_cast<Report&>(batch) : interactive; }
    JobReport& job_report() { return scripted() ? static_cast<JobReport&>(batch) : interactive; }
};

}  // namespace vv
