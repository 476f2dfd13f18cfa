#include "image/pad.h"

#include "seam/mem.h"

namespace vv {

PadRefusal pad_refusal(const ImageFacts& f) {
    if (f.size > kChipSize) return PadRefusal::too_large;
    if (!f.whole || !f.file_summed) return PadRefusal::unreadable;
    if (f.size < 2 || f.head[0] != kSignature0 || f.head[1] != kSignature1) return PadRefusal::no_signature;
    if (f.file_sum != 0) return PadRefusal::bad_sum;
    return PadRefusal::none;
}

namespace {

// The image's bytes as examined, into the new file: the same size and the
// same sum, or the file changed since.
PadEnd copy_bytes(Platform& pf, int fin, int fout, const ImageFacts& f, uint8_t* block) {
    uint8_t sum = 0;
    for (uint32_t left = f.size; left != 0;) {
        const uint32_t step = left < kBlockSize ? left : kBlockSize;
        if (pf.file_read(fin, block, step) != step) return PadEnd::in_unreadable;
        for (uint32_t k = 0; k < step; ++k) sum = static_cast<uint8_t>(sum + block[k]);
        if (pf.file_write(fout, block, step) != step) return PadEnd::out_failed;
        left -= step;
    }
    if (sum != f.file_sum) return PadEnd::in_unreadable;
    const uint32_t zeros = padded_blocks(f.size) * kBlockSize - f.size;
    mem_set(block, 0, kBlockSize);
    if (zeros != 0 && pf.file_write(fout, block, zeros) != zeros) return PadEnd::out_failed;
    return pf.file_commit(fout) ? PadEnd::padded : PadEnd::out_failed;
}

// Into a new file only; one that is not whole is not left behind.
PadEnd write_padded(Platform& pf, int fin, const char* out, const ImageFacts& f, uint8_t* block) {
    uint32_t S = 0;
    if (!pf.file_size(fin, &S) || S != f.size) return PadEnd::in_unreadable;
    const int fout = pf.file_open(out, FileMode::create_new);
    if (fout == kFileExists) return PadEnd::out_exists;
    if (fout < 0) return PadEnd::out_failed;
    PadEnd end = copy_bytes(pf, fin, fout, f, block);
    if (!pf.file_close(fout) && end == PadEnd::padded) end = PadEnd::out_failed;
    if (end != PadEnd::padded) pf.file_delete(out);
    return end;
}

}  // namespace

PadEnd pad_image(Platform& pf, const char* in, const char* out, const ImageFacts& f) {
    auto* block = static_cast<uint8_t*>(pf.heap_alloc(kBlockSize));
    if (block == nullptr) return PadEnd::no_memory;
    const int fin = pf.file_open(in, FileMode::read);
    const PadEnd end = fin >= 0 ? write_padded(pf, fin, out, f, block) : PadEnd::in_unreadable;
    if (fin >= 0) pf.file_close(fin);
    pf.heap_free(block);
    return end;
}

}  // namespace vv
