// How a host program ends after a signal stopped the core: the user learns
// what the flash holds, and the shell sees the signal.
#pragma once
#include <string>

#include "app/state.h"

namespace vv::host {

// One line for standard error: what the last backup or update of this run
// did to the card, or that none reached it.
std::string last_flash_note(const Run& run);

// main_end from a host's handler, run to its end whatever the front end
// throws on the way (a second signal while a line is written): main_end
// crosses off each undo step before it tries it, so none runs twice.
// Returns main_end's code.
int end_run(Run& run, int code);

// Ends the process by `sig` with its default action. Returns, with the exit
// code 128 + sig, only for a stop signal or one that cannot be delivered.
int end_by_signal(int sig);

}  // namespace vv::host
