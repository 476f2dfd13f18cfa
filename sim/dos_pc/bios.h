// The BIOS services the program calls: the diskettes (INT 13h), the
// keyboard (INT 16h) and the PCI BIOS (INT 1Ah), on the machine's drives
// and bus. Each machine call is one BIOS call, so the trace is the same as
// the built-in program's.
#pragma once
#include <cstdint>
#include <functional>

#include "sim/dos_pc/cpu.h"
#include "sim/machine.h"

namespace vv::sim::dospc {

class Bios {
public:
    // `wait_key` blocks for one key and gives its BIOS key word.
    Bios(Cpu& cpu, Machine& machine, std::function<uint16_t()> wait_key)
        : cpu_(cpu), machine_(machine), wait_key_(std::move(wait_key)) {}

    void int13(Regs& r);
    void int15(Regs& r);
    void int16(Regs& r);
    void int1a(Regs& r);

private:
    void pci(Regs& r);

    Cpu& cpu_;
    Machine& machine_;
    std::function<uint16_t()> wait_key_;
};

}  // namespace vv::sim::dospc
