#include "app/batch.h"

#include "app/verovave.h"
#include "app/operations.h"
#include "flash/flashsub.h"

namespace vv {
namespace {

constexpr const char* kResultLines[] = {
    "Pass!\n\n",
    "Fail: User break!\n",
    "Fail: Error opening file!\n",
    "Fail: Invalid file!\n",
    "Fail: Disk error!\n",
    "Fail: Lowlevel hardware error!\n",
    "Fail: Invalid disk!\n",
};

}  // namespace

char batch_driver(Run& run) {
    for (int16_t devindex = 0; devindex < run.cards.DeviceCount; ++devindex) {
        // A signal is held for the whole card, so that its result line is
        // written before the program ends and the cards after it are left
        // alone; it takes effect when the hold ends.
        run.pf.flash_busy(true);
        if (run.Verbose_Mode != 0)
            run.con.cprintf("Updating card %d of %d..", devindex + 1, run.cards.DeviceCount);
        // A card that cannot be set up would leave the last card's ports and
        // window in place: its update would program that card again.
        Result result = Result::RES_HW_ERROR;
        if (flash_setup(run.flash, static_cast<uint16_t>(run.cards.DeviceID),
                        static_cast<uint16_t>(devindex)) == 0)
            result = update_card(run);
        const uint8_t code = static_cast<uint8_t>(result);
        if (run.Verbose_Mode != 0 && code < sizeof kResultLines / sizeof kResultLines[0])
            run.con.printf("%s", kResultLines[code]);
        run.pf.flash_busy(false);
        if (result != Result::RES_PASS) {
            main_end(run);
            return static_cast<char>(code + 1);
        }
    }
    main_end(run);
    return 0;
}

}  // namespace vv
