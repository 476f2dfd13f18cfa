// How a host program ends after a signal stopped the core: the user learns
// what the flash holds, and the shell sees the signal.
#pragma once
#include <string>

#include "app/state.h"

namespace vv::host {

// One line for standard error: what the last backup or update of this run
// did to the card, or that none reached it.
std::string last_flash_note(const Run& run);

// Ends the process by `sig` with its default action. Returns, with the exit
// code 128 + sig, only for a stop signal or one that cannot be delivered.
int end_by_signal(int sig);

}  // namespace vv::host
