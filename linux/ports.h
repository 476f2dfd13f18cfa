// I/O ports for the card: the ranges the card owns are granted when it is
// selected, with ioperm for exactly those ports (iopl(3) only where ioperm
// fails), and no other port is ever written; the writes themselves are
// single OUT instructions, no system call.
#pragma once
#include <bitset>
#include <cstdint>
#include <string>

namespace vv::lnx {

// The kernel calls behind the grants; tests put recorders in their place.
struct PortCalls {
    int (*ioperm)(unsigned long from, unsigned long num, int turn_on);
    int (*iopl)(int level);
};

PortCalls kernel_port_calls();

class Ports {
public:
    Ports(PortCalls calls, std::string lockdown_path);

    // Makes ports [port, port + count) writable; throws PlatformError with
    // the cause when the kernel refuses.
    void grant(uint16_t port, uint16_t count);
    // Whether the program has taken these ports (iopl opening every port
    // does not make the others the card's).
    bool granted(uint16_t port, uint16_t count) const;

    // A port that was not granted is refused with a PlatformError and never
    // written: it would belong to another device.
    void out8(uint16_t port, uint8_t value) {
        if (!granted(port, 1)) refuse_output(port, 1);
        asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
    }
    void out32(uint16_t port, uint32_t value) {
        if (!granted(port, 4)) refuse_output(port, 4);
        asm volatile("outl %0, %1" : : "a"(value), "Nd"(port));
    }

private:
    std::string refusal(uint16_t port, uint16_t count, int ioperm_errno) const;
    [[noreturn]] static void refuse_output(uint16_t port, uint16_t count);

    PortCalls calls_;
    std::string lockdown_path_;
    bool all_ports_ = false;  // iopl(3) opened every port
    std::bitset<65536> granted_;
};

}  // namespace vv::lnx
