#include "image/flash_bytes.h"

#include "flash/drivers.h"
#include "image/romimage.h"
#include "seam/mem.h"

namespace vv {

FlashBytes::FlashBytes(ChipBus& bus, const ChipFamily& chip, uint8_t* buffer, uint32_t held)
    : RomBytes(kChipSize), bus_(bus), chip_(chip), buffer_(buffer), held_size_(held) {}

void FlashBytes::read(uint32_t offset, uint8_t* out, uint8_t size) {
    if (offset < held_from_ || offset + size > held_from_ + held_size_) {
        held_from_ = offset / 1024 * 1024;
        const uint32_t last_kb = (offset + size - 1) / 1024;
        const uint16_t kb = static_cast<uint16_t>(last_kb - held_from_ / 1024 + 1);
        chip_read(bus_, chip_, held_from_, kb, buffer_);
        held_size_ = static_cast<uint32_t>(kb) * 1024;
    }
    mem_copy(out, buffer_ + (offset - held_from_), size);
}

}  // namespace vv
