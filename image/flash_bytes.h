// A chip's bytes for the PCI chain rules, read through its family's driver.
#pragma once
#include <cstdint>

#include "flash/bus.h"
#include "flash/chips.h"
#include "image/pcichain.h"

namespace vv {

// `buffer` (16 KB) comes holding the chip's first `held` bytes (0 or a
// block already read), so a ROM whose images' headers all lie there costs
// no read; a header further on is read a kilobyte or two at a time into the
// same buffer. Flash access must be enabled.
class FlashBytes final : public RomBytes {
public:
    FlashBytes(ChipBus& bus, const ChipFamily& chip, uint8_t* buffer, uint32_t held);

    void read(uint32_t offset, uint8_t* out, uint8_t size) override;

private:
    ChipBus& bus_;
    const ChipFamily& chip_;
    uint8_t* buffer_;
    uint32_t held_from_ = 0;
    uint32_t held_size_;
};

}  // namespace vv
