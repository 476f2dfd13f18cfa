// The address line A20 as boards gate it: the keyboard controller's output
// port (bit 1) and port 92h (bit 1); the line is on when either gate is.
// Some boards wire only port 92h.
#pragma once
#include <cstdint>
#include <string>

#include "sim/machine/machine_config.h"

namespace vv::sim::dospc {

class A20Gates {
public:
    A20Gates(bool keyboard_gates, A20Holder at_start);

    bool a20() const;
    // Port 64h read: the keyboard controller's status.
    uint8_t status() const;
    // Port 60h read: the byte command D0h put in the output buffer.
    uint8_t data_in();
    // Ports 64h and 60h written; `interrupts_on` is the processor's IF.
    void command(uint8_t command, bool interrupts_on);
    void data_out(uint8_t value, bool interrupts_on);
    uint8_t port92() const { return port92_; }
    void set_port92(uint8_t value);

    // What differs from the start: empty when both gates are as found.
    std::string changed_since_start() const;

private:
    void check_interrupts_off(uint8_t written, bool interrupts_on) const;

    bool keyboard_gates_;
    uint8_t output_port_;
    uint8_t port92_;
    uint8_t output_port_at_start_;
    uint8_t port92_at_start_;
    bool output_port_next_ = false;  // command D1h: the next data byte is the output port
    bool output_buffer_full_ = false;  // command D0h: the output port waits at port 60h
};

}  // namespace vv::sim::dospc
