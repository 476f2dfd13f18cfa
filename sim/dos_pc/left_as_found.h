// What a DOS program must leave as it found it, checked when it has ended:
// the interrupt vectors (DOS itself puts back 22h to 24h), each card's
// command register, expansion ROM base register and control port, the A20
// gates and the NMI mask. IRQ5's owner, whose vector 0Dh is also the
// processor's limit fault, must never have been called: IRQ5 is never
// raised here.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/dos_pc/cpu.h"
#include "sim/dos_pc/ports.h"
#include "sim/machine.h"

namespace vv::sim::dospc {

class LeftAsFound {
public:
    LeftAsFound(Cpu& cpu, Machine& machine);

    // The first thing not as found, in words; empty when all is.
    std::string first_change(Cpu& cpu, Machine& machine, const Ports& ports,
                             uint32_t irq5_calls) const;

private:
    struct CardRegisters {
        uint16_t command, rom_low, rom_high;
        uint8_t control;
    };
    static CardRegisters registers_of(Machine& machine, size_t card);

    std::array<uint32_t, 256> vectors_{};
    std::vector<CardRegisters> cards_;
};

}  // namespace vv::sim::dospc
