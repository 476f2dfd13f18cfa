#include "app/operations.h"

#include "app/log.h"
#include "discovery/romnum.h"
#include "image/save.h"
#include "image/update.h"

namespace vv {

CardSearch find_cards(Run& run) { return CARDEXIST(run.flash, run.report(), run.cards); }

RomNumber identify_card(Run& run) {
    run.ROM_NUMBER = DEF_ROMNUM(run.flash, run.report());
    run.chip_identified = true;
    run.chip_busdevfun = run.fs.busdevfun;
    return run.ROM_NUMBER;
}

// The menu's backup: the user names the file.
Result backup_card(Run& run) {
    LogBefore before;
    log_begin(run, &before);
    const Result result = SAVE(run.flash, run.job_report(), run.ROM_NUMBER, GivenName{}, run.Save_Name,
                               run.last_flash);
    log_end(run, before, Job::backup, run.Save_Name, result, nullptr);
    return result;
}

// A batch run sets up one card after the other; only the one identified at
// start-up is known, each other card is identified by the update itself.
RomNumber known_chip(const Run& run) {
    const bool known = run.chip_identified && run.chip_busdevfun == run.fs.busdevfun;
    return known ? run.ROM_NUMBER : RomNumber::ROM_UNKNOWN;
}

Result update_card(Run& run) { return update_card_as(run, known_chip(run)); }

RomNumber chip_of_card(Run& run) {
    const RomNumber known = known_chip(run);
    return known != RomNumber::ROM_UNKNOWN ? known : identify_chip(run.flash);
}

Result backup_card_as(Run& run, RomNumber chip) {
    const GivenName name{.text = run.backup.text, .usable = run.backup.fits};
    LogBefore before;
    log_begin(run, &before);
    const Result result = SAVE(run.flash, run.job_report(), chip, name, run.Save_Name, run.last_flash);
    log_end(run, before, Job::backup, run.Save_Name, result, nullptr);
    return result;
}

// A batch run's update takes the name of /f; a /f name too long for
// Param_Name is refused, never cut to another file's name. The menu's
// update asks the user.
Result update_card_as(Run& run, RomNumber chip) {
    const Options& o = run.options;
    GivenName name{};
    if (run.scripted())
        name = o.Param_Name_Overlong != nullptr ? GivenName{.text = o.Param_Name_Overlong, .usable = false}
                                                : GivenName{.text = o.Param_Name, .usable = true};
    LogBefore before;
    log_begin(run, &before);
    const Result result = UPDATE(run.flash, run.job_report(), chip, name, run.Update_Name, run.last_flash);
    log_end(run, before, Job::update, run.Update_Name, result, nullptr);
    return result;
}

Result compare_card(Run& run, Difference* difference) {
    const GivenName name{.text = run.options.Compare_Param, .usable = true};
    LogBefore before;
    log_begin(run, &before);
    const Result result = COMPARE(run.flash, run.job_report(), known_chip(run), name, run.Update_Name, difference);
    log_end(run, before, Job::compare, run.Update_Name, result, result == Result::RES_PASS ? difference : nullptr);
    return result;
}

}  // namespace vv
