#include "image/facts.h"

#include "image/crc32.h"
#include "image/romimage.h"
#include "seam/mem.h"

namespace vv {
namespace {

// The file's bytes for the chain rules: the platform reads forward only, so
// each read starts again from the file's start. Bytes past its end read as
// an erased chip's.
class FileBytes final : public RomBytes {
public:
    FileBytes(Platform& pf, int fin, uint32_t size, uint8_t* scratch)
        : RomBytes(size), pf_(pf), fin_(fin), scratch_(scratch) {}

    void read(uint32_t offset, uint8_t* out, uint8_t size) override {
        mem_set(out, 0xFF, size);
        if (!pf_.file_rewind(fin_)) return;
        for (uint32_t skipped = 0; skipped < offset;) {
            const uint32_t step = offset - skipped < kBlockSize ? offset - skipped : kBlockSize;
            if (pf_.file_read(fin_, scratch_, step) != step) return;
            skipped += step;
        }
        pf_.file_read(fin_, out, size);
    }

private:
    Platform& pf_;
    int fin_;
    uint8_t* scratch_;
};

void list_images(Platform& pf, int fin, uint8_t* block, ImageFacts* f) {
    FileBytes file(pf, fin, f->size, block);
    PciImage image{};
    if (!pci_image_at(file, 0, &image)) return;
    f->images[f->image_count++] = image;
    PciImage next{};
    while (next_pci_image(file, image, &next)) {
        if (f->image_count == kMaxListedImages) {
            f->more_images = true;
            return;
        }
        f->images[f->image_count++] = next;
        image = next;
    }
}

}  // namespace

void examine_image(Platform& pf, int fin, uint32_t S, uint8_t* block, ImageFacts* f) {
    *f = ImageFacts{};
    static_cast<ImageContent&>(*f) = sized_content(S);
    uint32_t crc = kCrc32Start;
    for (uint32_t i = 0; i < f->blocks; ++i) {
        if (pf.file_read(fin, block, kBlockSize) != kBlockSize) {
            f->whole = false;
            break;
        }
        count_block(f, i, block);
        crc = crc32_add(crc, block, kBlockSize);
    }
    f->crc = crc32_end(crc);
    // The tail is read too, for the sum of the whole file.
    if (f->whole && pf.file_read(fin, block, f->tail) == f->tail) {
        uint8_t sum = f->sum;
        for (uint32_t k = 0; k < f->tail; ++k) sum = static_cast<uint8_t>(sum + block[k]);
        f->file_sum = sum;
        f->file_summed = true;
        if (f->blocks == 0) mem_copy(f->head, block, S < sizeof f->head ? S : sizeof f->head);
    }
    list_images(pf, fin, block, f);
    if (f->whole) {
        FileBytes blocks(pf, fin, f->blocks * kBlockSize, block);
        count_names(f, blocks);
        FileBytes file(pf, fin, S, block);
        f->file_names = chain_names(file);
    }
    if (!pf.file_rewind(fin)) f->whole = false;
}

Result examine_file(Platform& pf, const char* name, ImageFacts* facts) {
    const int fin = pf.file_open(name, FileMode::read);
    uint32_t S = 0;
    if (fin < 0 || !pf.file_size(fin, &S)) {
        if (fin >= 0) pf.file_close(fin);
        return Result::RES_OPEN_FAIL;
    }
    uint8_t* block = static_cast<uint8_t*>(pf.heap_alloc(kBlockSize));
    if (block != nullptr) {
        examine_image(pf, fin, S, block, facts);
        pf.heap_free(block);
    }
    pf.file_close(fin);
    return block != nullptr ? Result::RES_PASS : Result::RES_HW_ERROR;
}

}  // namespace vv
