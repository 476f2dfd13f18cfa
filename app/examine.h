// "/i": the facts of an image file, and whether each card would take it.
#pragma once
#include "app/state.h"

namespace vv {

// `with_cards`: the cards of run.cards were found; otherwise each ROM size
// limit stands in for a card, and `no_card_why`, when given, says why none
// was looked for. Writes nothing to any card or file. The exit code: 0 when
// every card (with none, a 128 KB one) accepts the image, 4 when one does
// not, 3 when the file cannot be opened.
char examine_image(Run& run, bool with_cards, const char* no_card_why = nullptr);

}  // namespace vv
