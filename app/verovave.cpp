#include "app/verovave.h"

#include "app/args.h"
#include "app/batch.h"
#include "app/examine.h"
#include "app/exit_codes.h"
#include "app/json_report.h"
#include "app/list.h"
#include "app/log.h"
#include "app/menu.h"
#include "app/operations.h"
#include "app/pad.h"
#include "app/texts.h"
#include "flash/flashsub.h"

namespace vv {
namespace {

char end_with(Run& run, char code) { return main_end(run, code); }

}  // namespace

char main_end(Run& run, char code) {
    // The search set up every card it counted, and a way out may have
    // skipped the disable (an ESC, a signal, a failure): every card goes
    // back as found.
    const bool put_back = flash_put_back_cards(run.flash);
    run.pf.unreal_close();
    if (put_back) return code;
    for (uint8_t k = 0; k < run.fs.touched_count; ++k) {
        TouchedCard& t = run.fs.touched[k];
        if (t.not_put_back == kNoRegister) continue;
        const uint16_t reg = t.not_put_back;
        t.not_put_back = kNoRegister;  // said once, whatever comes through here again
        run.con.eprintf(text::not_put_back, t.busdevfun >> 8, (t.busdevfun >> 3) & 0x1F,
                        t.busdevfun & 0x7, reg);
    }
    return kExitHardwareError;
}

namespace {

// /n's number into only_card; false, said on standard error, when it is
// no card's number or goes with no task.
bool card_number_taken(Run& run) {
    const char* given = run.options.Card_Param;
    if (!run.scripted() || run.task == Task::pad) {
        run.con.eprintf(text::card_needs_task);  // the menu chooses a card itself
        return false;
    }
    int16_t number = 0;
    for (const char* c = given; *c != '\0' && number <= kMaxCards; ++c)
        number = *c >= '0' && *c <= '9' ? static_cast<int16_t>(number * 10 + (*c - '0')) : kMaxCards + 1;
    if (given[0] == '\0' || number < 1 || number > kMaxCards) {
        run.con.eprintf(text::card_number, kMaxCards, given);
        return false;
    }
    run.only_card = static_cast<int16_t>(number - 1);
    return true;
}

// The run after its command line was scanned into a task.
char run_task(Run& run) {
    // A file's task: no card is looked for.
    if (run.task == Task::pad) return end_with(run, pad_image_file(run));
    if (run.task == Task::examine) {
        // A file's facts need no rights: judged against every ROM size.
        const char* why = run.pf.cards_out_of_reach();
        if (why != nullptr) return end_with(run, examine_image(run, false, why));
    }
    if (!backup_spares_image(run)) return end_with(run, exit_code(Result::RES_OPEN_FAIL));
    // Before any card is touched: a run whose record cannot be kept is not made.
    if (!open_log(run)) return end_with(run, exit_code(Result::RES_OPEN_FAIL));
    const CardSearch found = find_cards(run);
    if (found == CardSearch::setup_failed) return end_with(run, kExitHardwareError);
    if (found != CardSearch::ready) {
        // An image can be judged against every ROM size when there is no
        // card to judge it against; two models in one PC end any run.
        if (run.task == Task::examine && !run.batch.saw_both_models())
            return end_with(run, examine_image(run, false));
        return end_with(run, kExitNoCard);
    }
    if (run.only_card >= run.cards.DeviceCount) {
        run.con.eprintf(text::card_not_there, run.only_card + 1, run.cards.DeviceCount);
        return end_with(run, kExitNoCard);
    }
    // Neither needs the chip identified: an unknown one is listed as such.
    if (run.task == Task::list) return end_with(run, list_cards(run));
    if (run.task == Task::examine) return end_with(run, examine_image(run, true));
    if (!names_ready(run))
        return end_with(run, exit_code(Result::RES_OPEN_FAIL));
    if (identify_card(run) == RomNumber::ROM_UNKNOWN)
        return end_with(run, run.fs.failed_register != kNoRegister ? kExitHardwareError : kExitNoCard);
    return run.scripted() ? batch_driver(run) : menu_loop(run);
}

}  // namespace

char VEROVAVE_main(Run& run, int16_t argc, const char* const* argv) {
    run.pf.unreal_start();
    run.options.Param_Name[0] = '\0';
    const ScanEnd scan = scan_arguments(run, argc, argv);
    if (scan == ScanEnd::done) return end_with(run, kExitDone);
    const bool json = run.options.Json_Mode != 0;
    if (json) run.con.quiet_stdout();
    char code = kExitTasksApart;
    if (scan == ScanEnd::refused) {
        code = end_with(run, kExitTasksApart);
    } else if (json && !run.scripted()) {
        run.con.eprintf(text::json_needs_task);  // the menu has no results to give
        code = end_with(run, kExitTasksApart);
    } else if (run.options.Card_Param != nullptr && !card_number_taken(run)) {
        code = end_with(run, kExitTasksApart);
    } else {
        code = run_task(run);
    }
    close_log(run);
    if (json) json_end(run, code);
    return code;
}

}  // namespace vv
