#include "app/operations.h"

#include "discovery/romnum.h"
#include "image/save.h"
#include "image/update.h"

namespace vv {

uint8_t find_cards(Run& run) { return CARDEXIST(run.flash, run.report(), run.cards); }

RomNumber identify_card(Run& run) {
    run.ROM_NUMBER = DEF_ROMNUM(run.flash, run.report());
    run.chip_identified = true;
    run.chip_busdevfun = run.fs.busdevfun;
    return run.ROM_NUMBER;
}

Result backup_card(Run& run) {
    return SAVE(run.flash, run.job_report(), run.ROM_NUMBER, run.Save_Name, run.last_flash);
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
    return SAVE(run.flash, run.job_report(), chip, run.Save_Name, run.last_flash);
}

Result update_card_as(Run& run, RomNumber chip) {
    return UPDATE(run.flash, run.job_report(), chip, run.Update_Name, run.last_flash);
}

Result compare_card(Run& run, Difference* difference) {
    return COMPARE(run.flash, run.job_report(), known_chip(run), run.Update_Name, difference);
}

}  // namespace vv
