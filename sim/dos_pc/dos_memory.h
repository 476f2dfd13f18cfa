// DOS memory blocks in conventional memory, counted in paragraphs, as
// INT 21h functions 48h, 49h and 4Ah see them. Each block has its one
// paragraph of control block in front of it, as under DOS; the chain itself
// is kept here, not in the emulated memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vv::sim::dospc {

// DOS error codes of the memory functions.
constexpr uint16_t kErrArenaDestroyed = 0x07;
constexpr uint16_t kErrNoMemory = 0x08;
constexpr uint16_t kErrBadBlock = 0x09;

class DosMemory {
public:
    // The free memory from segment `first` (its first control block) up to
    // `end` (exclusive): 0xA000 for 640 KB.
    DosMemory(uint16_t first, uint16_t end);

    struct Result {
        uint16_t error;    // 0 on success
        uint16_t segment;  // the block allocated
        uint16_t largest;  // on kErrNoMemory: the most that could be had
    };
    Result allocate(uint16_t paragraphs);
    uint16_t free(uint16_t segment);
    Result resize(uint16_t segment, uint16_t paragraphs);

    struct Block {
        uint16_t segment;  // the block's first paragraph, after its control block
        uint16_t paragraphs;
        bool used;
    };
    // In address order, tiling the arena.
    const std::vector<Block>& blocks() const { return blocks_; }

private:
    size_t find(uint16_t segment) const;
    void merge_free();
    uint16_t largest_free() const;

    std::vector<Block> blocks_;
};

}  // namespace vv::sim::dospc
