// Words shared by the scripting switches: why an image is refused, where a
// card sits, a size in kilobytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "app/state.h"
#include "image/facts.h"

namespace vv {

// Room for the longest refusal's words.
constexpr size_t kWordsSize = 256;

// Why a card that decodes bios_size KB refuses the image, as the words
// that follow the file's name ("is 75,264 bytes: ..."), each with what
// would mend it where the file itself says; an empty text, and 0, when it
// accepts it. `card`: a card's limit; otherwise a limit judged without one.
size_t refusal_words(const ImageFacts& facts, int16_t bios_size, bool card, char* out, size_t cap);

// After an update or a compare refused `name` on the card set up: its
// reason, the same words as /i gives, into `words` (kWordsSize); their
// length, 0 when the file cannot tell.
size_t refusal_reason(Run& run, const char* name, char* words, size_t cap);
// The same on standard error.
void explain_refusal(Run& run, const char* name);

// After an update from `name` passed on card `devindex` under /v: a
// warning on standard error when the image's PCI data names only the
// card's other model.
void warn_other_model(Run& run, int16_t devindex, const char* name);

// Sets up card `devindex` and starts its line: "Card 1 (PCI 00:05.0, 64 KB
// limit)", or "Card 1: cannot be set up" and false.
bool set_up_card_line(Run& run, int16_t devindex);

// A length byte (units of 512 bytes) in KB: "32" or "73.5".
void print_length_kb(Console& con, uint8_t length_byte);

}  // namespace vv
