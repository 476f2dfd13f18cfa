// Ports and the flat memory window.
#include "dos/far.h"
#include "dos/platform.h"
#include "dos/unreal.h"

namespace vv::dos {

void DosPlatform::out8(uint16_t port, uint8_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

void DosPlatform::out32(uint16_t port, uint32_t value) {
    asm volatile("outl %0, %w1" : : "a"(value), "Nd"(port));
}

void DosPlatform::unreal_start() { ::unreal_start(); }
void DosPlatform::unreal_close() { ::unreal_close(); }

uint8_t DosPlatform::rd8(uint32_t address) { return flat_rd8(address); }
uint16_t DosPlatform::rd16(uint32_t address) { return flat_rd16(address); }

}  // namespace vv::dos
