// Software interrupts from C++ (dos/intcall.S).
#pragma once
#include <cstdint>

namespace vv::dos {

struct IntRegs {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
    uint32_t esi = 0;
    uint32_t edi = 0;
    uint16_t ds = 0;  // for DS:DX and ES:BX buffers
    uint16_t es = 0;
    uint16_t flags = 0;  // after the call
    uint16_t pad = 0;

    uint8_t ah() const { return static_cast<uint8_t>(eax >> 8); }
    uint16_t ax() const { return static_cast<uint16_t>(eax); }
    bool carry() const { return (flags & 0x0001) != 0; }
};
static_assert(sizeof(IntRegs) == 32);

}  // namespace vv::dos

extern "C" {
void vv_int10(vv::dos::IntRegs* r);
void vv_int13(vv::dos::IntRegs* r);
void vv_int15(vv::dos::IntRegs* r);
void vv_int16(vv::dos::IntRegs* r);
void vv_int1a(vv::dos::IntRegs* r);
void vv_int21(vv::dos::IntRegs* r);
void vv_int2f(vv::dos::IntRegs* r);
}
