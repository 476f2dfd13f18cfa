// Keys a test hands out one per key wait, for the fake platform and the
// null front end alike; a wait past the last key throws OutOfKeys.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "seam/platform.h"

namespace vv::test {

struct OutOfKeys {};

struct KeyList {
    std::deque<uint16_t> keys;
    std::vector<KeyWait> waits;  // every wait, the one that ran out too

    uint16_t next_key(KeyWait kind) {
        waits.push_back(kind);
        if (keys.empty()) throw OutOfKeys{};
        const uint16_t k = keys.front();
        keys.pop_front();
        return k;
    }
    // Each character as the key that types it (scan code 0).
    void type(const std::string& text) {
        for (char c : text) keys.push_back(static_cast<uint16_t>(static_cast<uint8_t>(c)));
    }
};

}  // namespace vv::test
