#include "app/menu.h"

#include "app/verovave.h"

namespace vv {

void DISPLAY_M(Run&) {}

char menu_loop(Run& run) {
    reset_screen(run.con);
    main_end(run);
    return 0;
}

}  // namespace vv
