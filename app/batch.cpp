#include "app/batch.h"

#include "app/verovave.h"
#include "flash/flashsub.h"
#include "image/update.h"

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
    for (int16_t devindex = 0; devindex < run.DeviceCount; ++devindex) {
        // A signal is held for the whole card, so that its result line is
        // written before the program ends and the cards after it are left
        // alone; it takes effect when the hold ends.
        run.pf.flash_busy(true);
        if (run.Verbose_Mode != 0)
            run.con.cprintf("Updating card %d of %d..", devindex + 1, run.DeviceCount);
        // A card that cannot be set up would leave the last card's ports and
        // window in place: its update would program that card again.
        uint8_t result = RES_HW_ERROR;
        if (flash_setup(run, static_cast<uint16_t>(run.DeviceID), static_cast<uint16_t>(devindex)) == 0)
            result = UPDATE(run);
        if (run.Verbose_Mode != 0 && result <= RES_INVALID_DISK)
            run.con.printf("%s", kResultLines[result]);
        run.pf.flash_busy(false);
        if (result != RES_PASS) {
            main_end(run);
            return static_cast<char>(result + 1);
        }
    }
    main_end(run);
    return 0;
}

}  // namespace vv
