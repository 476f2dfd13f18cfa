// The flat memory window (dos/unreal.S) and the processor check
// (dos/cpucheck.S).
#pragma once
#include <cstdint>

extern "C" {
// Opens the window (A20 must be on): DS, ES, FS, GS keep their values and
// get a 4 GB limit, given again after every interrupt call and on a limit
// fault (INT 0Dh hooked); the descriptor-table register points at
// detection_gdt.
void unreal_start();
// Gives back the descriptor-table register, INT 0Dh and the ES, FS, GS of
// unreal_start's time; DS and the general registers keep their values.
void unreal_close();

// 0: an 80386 or later in real mode; 1: an older processor;
// 2: virtual-8086 or protected mode.
uint32_t vv_cpu_check();

extern const uint8_t detection_gdt[24];
extern uint8_t gdt_ptr[6];
extern uint8_t gdt_ptr_sv[6];
extern uint16_t OLD_ES, OLD_GS, OLD_FS;
}
