// Interactive mode: the main screen, the menu loop and the result dialogs.
#pragma once
#include "app/state.h"

namespace vv {

void DISPLAY_M(Run& run);
// Leaves only through choice "3": reset screen, main_end, exit code 0.
char menu_loop(Run& run);

}  // namespace vv
