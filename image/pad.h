// Padding an image to whole 16 KB blocks with zero bytes: the one mend an
// option ROM built for a smaller chip needs, since zeros keep its byte sum.
#pragma once
#include "image/facts.h"

namespace vv {

// Why an image cannot be padded into one a card takes; none: it can.
// A sum is never made up: a file whose own bytes do not sum to 0 stays
// refused.
enum class PadRefusal : uint8_t { none, unreadable, no_signature, bad_sum, too_large };

PadRefusal pad_refusal(const ImageFacts& facts);

enum class PadEnd : uint8_t {
    padded,
    in_unreadable,  // the image could not be opened or read as it was examined
    out_exists,     // the new file's name is taken: nothing is ever written over
    out_failed,     // the new file could not be created or written; none is left
    no_memory,
};

// Writes `out`, a new file: the bytes of the image `in`, whose facts were
// examined and found paddable, then zero bytes to whole 16 KB blocks.
PadEnd pad_image(Platform& pf, const char* in, const char* out, const ImageFacts& facts);

}  // namespace vv
