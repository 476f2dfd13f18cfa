// "/l": every card, its chip and what its ROM holds, one line each.
#pragma once
#include "app/state.h"

namespace vv {

// The cards of run.cards, in PCI order; writes nothing to any card. The
// exit code: 0, or 6 (a hardware error) when a card cannot be set up or
// the buffer cannot be had.
char list_cards(Run& run);

}  // namespace vv
