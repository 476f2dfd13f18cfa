// How a run ends: the one map from what happened to the exit code a script
// reads.
#pragma once
#include "image/result.h"

namespace vv {

// Help or version written, the task done, every card passed.
constexpr char kExitDone = 0;
// No card to work on (none, both models, no PCI BIOS, one the firmware
// left unconfigured, in use, the user left), or a chip that no family knows.
constexpr char kExitNoCard = 1;

// An operation's result: its number plus one.
constexpr char exit_code(Result result) { return static_cast<char>(static_cast<uint8_t>(result) + 1); }

// A card's configuration or chip that cannot be worked with.
constexpr char kExitHardwareError = exit_code(Result::RES_HW_ERROR);

// Under /c a card does not hold the image.
constexpr char kCardDiffers = 8;

// Switches of tasks that do not go together: nothing was done.
constexpr char kExitTasksApart = 9;

}  // namespace vv
