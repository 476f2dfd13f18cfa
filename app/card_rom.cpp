#include "app/card_rom.h"

#include "discovery/romnum.h"
#include "flash/card_bus.h"
#include "flash/drivers.h"
#include "flash/flashsub.h"
#include "image/crc32.h"
#include "image/flash_bytes.h"

namespace vv {
namespace {

constexpr uint32_t kLengthUnit = 512;

// An unknown chip is read through the window as it answers: the word
// reads send it no command.
const ChipFamily& reader_for(const ChipFamily* chip) {
    return chip != nullptr ? *chip : kChipFamilies[0];
}

// The byte sum and the CRC-32 of the ROM's first `length` bytes, block by
// block.
uint8_t rom_sum(Flash fl, const ChipFamily& chip, uint32_t length, uint8_t* block, uint32_t* crc) {
    uint32_t sum = 0;
    uint32_t running = kCrc32Start;
    CardBus bus(fl);
    for (uint32_t off = 0; off < length; off += kBlockSize) {
        chip_read(bus, chip, off, kBlockKB, block);
        const uint32_t n = length - off < kBlockSize ? length - off : kBlockSize;
        for (uint32_t k = 0; k < n; ++k) sum += block[k];
        running = crc32_add(running, block, n);
    }
    *crc = crc32_end(running);
    return static_cast<uint8_t>(sum);
}

void read_rom(Run& run, const ChipFamily& chip, uint8_t* block, bool chain, CardRom* r) {
    CardBus bus(run.flash);
    chip_read(bus, chip, 0, kBlockKB, block);
    for (uint8_t k = 0; k < 3; ++k) r->head[k] = block[k];
    FlashBytes rom(bus, chip, block, kBlockSize);
    if (pci_image_at(rom, 0, &r->images[0])) {
        r->image_count = 1;
        PciImage next{};
        while (chain && next_pci_image(rom, r->images[r->image_count - 1], &next)) {
            if (r->image_count == kMaxListedImages) {
                r->more_images = true;
                break;
            }
            r->images[r->image_count++] = next;
        }
    }
    r->sum = rom_sum(run.flash, chip, r->head[2] * kLengthUnit, block, &r->crc);
}

}  // namespace

void read_card_rom(Run& run, uint8_t* block, bool chain, CardRom* rom) {
    rom->chip = family_for(identify_chip(run.flash, &rom->codes));
    // No window address: the card's memory is not read at a guess.
    if ((rom->chip == nullptr && run.fs.failed_register != kNoRegister) ||
        flash_enable_flash_memory_access(run.flash) != CardStatus::ok)
        return;
    read_rom(run, reader_for(rom->chip), block, chain, rom);
    rom->read = true;
    (void)flash_disable_flash_memory_access(run.flash);  // put back, or said, at the end
}

bool read_card_rom(Run& run, bool chain, CardRom* rom) {
    auto* block = static_cast<uint8_t*>(run.pf.heap_alloc(kBlockSize));
    if (block == nullptr) return false;
    read_card_rom(run, block, chain, rom);
    run.pf.heap_free(block);
    return true;
}

}  // namespace vv
