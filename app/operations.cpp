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
    return SAVE(run.flash, run.report(), run.ROM_NUMBER, run.Save_Name, run.last_flash);
}

// A batch run sets up one card after the other; only the one identified at
// start-up is known, each other card is identified by the update itself.
Result update_card(Run& run) {
    const bool known = run.chip_identified && run.chip_busdevfun == run.fs.busdevfun;
    const RomNumber chip = known ? run.ROM_NUMBER : RomNumber::ROM_UNKNOWN;
    return UPDATE(run.flash, run.report(), chip, run.Update_Name, run.last_flash);
}

}  // namespace vv
