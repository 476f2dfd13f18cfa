// The PC's I/O space: the machine's ports (the cards' control and command
// ports, the delay port 0xEB) and, for the program's A20 routine, the
// keyboard controller and port 92h; the CMOS index port 70h, whose bit 7
// masks NMI.
#pragma once
#include <cstdint>

#include "sim/machine.h"

namespace vv::sim::dospc {

class Ports {
public:
    explicit Ports(Machine& machine) : machine_(machine) {}

    uint32_t in(uint16_t port, int size);
    void out(uint16_t port, int size, uint32_t value);
    // The address line A20: off after the BIOS, as DOS without HIMEM leaves it.
    bool a20() const { return a20_; }
    // The last CMOS index written to port 70h had bit 7 set.
    bool nmi_masked() const { return nmi_masked_; }

private:
    void keyboard_command(uint8_t command);
    void keyboard_data(uint8_t value);
    void set_output_port(uint8_t value);

    Machine& machine_;
    bool a20_ = false;
    bool nmi_masked_ = false;
    bool output_port_next_ = false;  // command D1h: the next data byte is the output port
};

}  // namespace vv::sim::dospc
