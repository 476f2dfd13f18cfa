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

// CARDEXIST's answer for a card whose configuration could not be read or
// written: a hardware error, reported.
constexpr uint8_t kCardSetupFailed = 2;

// 0: the chosen card is set up in fl (in batch mode, the last one counted);
// 1: no card, both models, or the user left; kCardSetupFailed.
uint8_t CARDEXIST(Flash fl, Report& report, Cards& cards);

}  // namespace vv
