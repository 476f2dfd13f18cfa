// The result dialogs of the menu and the select-error dialog.
#pragma once
#include <cstdint>

#include "app/state.h"

namespace vv {

void show_backup_result(Run& run, Result result);
void show_update_result(Run& run, Result result);
void show_select_error(Run& run);

}  // namespace vv
