#include "sim/dos_pc/ports.h"

#include <cstdio>

#include "sim/dos_pc/cpu.h"

namespace vv::sim::dospc {
namespace {

constexpr uint16_t kKbcData = 0x60;
constexpr uint16_t kKbcCommand = 0x64;  // the status register when read
constexpr uint16_t kSystemControl = 0x92;
constexpr uint16_t kCmosIndex = 0x70;  // bit 7 masks NMI

// Input buffer empty (bit 1 clear), self-test passed, keyboard not locked.
constexpr uint8_t kKbcStatusIdle = 0x14;

constexpr uint8_t kWriteOutputPort = 0xD1;
constexpr uint8_t kA20Off = 0xDD;
constexpr uint8_t kA20On = 0xDF;
constexpr uint8_t kNullCommand = 0xFF;

constexpr uint8_t kResetBit = 0x01;  // output port: 0 resets; port 92h: 1 resets
constexpr uint8_t kA20Bit = 0x02;

[[noreturn]] void unprovided(const char* format, unsigned a, unsigned b = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    throw Unprovided(text);
}

}  // namespace

uint32_t Ports::in(uint16_t port, int size) {
    if (size == 1) {
        if (port == kKbcCommand) return kKbcStatusIdle;
        if (port == kSystemControl) return a20_ ? kA20Bit : 0;
    }
    unprovided("a %u-byte input from port %04Xh is not provided by the emulated PC",
               static_cast<unsigned>(size), port);
}

void Ports::out(uint16_t port, int size, uint32_t value) {
    if (size == 4) {
        machine_.out32(port, value);
        return;
    }
    if (size != 1)
        unprovided("a %u-byte output to port %04Xh is not provided by the emulated PC",
                   static_cast<unsigned>(size), port);
    const auto byte = static_cast<uint8_t>(value);
    switch (port) {
    case kKbcCommand:
        keyboard_command(byte);
        return;
    case kKbcData:
        keyboard_data(byte);
        return;
    case kCmosIndex:
        nmi_masked_ = (byte & 0x80) != 0;
        return;
    case kSystemControl:
        if ((byte & kResetBit) != 0)
            unprovided("a reset through port %02Xh (%02Xh) is not provided by the emulated PC",
                       port, byte);
        a20_ = (byte & kA20Bit) != 0;
        return;
    default:
        machine_.out8(port, byte);
    }
}

void Ports::keyboard_command(uint8_t command) {
    switch (command) {
    case kWriteOutputPort:
        output_port_next_ = true;
        return;
    case kA20Off:
    case kA20On:
        if (!machine_.a20_port92_only()) a20_ = command == kA20On;
        return;
    case kNullCommand:
        return;
    default:
        unprovided("keyboard controller command %02Xh is not provided by the emulated PC",
                   command);
    }
}

void Ports::keyboard_data(uint8_t value) {
    if (!output_port_next_)
        unprovided("data %02Xh for the keyboard is not provided by the emulated PC", value);
    output_port_next_ = false;
    set_output_port(value);
}

void Ports::set_output_port(uint8_t value) {
    if ((value & kResetBit) == 0)
        unprovided("a reset through the keyboard controller (output port %02Xh) is not provided "
                   "by the emulated PC",
                   value);
    if (!machine_.a20_port92_only()) a20_ = (value & kA20Bit) != 0;
}

}  // namespace vv::sim::dospc
