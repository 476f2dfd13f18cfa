// The emulator's own prompt (Ctrl-]): what it answers to a typed line, and
// what that does to the drive.
#include <gtest/gtest.h>

#include "sim/prompt.h"
#include "tests/sim/bus.h"

namespace vv::sim::test {
namespace {

struct Typed {
    const char* line;
    const char* answer;
    uint8_t read_status;  // of drive A: afterwards, which starts ready (06h: a diskette changed)
};

TEST(MachinePrompt, TakesTheKeyScriptsEventsInEitherCase) {
    const Typed table[] = {
        {"disk A none", "drive A: none", 0x80},
        {"disk a none", "drive A: none", 0x80},
        {"  disk a write-protected ", "drive A: write-protected", 0x06},
        {"disk a error 0x10", "drive A: error", 0x10},
        {"disk b none", "drive B: none", 0x00},
        {"disk c none", "unknown command (type help)", 0x00},
        {"disk a wet", "unknown disk state (type help)", 0x00},
    };
    for (const Typed& t : table) {
        MachineConfig cfg = machine_with({});
        cfg.diskettes[0] = {DiskState::ready, 0};
        cfg.diskettes[1] = {DiskState::ready, 0};
        Machine m(cfg);
        MachinePrompt prompt(m);
        EXPECT_EQ(prompt.run(t.line), t.answer) << t.line;
        uint8_t sector[512] = {};
        EXPECT_EQ(m.disk_read(0, 0, 1, 1, sector).status, t.read_status) << t.line;
    }
}

}  // namespace
}  // namespace vv::sim::test
