#include "sim/dos_pc/ports.h"

#include <cstdio>
#include <utility>

#include "sim/dos_pc/cpu.h"

namespace vv::sim::dospc {
namespace {

constexpr uint16_t kPicCommand = 0x20;
constexpr uint16_t kKbcData = 0x60;
constexpr uint16_t kKbcCommand = 0x64;  // the status register when read
constexpr uint16_t kSystemControl = 0x92;

// OCW3: the next read of port 20h gives the request (0Ah) or the in-service
// register (0Bh).
constexpr uint8_t kReadRequests = 0x0A;
constexpr uint8_t kReadInService = 0x0B;

[[noreturn]] void unprovided(const char* format, unsigned a, unsigned b = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    throw Unprovided(text);
}

}  // namespace

Ports::Ports(Machine& machine, std::function<bool()> interrupts_on)
    : machine_(machine),
      interrupts_on_(std::move(interrupts_on)),
      gates_(!machine.a20_port92_only(), machine.dos_pc().a20_at_start),
      cmos_(machine.dos_pc().cmos_index_readable, machine.dos_pc().nmi_masked_at_start) {}

// No interrupt is ever requested or in service: the program runs alone.
uint32_t Ports::in(uint16_t port, int size) {
    cmos_.before_access(port, false);
    if (size == 1) {
        switch (port) {
        case kPicCommand: return 0x00;
        case kKbcCommand: return gates_.status();
        case kKbcData: return gates_.data_in();
        case kSystemControl: return gates_.port92();
        case Cmos::kIndexPort:
        case Cmos::kDataPort: return cmos_.in(port);
        default: break;
        }
    }
    unprovided("a %u-byte input from port %04Xh is not provided by the emulated PC",
               static_cast<unsigned>(size), port);
}

void Ports::out(uint16_t port, int size, uint32_t value) {
    cmos_.before_access(port, true);
    if (size == 4) {
        machine_.out32(port, value);
        return;
    }
    if (size != 1)
        unprovided("a %u-byte output to port %04Xh is not provided by the emulated PC",
                   static_cast<unsigned>(size), port);
    const auto byte = static_cast<uint8_t>(value);
    switch (port) {
    case kPicCommand:
        if (byte != kReadRequests && byte != kReadInService)
            unprovided("interrupt controller command %02Xh is not provided by the emulated PC", byte);
        return;
    case kKbcCommand: return gates_.command(byte, interrupts_on_());
    case kKbcData: return gates_.data_out(byte, interrupts_on_());
    case Cmos::kIndexPort:
    case Cmos::kDataPort: return cmos_.out(port, byte);
    case kSystemControl: return gates_.set_port92(byte);
    default: machine_.out8(port, byte);
    }
}

std::string Ports::changed_since_start() const {
    std::string gates = gates_.changed_since_start();
    if (!gates.empty()) return gates;
    return cmos_.changed_since_start();
}

}  // namespace vv::sim::dospc
