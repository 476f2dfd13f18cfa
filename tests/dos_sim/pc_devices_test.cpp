// The emulated PC's A20 gate as boards differ: most let the keyboard
// controller and port 92h switch it, some only port 92h.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sim/dos_pc/ports.h"
#include "sim/machine.h"

namespace vv::sim::dospc {
namespace {

struct GateCase {
    const char* name;
    bool port92_only;
    std::vector<std::pair<uint16_t, uint8_t>> outputs;  // port, byte
    bool a20;
};

class A20Gate : public ::testing::TestWithParam<GateCase> {};

TEST_P(A20Gate, FollowsTheBoardsWiring) {
    const GateCase& c = GetParam();
    MachineConfig config;
    config.a20_port92_only = c.port92_only;
    Machine machine(config);
    Ports ports(machine);
    for (const auto& [port, byte] : c.outputs) ports.out(port, 1, byte);
    EXPECT_EQ(ports.a20(), c.a20);
    EXPECT_EQ(ports.in(0x92, 1) & 0x02, c.a20 ? 0x02u : 0u);
}

// Output port D1h with DFh (gate on) or DDh (gate off); port 92h bit 1.
const std::vector<std::pair<uint16_t, uint8_t>> kKeyboardOn = {{0x64, 0xD1}, {0x60, 0xDF}, {0x64, 0xFF}};
const std::vector<std::pair<uint16_t, uint8_t>> kPort92OnThenKeyboardOff = {
    {0x92, 0x02}, {0x64, 0xD1}, {0x60, 0xDD}};

INSTANTIATE_TEST_SUITE_P(
    Table, A20Gate,
    ::testing::Values(GateCase{"off_at_start", false, {}, false},
                      GateCase{"keyboard_on", false, kKeyboardOn, true},
                      GateCase{"keyboard_not_wired", true, kKeyboardOn, false},
                      GateCase{"port92_on", true, {{0x92, 0x02}}, true},
                      GateCase{"keyboard_off_wins", false, kPort92OnThenKeyboardOff, false},
                      GateCase{"keyboard_off_not_wired", true, kPort92OnThenKeyboardOff, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vv::sim::dospc
