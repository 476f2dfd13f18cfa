#include "app/verovave.h"

#include "app/args.h"
#include "app/batch.h"
#include "app/menu.h"
#include "app/operations.h"
#include "flash/flashsub.h"

namespace vv {

void main_end(Run& run) {
    // A way out that skipped the disable (an ESC, a signal, a failure before
    // flash access) must not leave the card decoding its ROM.
    if (run.fs.rom_base_set) flash_disable_flash_memory_access(run.flash);
    run.pf.unreal_close();
}

char VEROVAVE_main(Run& run, int16_t argc, const char* const* argv) {
    run.pf.unreal_start();
    run.Param_Name[0] = '\0';
    if (scan_arguments(run, argc, argv)) {
        main_end(run);
        return 0;
    }
    if (find_cards(run) != 0) {
        main_end(run);
        return 1;
    }
    if (identify_card(run) == RomNumber::ROM_UNKNOWN) {
        main_end(run);
        return 1;
    }
    return run.Param_Mode != 0 ? batch_driver(run) : menu_loop(run);
}

}  // namespace vv
