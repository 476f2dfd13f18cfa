// Finding the cards and choosing one.
#pragma once
#include <cstdint>

#include "app/state.h"

namespace vv {

constexpr uint16_t kDeviceK4 = 0x4B34;
constexpr uint16_t kDeviceK6 = 0x4B36;
constexpr int16_t kMaxCards = 10;

// 0: a card is set up (interactive) or cards were counted (batch); 1: none.
uint8_t CARDEXIST(Run& run);

}  // namespace vv
