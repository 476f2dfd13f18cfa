#include "sim/dos_pc/dos_memory.h"

namespace vv::sim::dospc {

DosMemory::DosMemory(uint16_t first, uint16_t end) {
    blocks_.push_back(Block{static_cast<uint16_t>(first + 1),
                            static_cast<uint16_t>(end - first - 1), false});
}

size_t DosMemory::find(uint16_t segment) const {
    for (size_t k = 0; k < blocks_.size(); ++k)
        if (blocks_[k].segment == segment) return k;
    return blocks_.size();
}

void DosMemory::merge_free() {
    for (size_t k = 0; k + 1 < blocks_.size();) {
        if (!blocks_[k].used && !blocks_[k + 1].used) {
            blocks_[k].paragraphs = static_cast<uint16_t>(blocks_[k].paragraphs + 1 + blocks_[k + 1].paragraphs);
            blocks_.erase(blocks_.begin() + static_cast<long>(k) + 1);
        } else {
            ++k;
        }
    }
}

uint16_t DosMemory::largest_free() const {
    uint16_t most = 0;
    for (const Block& b : blocks_)
        if (!b.used && b.paragraphs > most) most = b.paragraphs;
    return most;
}

// First fit, as DOS does by default; the rest of the block stays free
// behind a control block of its own.
DosMemory::Result DosMemory::allocate(uint16_t paragraphs) {
    for (size_t k = 0; k < blocks_.size(); ++k) {
        Block& b = blocks_[k];
        if (b.used || b.paragraphs < paragraphs) continue;
        const uint16_t segment = b.segment;
        if (b.paragraphs > paragraphs) {
            const Block rest{static_cast<uint16_t>(b.segment + paragraphs + 1),
                             static_cast<uint16_t>(b.paragraphs - paragraphs - 1), false};
            b.paragraphs = paragraphs;
            b.used = true;
            blocks_.insert(blocks_.begin() + static_cast<long>(k) + 1, rest);
        } else {
            b.used = true;
        }
        return Result{0, segment, 0};
    }
    return Result{kErrNoMemory, 0, largest_free()};
}

uint16_t DosMemory::free(uint16_t segment) {
    const size_t k = find(segment);
    if (k == blocks_.size() || !blocks_[k].used) return kErrBadBlock;
    blocks_[k].used = false;
    merge_free();
    return 0;
}

// Grows into the free block behind, if there is one and it is big enough;
// shrinking leaves the rest free.
DosMemory::Result DosMemory::resize(uint16_t segment, uint16_t paragraphs) {
    const size_t k = find(segment);
    if (k == blocks_.size() || !blocks_[k].used) return Result{kErrBadBlock, 0, 0};
    uint32_t available = blocks_[k].paragraphs;
    const bool free_behind = k + 1 < blocks_.size() && !blocks_[k + 1].used;
    if (free_behind) available += 1 + blocks_[k + 1].paragraphs;
    if (paragraphs > available)
        return Result{kErrNoMemory, 0, static_cast<uint16_t>(available)};
    if (free_behind) {
        blocks_[k].paragraphs = static_cast<uint16_t>(available);
        blocks_.erase(blocks_.begin() + static_cast<long>(k) + 1);
    }
    Block& b = blocks_[k];
    if (b.paragraphs > paragraphs) {
        const Block rest{static_cast<uint16_t>(b.segment + paragraphs + 1),
                         static_cast<uint16_t>(b.paragraphs - paragraphs - 1), false};
        b.paragraphs = paragraphs;
        blocks_.insert(blocks_.begin() + static_cast<long>(k) + 1, rest);
        merge_free();
    }
    return Result{0, segment, 0};
}

}  // namespace vv::sim::dospc
