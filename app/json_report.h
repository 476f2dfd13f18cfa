// The results of a run under /j: one JSON object a line on standard output,
// in the shapes the README's schema gives. Nothing else goes there.
#pragma once
#include <cstdint>

#include "app/card_rom.h"
#include "app/state.h"
#include "image/compare.h"
#include "image/facts.h"

namespace vv {

// Where a card sits and what it decodes: card `devindex`, set up now.
// `rom`: its chip and ROM too, when read.
void json_card(Run& run, int16_t devindex, const CardRom* rom);
// Card `devindex` could not be set up.
void json_card_not_set_up(Run& run, int16_t devindex);

// One operation's result. `card`: its index, or -1 for a file's task;
// `reason`: why a file was refused, or nullptr; `difference`: a
// comparison's, or nullptr.
struct JsonResult {
    const char* operation;
    int16_t card = -1;
    const char* file = nullptr;
    Result result = Result::RES_PASS;
    const char* reason = nullptr;
    const Difference* difference = nullptr;
    const char* output = nullptr;  // the file a task made
};
void json_result(Run& run, const JsonResult& r);

// What an examined image file holds.
void json_image(Run& run, const char* name, const ImageFacts& f);
// The verdict on an examined image for card `card` (-1: a limit judged
// without a card) that decodes `limit` KB; `reason` when refused.
void json_verdict(Run& run, int16_t card, int16_t limit, const char* name, const char* reason,
                  bool other_model);

// The last line of every run under /j.
void json_end(Run& run, char code);

}  // namespace vv
