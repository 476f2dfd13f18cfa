// Memory above 1 MB: the machine's bus, where the cards decode their
// windows and expansion ROMs. Each read the processor makes there is one
// machine read of its size, so a busy chip toggles from one to the next.
// Beyond the HMA a read needs the big segment limits: with them lost it
// never reaches the bus and raises #GP instead (Cpu::limit_fault).
#pragma once
#include <cstdint>
#include <vector>

#include "sim/dos_pc/cpu.h"
#include "sim/dos_pc/ports.h"
#include "sim/machine.h"

namespace vv::sim::dospc {

constexpr uint32_t kHighBase = 0x100000;
constexpr uint64_t kHighSize = 0x100000000ull - kHighBase;
// The first 64 KB above 1 MB (less 16 bytes) that real mode reaches with
// A20 on, as FFFF:0010 to FFFF:FFFF: RAM, not the bus.
constexpr uint32_t kHmaEnd = 0x10FFF0;
// Above it only a segment with a 4 GB limit reaches (unreal mode).
constexpr uint32_t kBeyondRealMode = 0x110000;

class HighMemory final : public MemoryDevice {
public:
    HighMemory(Cpu& cpu, Machine& machine, const Ports& ports);

    uint64_t read(uint64_t offset, unsigned size) override;
    void write(uint64_t offset, unsigned size, uint64_t value) override;

private:
    Cpu& cpu_;
    Machine& machine_;
    const Ports& ports_;
    // Window reads so far, and the counts after which the limits are lost.
    uint64_t bus_reads_ = 0;
    std::vector<uint64_t> limit_losses_;
    size_t next_loss_ = 0;
    std::vector<uint8_t> hma_ = std::vector<uint8_t>(kHmaEnd - kHighBase, 0);
};

}  // namespace vv::sim::dospc
