// What a flash chip sees of the card it sits on, and all that its driver
// may use: the chip's own bus cycles, reads of its window and waits.
// Offsets are flash offsets (A16-A0 and above); the card places them.
#pragma once
#include <cstdint>

#include "seam/read_pair.h"

namespace vv {

class ChipBus {
public:
    // One command cycle: a fixed 16-bit unlock or command address.
    virtual void command(uint16_t address, uint8_t data) = 0;
    // One data cycle at a running offset, which may pass 0xFFFF.
    virtual void data(uint32_t offset, uint8_t data) = 0;
    virtual uint8_t read8(uint32_t offset) = 0;
    virtual uint16_t read16(uint32_t offset) = 0;
    // The status poll: pairs of reads at `offset`, up to max_pairs (at
    // least 1), until a pair agrees or its second byte has a bit of `stop`
    // set; the last pair.
    virtual ReadPair read_pairs(uint32_t offset, uint32_t max_pairs, uint8_t stop) = 0;
    // `units` delay units, about 1 us each.
    virtual void delay(uint32_t units) = 0;

protected:
    ~ChipBus() = default;
};

}  // namespace vv
