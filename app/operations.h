// The operations on the run's card, told through the form of the run's mode.
#pragma once
#include "app/state.h"
#include "image/compare.h"

namespace vv {

// CARDEXIST for the run: the card chosen stays set up.
CardSearch find_cards(Run& run);
// DEF_ROMNUM on the card set up: the result in ROM_NUMBER.
RomNumber identify_card(Run& run);
// SAVE and UPDATE on the card set up, into Save_Name and Update_Name.
Result backup_card(Run& run);
Result update_card(Run& run);

// The chip of the card set up: the one identified at start-up, or
// ROM_UNKNOWN for the operation to identify it itself.
RomNumber known_chip(const Run& run);
// The chip of the card set up, identified now when it is not known.
RomNumber chip_of_card(Run& run);
// A batch backup into the backup name and a batch update, on the card set up,
// whose chip is `chip`.
Result backup_card_as(Run& run, RomNumber chip);
Result update_card_as(Run& run, RomNumber chip);
// COMPARE of the image of /c with the card set up.
Result compare_card(Run& run, Difference* difference);

}  // namespace vv
