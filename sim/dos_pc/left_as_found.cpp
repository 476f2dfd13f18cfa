#include "sim/dos_pc/left_as_found.h"

#include <cstdio>

namespace vv::sim::dospc {
namespace {

constexpr uint16_t kCommand = 0x04;
constexpr uint16_t kRomBaseLow = 0x30;
constexpr uint16_t kRomBaseHigh = 0x32;

}  // namespace

LeftAsFound::LeftAsFound(Cpu& cpu, Machine& machine) {
    for (unsigned n = 0; n < vectors_.size(); ++n) vectors_[n] = cpu.vector(static_cast<uint8_t>(n));
    for (size_t k = 0; k < machine.card_count(); ++k) cards_.push_back(registers_of(machine, k));
}

LeftAsFound::CardRegisters LeftAsFound::registers_of(Machine& machine, size_t card) {
    const PciCard& c = machine.card(card);
    CardRegisters r{};
    c.config_read(kCommand, &r.command);
    c.config_read(kRomBaseLow, &r.rom_low);
    c.config_read(kRomBaseHigh, &r.rom_high);
    r.control = c.control();
    return r;
}

std::string LeftAsFound::first_change(Cpu& cpu, Machine& machine, const Ports& ports,
                                      uint32_t irq5_calls) const {
    char text[192];
    if (irq5_calls != 0) {
        std::snprintf(text, sizeof text,
                      "IRQ5's handler (vector 0Dh) was called %u time(s) though IRQ5 was never "
                      "raised: the program handed it a fault of its own",
                      irq5_calls);
        return text;
    }
    for (unsigned n = 0; n < vectors_.size(); ++n) {
        const uint32_t now = cpu.vector(static_cast<uint8_t>(n));
        if (now == vectors_[n]) continue;
        std::snprintf(text, sizeof text, "vector %02Xh is left at %04X:%04X, %04X:%04X at start", n,
                      now >> 16, now & 0xFFFF, vectors_[n] >> 16, vectors_[n] & 0xFFFF);
        return text;
    }
    for (size_t k = 0; k < cards_.size(); ++k) {
        const CardRegisters was = cards_[k];
        const CardRegisters now = registers_of(machine, k);
        const char* what = now.command != was.command   ? "command register"
                           : now.rom_low != was.rom_low ||
                                   now.rom_high != was.rom_high
                               ? "expansion ROM base register"
                           : now.control != was.control ? "control port"
                                                        : nullptr;
        if (what == nullptr) continue;
        std::snprintf(text, sizeof text, "card %zu's %s is not as at start", k + 1, what);
        return text;
    }
    return ports.changed_since_start();
}

}  // namespace vv::sim::dospc
