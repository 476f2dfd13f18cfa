// The emulated PC's A20 gate as boards differ: most let the keyboard
// controller and port 92h switch it, some only port 92h; and the rules it
// holds a program to, as real boards do without saying so.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sim/dos_pc/cpu.h"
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
                      GateCase{"either_gate_holds_it", false, kPort92OnThenKeyboardOff, true},
                      GateCase{"keyboard_off_not_wired", true, kPort92OnThenKeyboardOff, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct RuleCase {
    const char* name;
    MachineConfig config;
    bool interrupts_on;
    // Writes (port, byte); a port with no byte (-1) is read.
    std::vector<std::pair<uint16_t, int>> accesses;
    const char* broken;  // part of the finding; nullptr: no finding, nothing left changed
    int last_read = -1;  // what the last read gave, when checked
};

MachineConfig board(A20Holder a20, bool nmi_masked = false, bool readable = true) {
    MachineConfig c;
    c.dos_pc.a20_at_start = a20;
    c.dos_pc.nmi_masked_at_start = nmi_masked;
    c.dos_pc.cmos_index_readable = readable;
    return c;
}

class PcRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PcRule, IsHeldOrBrokenAsOnARealBoard) {
    const RuleCase& c = GetParam();
    Machine machine(c.config);
    const bool interrupts_on = c.interrupts_on;
    Ports ports(machine, [interrupts_on] { return interrupts_on; });
    std::string finding;
    int last = -1;
    try {
        for (const auto& [port, byte] : c.accesses) {
            if (byte < 0)
                last = static_cast<int>(ports.in(port, 1));
            else
                ports.out(port, 1, static_cast<uint32_t>(byte));
        }
        finding = ports.changed_since_start();
    } catch (const Finding& f) {
        finding = f.what();
    }
    if (c.broken == nullptr) {
        EXPECT_EQ(finding, "");
    } else {
        EXPECT_NE(finding.find(c.broken), std::string::npos) << finding;
    }
    if (c.last_read >= 0) {
        EXPECT_EQ(last, c.last_read);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PcRule,
    ::testing::Values(
        RuleCase{"cmos_index_then_data", board(A20Holder::none), false,
                 {{0x70, 0x8D}, {0x71, -1}, {0x70, 0x0D}, {0x71, -1}}, nullptr, 0x80},
        RuleCase{"cmos_index_written_twice", board(A20Holder::none), false,
                 {{0x70, 0x8D}, {0x70, 0x0D}}, "next access was a write to port 70"},
        RuleCase{"cmos_index_then_another_port", board(A20Holder::none), false,
                 {{0x70, 0x8D}, {0xEB, 0}}, "not port 71h"},
        RuleCase{"cmos_index_last", board(A20Holder::none), false, {{0x70, 0x0D}},
                 "71h never accessed"},
        RuleCase{"nmi_left_masked", board(A20Holder::none), false, {{0x70, 0x8D}, {0x71, -1}},
                 "NMI is left masked"},
        RuleCase{"nmi_left_on", board(A20Holder::none, true), false, {{0x70, 0x0D}, {0x71, -1}},
                 "NMI is left on"},
        RuleCase{"cmos_index_reads_back", board(A20Holder::none, true), false, {{0x70, -1}},
                 nullptr, 0x8D},
        RuleCase{"cmos_index_write_only", board(A20Holder::none, false, false), false,
                 {{0x70, -1}}, nullptr, 0xFF},
        RuleCase{"output_port_read", board(A20Holder::keyboard), false,
                 {{0x64, 0xD0}, {0x64, -1}, {0x60, -1}}, nullptr, 0xDF},
        RuleCase{"output_port_put_back", board(A20Holder::none), false,
                 {{0x64, 0xD1}, {0x60, 0xDF}, {0x64, 0xD1}, {0x60, 0xDD}}, nullptr},
        RuleCase{"output_port_left_on", board(A20Holder::none), false,
                 {{0x64, 0xD1}, {0x60, 0xDF}}, "output port is DFh, DDh at start"},
        RuleCase{"output_port_written_with_interrupts_on", board(A20Holder::none), true,
                 {{0x64, 0xD1}}, "with interrupts on"},
        RuleCase{"output_port_read_with_interrupts_on", board(A20Holder::none), true,
                 {{0x64, 0xD0}}, "with interrupts on"},
        RuleCase{"port92_left_off", board(A20Holder::port92), false, {{0x92, 0x00}},
                 "port 92h is 00h, 02h at start"},
        RuleCase{"in_service_register", board(A20Holder::none), false, {{0x20, 0x0B}, {0x20, -1}},
                 nullptr, 0x00}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vv::sim::dospc
