#include "app/verovave.h"

#include "app/args.h"
#include "app/batch.h"
#include "app/examine.h"
#include "app/list.h"
#include "app/menu.h"
#include "app/operations.h"
#include "flash/flashsub.h"

namespace vv {
namespace {

char end_with(Run& run, char code) {
    main_end(run);
    return code;
}

}  // namespace

void main_end(Run& run) {
    // A way out that skipped the disable (an ESC, a signal, a failure before
    // flash access) must not leave the card decoding its ROM.
    if (run.fs.rom_base_set) flash_disable_flash_memory_access(run.flash);
    run.pf.unreal_close();
}

char VEROVAVE_main(Run& run, int16_t argc, const char* const* argv) {
    run.pf.unreal_start();
    run.Param_Name[0] = '\0';
    if (scan_arguments(run, argc, argv)) return end_with(run, 0);
    if (!backup_spares_image(run)) return end_with(run, exit_code(Result::RES_OPEN_FAIL));
    if (find_cards(run) != 0) {
        // An image can be judged against every ROM size when there is no
        // card to judge it against; two models in one PC end any run.
        if (run.task == Task::examine && !run.batch.saw_both_models())
            return end_with(run, examine_image(run, false));
        return end_with(run, 1);
    }
    // Neither needs the chip identified: an unknown one is listed as such.
    if (run.task == Task::list) return end_with(run, list_cards(run));
    if (run.task == Task::examine) return end_with(run, examine_image(run, true));
    if (!backup_name_ready(run))
        return end_with(run, exit_code(Result::RES_OPEN_FAIL));
    if (identify_card(run) == RomNumber::ROM_UNKNOWN) return end_with(run, 1);
    return run.scripted() ? batch_driver(run) : menu_loop(run);
}

}  // namespace vv
