// DOS's memory control blocks in the emulated memory, where DOS keeps them:
// the paragraph before each block holds 'M' ('Z' for the last), the
// owner's PSP (0 when free) and the size. A program that writes past the
// end of its block writes over the next one's, as the stack of a program
// that gave back too much of its memory does; DOS then fails its memory
// calls with 07h ("memory control blocks destroyed") and, at the program's
// end, halts with "Memory allocation error".
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "sim/dos_pc/cpu.h"
#include "sim/dos_pc/dos_memory.h"

namespace vv::sim::dospc {

class ArenaHeaders {
public:
    explicit ArenaHeaders(Cpu& cpu) : cpu_(cpu) {}

    // Writes the header of every block; the used ones are `owner`'s.
    void write(const DosMemory& memory, uint16_t owner);
    // The segment of the first header that is no longer as written; 0 when
    // all are.
    uint16_t destroyed();

private:
    struct Header {
        uint16_t segment;
        std::array<uint8_t, 5> bytes;  // signature, owner, size
    };
    Cpu& cpu_;
    std::vector<Header> written_;
};

}  // namespace vv::sim::dospc
