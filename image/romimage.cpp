#include "image/romimage.h"

namespace vv {

Result CHECK_IMAGE(Platform& pf, int16_t bios_size, int fin, uint32_t S, uint8_t* block,
                   uint32_t* num) {
    if (static_cast<int32_t>(S / 1024) > static_cast<int32_t>(bios_size))
        return Result::RES_INVALID_FILE;
    *num = S / kBlockSize;
    uint16_t check_sum = 1;
    bool short_read = false;
    for (uint32_t i = 0; i < *num; ++i) {
        // A block that cannot be read whole (file changed, medium failing)
        // would be summed and programmed with stale bytes.
        if (pf.file_read(fin, block, kBlockSize) != kBlockSize) {
            short_read = true;
            break;
        }
        if (i == 0) {
            if (block[0] != kSignature0 || block[1] != kSignature1) break;
            check_sum = 0;
        }
        for (uint32_t k = 0; k < kBlockSize; ++k) check_sum = (check_sum + block[k]) % 256;
    }
    const bool rewound = pf.file_rewind(fin);
    if (short_read || !rewound || check_sum != 0) return Result::RES_INVALID_FILE;
    return Result::RES_PASS;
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
