#include "sim/dos_pc/high_memory.h"

#include <cstdio>

namespace vv::sim::dospc {
namespace {

constexpr uint32_t kA20Line = 0x100000;

[[noreturn]] void unprovided(const char* what, uint32_t address, unsigned size) {
    char text[112];
    std::snprintf(text, sizeof text, "%s of %u bytes at %08Xh is not provided by the emulated PC",
                  what, size, address);
    throw Unprovided(text);
}

}  // namespace

HighMemory::HighMemory(Cpu& cpu, Machine& machine, const Ports& ports)
    : cpu_(cpu), machine_(machine), ports_(ports), limit_losses_(machine.dos_pc().limit_losses) {
    cpu_.map_device(kHighBase, kBeyondRealMode - kHighBase, *this);
    cpu_.map_device(kBeyondRealMode, kHighBase + kHighSize - kBeyondRealMode, *this, kHighBase);
    if (!limit_losses_.empty()) cpu_.watch_limits();
}

// With A20 off the address line is held low: an odd megabyte reads the
// even one below it (the first megabyte is RAM).
uint64_t HighMemory::read(uint64_t offset, unsigned size) {
    uint32_t address = static_cast<uint32_t>(kHighBase + offset);
    if (address >= kBeyondRealMode && cpu_.limits_lost()) {
        cpu_.limit_fault();
        return 0;
    }
    if (!ports_.a20()) address &= ~kA20Line;
    if (address < kHighBase) {
        uint64_t value = 0;
        cpu_.read(address, &value, size);
        return value;
    }
    if (address + size <= kHmaEnd) {
        uint64_t value = 0;
        for (unsigned k = 0; k < size; ++k)
            value |= static_cast<uint64_t>(hma_[address - kHighBase + k]) << (8 * k);
        return value;
    }
    if (size != 1 && size != 2) unprovided("a read", address, size);
    const uint64_t value = size == 1 ? machine_.rd8(address) : machine_.rd16(address);
    if (next_loss_ < limit_losses_.size() && ++bus_reads_ == limit_losses_[next_loss_]) {
        ++next_loss_;
        cpu_.lose_limits();
    }
    return value;
}

// The cards' windows are read-only; the HMA is the only RAM above 1 MB.
void HighMemory::write(uint64_t offset, unsigned size, uint64_t value) {
    uint32_t address = static_cast<uint32_t>(kHighBase + offset);
    if (!ports_.a20()) address &= ~kA20Line;
    if (address < kHighBase) {
        cpu_.write(address, &value, size);
        return;
    }
    if (address + size > kHmaEnd) unprovided("a write", address, size);
    for (unsigned k = 0; k < size; ++k)
        hma_[address - kHighBase + k] = static_cast<uint8_t>(value >> (8 * k));
}

}  // namespace vv::sim::dospc
