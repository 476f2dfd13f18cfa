#include "sim/dos_pc/a20_gates.h"

#include <cstdio>

#include "sim/dos_pc/cpu.h"

namespace vv::sim::dospc {
namespace {

// Input buffer empty (bit 1 clear), self-test passed, keyboard not locked;
// bit 0 while a byte waits in the output buffer.
constexpr uint8_t kStatusIdle = 0x14;
constexpr uint8_t kOutputBufferFull = 0x01;

constexpr uint8_t kReadOutputPort = 0xD0;
constexpr uint8_t kWriteOutputPort = 0xD1;
constexpr uint8_t kA20OffCommand = 0xDD;  // some controllers' shortcuts
constexpr uint8_t kA20OnCommand = 0xDF;
constexpr uint8_t kNullCommand = 0xFF;

// The output port of a running PC: bit 0 high (a 0 resets), bit 1 the gate.
constexpr uint8_t kOutputPortOff = 0xDD;
constexpr uint8_t kResetBit = 0x01;  // output port: 0 resets; port 92h: 1 resets
constexpr uint8_t kA20Bit = 0x02;

[[noreturn]] void unprovided(const char* format, unsigned value) {
    char text[112];
    std::snprintf(text, sizeof text, format, value);
    throw Unprovided(text);
}

}  // namespace

A20Gates::A20Gates(bool keyboard_gates, A20Holder at_start)
    : keyboard_gates_(keyboard_gates),
      output_port_(at_start == A20Holder::keyboard ? kOutputPortOff | kA20Bit : kOutputPortOff),
      port92_(at_start == A20Holder::port92 ? kA20Bit : 0),
      output_port_at_start_(output_port_),
      port92_at_start_(port92_) {}

bool A20Gates::a20() const {
    return (keyboard_gates_ && (output_port_ & kA20Bit) != 0) || (port92_ & kA20Bit) != 0;
}

uint8_t A20Gates::status() const {
    return output_buffer_full_ ? kStatusIdle | kOutputBufferFull : kStatusIdle;
}

uint8_t A20Gates::data_in() {
    if (!output_buffer_full_)
        throw Unprovided("a read of port 60h with nothing in the keyboard controller's output "
                         "buffer is not provided by the emulated PC");
    output_buffer_full_ = false;
    return output_port_;
}

// The keyboard's interrupt handler talks to the controller too (its LED
// command EDh): between a command and its data byte, one of its bytes
// would become the output port, or take the byte D0h put out.
void A20Gates::check_interrupts_off(uint8_t written, bool interrupts_on) const {
    if (!interrupts_on) return;
    char text[192];
    std::snprintf(text, sizeof text,
                  "the program wrote %02Xh to the keyboard controller with interrupts on: the "
                  "keyboard's interrupt handler can come between command %02Xh and its data byte",
                  written, output_port_next_ ? kWriteOutputPort : written);
    throw Finding(text);
}

void A20Gates::command(uint8_t command, bool interrupts_on) {
    if (output_port_next_)
        unprovided("keyboard controller command %02Xh before the data byte of command D1h is "
                   "not provided by the emulated PC",
                   command);
    switch (command) {
    case kReadOutputPort:
        check_interrupts_off(command, interrupts_on);
        output_buffer_full_ = true;
        return;
    case kWriteOutputPort:
        check_interrupts_off(command, interrupts_on);
        output_port_next_ = true;
        return;
    case kA20OffCommand:
    case kA20OnCommand:
        output_port_ = command == kA20OnCommand ? static_cast<uint8_t>(output_port_ | kA20Bit)
                                                : static_cast<uint8_t>(output_port_ & ~kA20Bit);
        return;
    case kNullCommand:
        return;
    default:
        unprovided("keyboard controller command %02Xh is not provided by the emulated PC", command);
    }
}

void A20Gates::data_out(uint8_t value, bool interrupts_on) {
    if (!output_port_next_)
        unprovided("data %02Xh for the keyboard is not provided by the emulated PC", value);
    check_interrupts_off(value, interrupts_on);
    output_port_next_ = false;
    if ((value & kResetBit) == 0)
        unprovided("a reset through the keyboard controller (output port %02Xh) is not provided "
                   "by the emulated PC",
                   value);
    output_port_ = value;
}

void A20Gates::set_port92(uint8_t value) {
    if ((value & kResetBit) != 0)
        unprovided("a reset through port 92h (%02Xh) is not provided by the emulated PC", value);
    port92_ = value;
}

std::string A20Gates::changed_since_start() const {
    char text[160];
    if (output_port_ != output_port_at_start_) {
        std::snprintf(text, sizeof text,
                      "the keyboard controller's output port is %02Xh, %02Xh at start (A20 gate %s)",
                      output_port_, output_port_at_start_,
                      (output_port_ & kA20Bit) != 0 ? "left on" : "left off");
        return text;
    }
    if (port92_ != port92_at_start_) {
        std::snprintf(text, sizeof text, "port 92h is %02Xh, %02Xh at start (A20 gate %s)", port92_,
                      port92_at_start_, (port92_ & kA20Bit) != 0 ? "left on" : "left off");
        return text;
    }
    return {};
}

}  // namespace vv::sim::dospc
