#include "flash/card_bus.h"

#include "flash/flashsub.h"

namespace vv {

void CardBus::command(uint16_t address, uint8_t data) { command_cycle(fl_, address, data); }

void CardBus::data(uint32_t offset, uint8_t data) { data_cycle(fl_, offset, data); }

// The window's address is read at each access: the bus may be made before
// flash access is enabled.
uint8_t CardBus::read8(uint32_t offset) { return fl_.pf.rd8(fl_.fs.flash_memory + offset); }

uint16_t CardBus::read16(uint32_t offset) { return fl_.pf.rd16(fl_.fs.flash_memory + offset); }

ReadPair CardBus::read_pairs(uint32_t offset, uint32_t max_pairs, uint8_t stop) {
    return fl_.pf.read_pairs(fl_.fs.flash_memory + offset, max_pairs, stop);
}

void CardBus::delay(uint32_t units) { delay_units(fl_, units); }

}  // namespace vv
