#include "sim/dos_pc/arena.h"

namespace vv::sim::dospc {

void ArenaHeaders::write(const DosMemory& memory, uint16_t owner) {
    written_.clear();
    const auto& blocks = memory.blocks();
    for (size_t k = 0; k < blocks.size(); ++k) {
        const DosMemory::Block& b = blocks[k];
        const uint16_t who = b.used ? owner : 0;
        const Header h{static_cast<uint16_t>(b.segment - 1),
                       {static_cast<uint8_t>(k + 1 == blocks.size() ? 'Z' : 'M'),
                        static_cast<uint8_t>(who), static_cast<uint8_t>(who >> 8),
                        static_cast<uint8_t>(b.paragraphs), static_cast<uint8_t>(b.paragraphs >> 8)}};
        cpu_.write(linear(h.segment, 0), h.bytes.data(), h.bytes.size());
        written_.push_back(h);
    }
}

uint16_t ArenaHeaders::destroyed() {
    for (const Header& h : written_) {
        std::array<uint8_t, 5> now{};
        cpu_.read(linear(h.segment, 0), now.data(), now.size());
        if (now != h.bytes) return h.segment;
    }
    return 0;
}

}  // namespace vv::sim::dospc
