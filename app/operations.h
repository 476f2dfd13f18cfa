// The operations on the run's card, told through the form of the run's mode.
#pragma once
#include "app/state.h"

namespace vv {

// CARDEXIST for the run: the card chosen stays set up.
uint8_t find_cards(Run& run);
// DEF_ROMNUM on the card set up: the result in ROM_NUMBER.
RomNumber identify_card(Run& run);
// SAVE and UPDATE on the card set up, into Save_Name and Update_Name.
Result backup_card(Run& run);
Result update_card(Run& run);

}  // namespace vv
