#include "image/romimage.h"

#include "seam/card_facts.h"
#include "seam/mem.h"

namespace vv {
namespace {

// The whole blocks held in memory, for the chain rules.
class HeldBytes final : public RomBytes {
public:
    HeldBytes(const uint8_t* bytes, uint32_t size) : RomBytes(size), bytes_(bytes) {}
    void read(uint32_t offset, uint8_t* out, uint8_t size) override {
        for (uint8_t k = 0; k < size; ++k) out[k] = offset + k < end() ? bytes_[offset + k] : 0xFF;
    }

private:
    const uint8_t* bytes_;
};

}  // namespace

ImageContent sized_content(uint32_t S) {
    ImageContent c{};
    c.size = S;
    c.blocks = S / kBlockSize;
    c.tail = S - c.blocks * kBlockSize;
    return c;
}

void count_block(ImageContent* c, uint32_t i, const uint8_t* block) {
    if (i == 0) mem_copy(c->head, block, sizeof c->head);
    uint8_t sum = c->sum;
    for (uint32_t k = 0; k < kBlockSize; ++k) sum = static_cast<uint8_t>(sum + block[k]);
    c->sum = sum;
}

void count_names(ImageContent* c, RomBytes& rom) { c->names = chain_names(rom); }

bool names_another_card(uint8_t names) {
    return (names & kPciData) != 0 && (names & (kNamesK4 | kNamesK6)) == 0;
}

bool names_other_model(const ImageContent& c, uint16_t device) {
    const uint8_t own = device == kDeviceK6 ? kNamesK6 : kNamesK4;
    return (c.names & kPciData) != 0 && (c.names & own) == 0;
}

Refusal refusal_of(const ImageContent& c, int16_t bios_size) {
    if (static_cast<int32_t>(c.size / 1024) > static_cast<int32_t>(bios_size))
        return Refusal::too_large;
    if (c.blocks == 0) return Refusal::too_short;
    if (!c.whole) return Refusal::unreadable;
    if (c.head[0] != kSignature0 || c.head[1] != kSignature1) return Refusal::no_signature;
    if (c.sum != 0) return Refusal::bad_sum;
    // A BIOS would not run it for this card: the card would be left
    // without a working ROM.
    if (names_another_card(c.names)) return Refusal::another_card;
    return Refusal::none;
}

Result CHECK_IMAGE(Platform& pf, int16_t bios_size, int fin, uint32_t S, HeldImage* image,
                   Refusal* why) {
    ImageContent c = sized_content(S);
    // Before a byte is read only the size rules can refuse: a file too large
    // for the card is never taken into memory.
    Refusal refusal = refusal_of(c, bios_size);
    if (refusal != Refusal::too_large && refusal != Refusal::too_short) {
        image->bytes = static_cast<uint8_t*>(pf.heap_alloc(c.blocks * kBlockSize));
        if (image->bytes == nullptr) return Result::RES_HW_ERROR;
        image->blocks = c.blocks;
        for (uint32_t i = 0; i < c.blocks; ++i) {
            // A block that cannot be read whole (file changed, medium
            // failing) would be summed and programmed with stale bytes.
            uint8_t* block = image->bytes + i * kBlockSize;
            if (pf.file_read(fin, block, kBlockSize) != kBlockSize) {
                c.whole = false;
                break;
            }
            count_block(&c, i, block);
        }
        if (c.whole) {
            HeldBytes held(image->bytes, c.blocks * kBlockSize);
            count_names(&c, held);
        }
        refusal = refusal_of(c, bios_size);
    }
    if (why != nullptr) *why = refusal;
    return refusal == Refusal::none ? Result::RES_PASS : Result::RES_INVALID_FILE;
}

uint8_t backup_block_count(uint8_t b2, uint32_t images_end) {
    uint32_t blocks = (static_cast<uint32_t>(b2) + 31) / 32;
    const uint32_t chain = (images_end + kBlockSize - 1) / kBlockSize;
    if (chain > blocks) blocks = chain;
    if (blocks < 1) blocks = 1;
    if (blocks > kMaxBlocks) blocks = kMaxBlocks;
    return static_cast<uint8_t>(blocks);
}

}  // namespace vv
