// The PC's I/O space: the machine's ports (the cards' control and command
// ports, the delay port 0xEB); the A20 gates (keyboard controller, port
// 92h); the RT/CMOS RAM with the NMI mask; the interrupt controller's
// in-service register.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "sim/dos_pc/a20_gates.h"
#include "sim/dos_pc/cmos.h"
#include "sim/machine.h"

namespace vv::sim::dospc {

class Ports {
public:
    // `interrupts_on` tells the processor's IF at an access that depends on it.
    explicit Ports(Machine& machine, std::function<bool()> interrupts_on = [] { return false; });

    uint32_t in(uint16_t port, int size);
    void out(uint16_t port, int size, uint32_t value);
    bool a20() const { return gates_.a20(); }
    bool nmi_masked() const { return cmos_.nmi_masked(); }

    // What the program left changed on the board: empty when nothing.
    std::string changed_since_start() const;

private:
    Machine& machine_;
    std::function<bool()> interrupts_on_;
    A20Gates gates_;
    Cmos cmos_;
};

}  // namespace vv::sim::dospc
