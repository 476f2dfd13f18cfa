// One TALVERO QUARN 66 card (or a foreign device of the same maker) on the
// PCI bus: its configuration space, its two I/O ports and the memory window
// onto its flash chip.
#pragma once
#include <cstdint>
#include <memory>

#include "sim/machine/flash_chip.h"
#include "sim/machine/machine_config.h"

namespace vv::sim {

class PciCard {
public:
    explicit PciCard(const CardConfig& config);

    uint16_t device() const { return config_.device; }
    bool hidden() const { return config_.hidden; }
    const CardConfig& config() const { return config_; }

    // Word access to configuration register `reg` (even, below 0x100).
    uint16_t config_read(uint16_t reg, uint16_t* value) const;
    uint16_t config_write(uint16_t reg, uint16_t value);

    // Address decoding as the configuration registers stand.
    bool io_enabled() const { return (command_ & 0x1) != 0; }
    bool memory_enabled() const { return (command_ & 0x2) != 0; }
    uint16_t io_base() const { return static_cast<uint16_t>(bar4_ & 0xFFFC); }
    // A BAR4 with no address (0) or with all ones read back decodes no port.
    bool io_assigned() const { return io_base() != 0 && io_base() <= 0x10000 - kIoSize; }
    uint32_t window() const { return bar5_; }
    // A BAR5 with no address (0) decodes no window.
    bool window_assigned() const { return bar5_ != 0; }
    bool rom_enabled() const { return (rom_bar_ & 1) != 0; }
    uint32_t rom_base() const { return rom_bar_ & ~uint32_t{1}; }
    uint32_t rom_size() const { return config_.rom_kb * 1024; }
    uint8_t control() const { return control_; }

    // Port writes at an offset from the I/O base.
    void out8(uint16_t offset, uint8_t value);
    void out32(uint16_t offset, uint32_t value, uint64_t now);

    FlashChip* chip() { return chip_.get(); }
    const FlashChip* chip() const { return chip_.get(); }

private:
    uint32_t dword(uint16_t reg) const;
    static bool listed(const std::vector<uint16_t>& regs, uint16_t reg);

    CardConfig config_;
    std::unique_ptr<FlashChip> chip_;  // null: no chip answers
    uint16_t command_;                 // as the BIOS left it
    uint32_t bar4_;
    uint32_t bar5_;
    uint32_t rom_bar_;
    uint8_t interrupt_line_ = 0x0B;
    // Control port: bit 0 connects the command port to the chip's write
    // strobe; at power-on it is 0 and command-port cycles go nowhere.
    uint8_t control_ = 0;
};

}  // namespace vv::sim
