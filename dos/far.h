// Addresses outside the program's own pointers: real-mode segment:offset
// pairs for BIOS and DOS buffers, far cells such as video memory, and the
// flat window (a data segment register loaded with 0 and a 32-bit offset).
#pragma once
#include <cstdint>

#include "dos/intcall.h"

namespace vv::dos {

// The segment every pointer of this program is an offset into (DS = SS = ES).
inline uint16_t data_segment() {
    uint16_t seg;
    asm volatile("movw %%ds, %0" : "=r"(seg));
    return seg;
}

// A .COM's code segment starts with its PSP.
inline uint16_t psp_segment() {
    uint16_t seg;
    asm volatile("movw %%cs, %0" : "=r"(seg));
    return seg;
}

struct FarPtr {
    uint16_t seg;
    uint16_t off;  // below 16: a buffer of up to 0xFFF0 bytes fits in its segment
};

// A pointer of this program (an offset from DS, above 64 KB for heap blocks)
// as a normalised segment:offset pair.
inline FarPtr far_from(const void* p, uint16_t ds) {
    const uint32_t linear = static_cast<uint32_t>(ds) * 16 + reinterpret_cast<uintptr_t>(p);
    return FarPtr{static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 0x0F)};
}
inline FarPtr far_from(const void* p) { return far_from(p, data_segment()); }

// Registers for a BIOS or DOS call whose buffers are the program's own.
inline IntRegs regs() {
    IntRegs r;
    r.ds = data_segment();
    r.es = r.ds;
    return r;
}

// GS is free: the compiler never uses it.
inline uint16_t far_peek16(uint16_t seg, uint16_t off) {
    uint16_t value;
    asm volatile("movw %w1, %%gs\n\tmovw %%gs:(%2), %0"
                 : "=r"(value)
                 : "r"(seg), "r"(static_cast<uint32_t>(off))
                 : "memory");
    return value;
}

inline uint8_t far_peek8(uint16_t seg, uint16_t off) {
    uint8_t value;
    asm volatile("movw %w1, %%gs\n\tmovb %%gs:(%2), %0"
                 : "=q"(value)
                 : "r"(seg), "r"(static_cast<uint32_t>(off))
                 : "memory");
    return value;
}

// `count` words from seg:off into the program's own memory: one string
// move, with 32-bit offsets (ES is DS). Video memory read cell by cell
// would cost an emulator a segment load and a memory hook a word.
inline void far_read16s(uint16_t seg, uint16_t off, uint16_t* to, uint16_t count) {
    uint32_t from = off;
    uint32_t left = count;
    asm volatile(
        "movw %w3, %%gs\n\t"
        "addr32 rep movsw %%gs:(%%esi), %%es:(%%edi)"
        : "+S"(from), "+D"(to), "+c"(left)
        : "r"(seg)
        : "memory");
}

inline void far_poke8(uint16_t seg, uint16_t off, uint8_t value) {
    asm volatile("movw %w0, %%gs\n\tmovb %b1, %%gs:(%2)"
                 :
                 : "r"(seg), "q"(value), "r"(static_cast<uint32_t>(off))
                 : "memory");
}

inline void far_poke16(uint16_t seg, uint16_t off, uint16_t value) {
    asm volatile("movw %w0, %%gs\n\tmovw %w1, %%gs:(%2)"
                 :
                 : "r"(seg), "r"(value), "r"(static_cast<uint32_t>(off))
                 : "memory");
}

// The flat window: FS = 0 (Def_ROM_Seg) and a 32-bit physical address.
// Valid only after unreal_start has given FS its 4 GB limit.
// FS = 0 for a run of flat reads in an asm block of their own.
inline void flat_select() { asm volatile("movw %w0, %%fs" : : "r"(0) : "memory"); }

inline uint8_t flat_rd8(uint32_t address) {
    uint8_t value;
    asm volatile("movw %w2, %%fs\n\tmovb %%fs:(%1), %0"
                 : "=q"(value)
                 : "r"(address), "r"(0)
                 : "memory");
    return value;
}

inline uint16_t flat_rd16(uint32_t address) {
    uint16_t value;
    asm volatile("movw %w2, %%fs\n\tmovw %%fs:(%1), %0"
                 : "=r"(value)
                 : "r"(address), "r"(0)
                 : "memory");
    return value;
}

}  // namespace vv::dos
