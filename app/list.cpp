#include "app/list.h"

#include "app/exit_codes.h"
#include "app/texts.h"
#include "app/wording.h"
#include "discovery/romnum.h"
#include "flash/card_bus.h"
#include "flash/drivers.h"
#include "flash/flashsub.h"
#include "image/crc32.h"
#include "image/flash_bytes.h"
#include "image/romimage.h"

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

void print_chip(Console& con, const ChipFamily* chip, uint16_t codes) {
    if (chip != nullptr) con.printf(", %s", chip->name);
    else con.printf(", unknown chip (ID %02X %02X)", codes & 0xFF, codes >> 8);
}

// Signature, length byte, sum over that length, PCI data structure.
void print_rom(Run& run, const ChipFamily& chip, uint8_t* block) {
    Console& con = run.con;
    CardBus bus(run.flash);
    chip_read(bus, chip, 0, kBlockKB, block);
    const uint8_t b0 = block[0], b1 = block[1], b2 = block[2];
    FlashBytes rom(bus, chip, block, kBlockSize);
    PciImage image{};
    const bool pci = pci_image_at(rom, 0, &image);
    uint32_t crc = 0;
    const uint8_t sum = rom_sum(run.flash, chip, b2 * kLengthUnit, block, &crc);

    if (b0 == kSignature0 && b1 == kSignature1) con.printf("; ROM: signature 55 AA");
    else con.printf("; ROM: no signature (%02X %02X)", b0, b1);
    con.printf(", length ");
    print_length_kb(con, b2);
    if (sum == 0) con.printf(" KB, sum 0");
    else con.printf(" KB, sum 0x%02X, not 0", sum);
    con.printf(", CRC-32 %08lX", static_cast<unsigned long>(crc));
    if (pci) con.printf(", PCI data %04X:%04X\n", image.vendor, image.device);
    else con.printf(", no PCI data\n");
}

}  // namespace

char list_cards(Run& run) {
    Platform& pf = run.pf;
    uint8_t* block = static_cast<uint8_t*>(pf.heap_alloc(kBlockSize));
    if (block == nullptr) return kExitHardwareError;
    const uint16_t device = static_cast<uint16_t>(run.cards.DeviceID);
    char code = kExitDone;
    for (int16_t devindex = 0; devindex < run.cards.DeviceCount; ++devindex) {
        if (!set_up_card_line(run, devindex)) {
            code = kExitHardwareError;
            continue;
        }
        run.con.printf(": device %04X", device);
        uint16_t codes = 0;
        const ChipFamily* chip = family_for(identify_chip(run.flash, &codes));
        // No window address: the card's memory is not read at a guess.
        if ((chip == nullptr && run.fs.failed_register != kNoRegister) ||
            flash_enable_flash_memory_access(run.flash) != CardStatus::ok) {
            run.con.printf("; ");
            run.con.printf(text::config_register, run.fs.failed_register,
                           run.fs.failed_write ? "written" : "read");
            code = kExitHardwareError;
            continue;
        }
        print_chip(run.con, chip, codes);
        print_rom(run, reader_for(chip), block);
        (void)flash_disable_flash_memory_access(run.flash);  // put back, or said, at the end
    }
    pf.heap_free(block);
    return code;
}

}  // namespace vv
