// Batch mode: the image of "/f" into every card, the backups of "/b" (each
// before its card's update), or the comparison of "/c"; results as exit
// codes.
#pragma once
#include "app/exit_codes.h"
#include "app/state.h"

namespace vv {

// Before the first card is touched in a run with /b: every card's backup
// name (which, for several cards, must carry the card number's mark) and
// the image name of /f, each as it can be opened. False, the run ends,
// when one cannot.
bool names_ready(Run& run);

// A backup must not overwrite the image it comes before: false (the run
// ends with its own line) when a backup name leads to the file of /f.
bool backup_spares_image(Run& run);

// Ends through main_end; returns the exit code.
char batch_driver(Run& run);

}  // namespace vv
