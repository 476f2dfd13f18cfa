// The colour text display: video memory at B800h, the cursor, the BIOS video
// service (INT 10h) and the teletype that DOS writes its console through.
// Its page 0 is the cell screen that the front ends show and dump.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sim/dos_pc/cpu.h"
#include "seam/screen.h"

namespace vv::sim::dospc {

constexpr uint32_t kVideoBase = 0xB8000;
constexpr uint32_t kVideoSize = 0x8000;

class Video final : public MemoryDevice {
public:
    // Blank, grey on black, the cursor at the top left; mode 3 in the BIOS
    // data area.
    explicit Video(Cpu& cpu);

    void int10(Regs& r);
    // DOS console output: the BIOS teletype, tabs to the next multiple of 8.
    void console_out(const char* bytes, size_t size);
    Screen screen() const;
    // True when the screen changed since the last call and the program has
    // drawn on video memory itself: from then on it is a full screen.
    bool take_change();

    uint64_t read(uint64_t offset, unsigned size) override;
    void write(uint64_t offset, unsigned size, uint64_t value) override;

private:
    void teletype(uint8_t c);
    void line_feed();
    void set_cursor(uint8_t row, uint8_t col);
    uint8_t& ch(int row, int col) { return mem_[(row * kCols + col) * 2]; }
    uint8_t& attr(int row, int col) { return mem_[(row * kCols + col) * 2 + 1]; }

    Cpu& cpu_;
    uint8_t mem_[kVideoSize];
    uint8_t row_ = 0;
    uint8_t col_ = 0;
    bool drawn_ = false;
    bool changed_ = false;
};

}  // namespace vv::sim::dospc
