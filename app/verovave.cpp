#include "app/verovave.h"

#include "app/args.h"
#include "app/batch.h"
#include "app/menu.h"
#include "discovery/cardexist.h"
#include "discovery/romnum.h"

namespace vv {

void main_end(Run& run) { run.pf.unreal_close(); }

char VEROVAVE_main(Run& run, int16_t argc, const char* const* argv) {
    run.pf.unreal_start();
    run.Param_Name[0] = '\0';
    if (scan_arguments(run, argc, argv)) {
        main_end(run);
        return 0;
    }
    if (CARDEXIST(run) != 0) {
        main_end(run);
        return 1;
    }
    run.ROM_NUMBER = DEF_ROMNUM(run);
    if (run.ROM_NUMBER == ROM_UNKNOWN) {
        main_end(run);
        return 1;
    }
    return run.Param_Mode != 0 ? batch_driver(run) : menu_loop(run);
}

}  // namespace vv
