// The chip's bus on the card in use: its cycles go out through the card's
// command port, its reads come through the window at flash_memory, its
// waits are writes to the delay port.
#pragma once
#include <cstdint>

#include "flash/bus.h"
#include "flash/card.h"

namespace vv {

class CardBus final : public ChipBus {
public:
    explicit CardBus(Flash fl) : fl_(fl) {}
    void command(uint16_t address, uint8_t data) override;
    void data(uint32_t offset, uint8_t data) override;
    uint8_t read8(uint32_t offset) override;
    uint16_t read16(uint32_t offset) override;
    ReadPair read_pairs(uint32_t offset, uint32_t max_pairs, uint8_t stop) override;
    void delay(uint32_t units) override;

private:
    Flash fl_;
};

}  // namespace vv
