// Finding the cards and choosing one.
#pragma once
#include <cstdint>

#include "discovery/report.h"
#include "flash/card.h"

namespace vv {

constexpr int16_t kMaxCards = 10;

// The cards found: one model, how many, and the one chosen to work on.
struct Cards {
    int16_t DeviceID = 0;
    int16_t DeviceCount = 0;
    int16_t Card_Index = 0;  // 0-based PCI index among DeviceID's cards
};

// What the search came to, told to the report already.
enum class [[nodiscard]] CardSearch : uint8_t {
    ready = 0,  // the chosen card is set up in fl (in batch mode, the last one counted)
    // No card, both models, no PCI BIOS, a card without ports or window or
    // with decoding off, one in use, or the user left.
    none = 1,
    // A card whose configuration could not be read or written: a hardware error.
    setup_failed = 2,
};

CardSearch CARDEXIST(Flash fl, Report& report, Cards& cards);

}  // namespace vv
