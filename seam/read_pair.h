// The last two reads of a chip's status poll.
#pragma once
#include <cstdint>

namespace vv {

struct ReadPair {
    uint8_t first;
    uint8_t second;
};

}  // namespace vv
