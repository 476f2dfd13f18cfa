// Ports and the flat memory window.
#include "dos/a20.h"
#include "dos/far.h"
#include "dos/platform.h"
#include "dos/start.h"
#include "dos/unreal.h"

namespace vv::dos {

void DosPlatform::out8(uint16_t port, uint8_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

void DosPlatform::out32(uint16_t port, uint32_t value) {
    asm volatile("outl %0, %w1" : : "a"(value), "Nd"(port));
}

// The waits and polls run without a call per port write or read: they are
// millions of bus cycles in an update, and under emulation every push of a
// call costs far more than the cycle itself.
void DosPlatform::delay(uint32_t units) {
    if (units == 0) return;
    asm volatile("1:\n\t"
                 "outb %%al, %w2\n\t"
                 "decl %0\n\t"
                 "jnz 1b"
                 : "+r"(units)
                 : "a"(uint8_t{0}), "Nd"(kDelayPort)
                 : "cc");
}

ReadPair DosPlatform::read_pairs(uint32_t address, uint32_t max_pairs, uint8_t stop) {
    uint8_t first, second;
    flat_select();
    asm volatile("1:\n\t"
                 "movb %%fs:(%3), %0\n\t"
                 "movb %%fs:(%3), %1\n\t"
                 "cmpb %0, %1\n\t"
                 "je 2f\n\t"
                 "testb %4, %1\n\t"
                 "jnz 2f\n\t"
                 "decl %2\n\t"
                 "jnz 1b\n"
                 "2:"
                 : "=&q"(first), "=&q"(second), "+r"(max_pairs)
                 : "r"(address), "q"(stop)
                 : "cc", "memory");
    return ReadPair{first, second};
}

// Nothing has touched the card yet: a PC whose A20 stays off is refused
// here, with one line, rather than told that its chip is unknown.
void DosPlatform::unreal_start() {
    a20_ = a20_enable();
    if (a20_ == A20Means::none) {
        static const char kA20Off[] =
            "VEROVAVE cannot switch the A20 address line on: the card's memory cannot be "
            "reached.\r\n";
        write_stdout(kA20Off, sizeof kA20Off - 1);
        exit_program(1);
    }
    ::unreal_start();
}

void DosPlatform::unreal_close() {
    ::unreal_close();
    a20_restore(a20_);
    a20_ = A20Means::found_on;
}

uint8_t DosPlatform::rd8(uint32_t address) { return flat_rd8(address); }
uint16_t DosPlatform::rd16(uint32_t address) { return flat_rd16(address); }

}  // namespace vv::dos
