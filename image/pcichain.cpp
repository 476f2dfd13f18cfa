#include "image/pcichain.h"

#include "seam/mem.h"
#include "image/romimage.h"

namespace vv {
namespace {

constexpr uint32_t kImageUnit = 512;
// Image header: the signature, then the pointer to the PCI data structure.
constexpr uint8_t kImageHeader = 0x1A;
constexpr uint8_t kPcirPointer = 0x18;
// PCI data structure: signature, image length in units, indicator.
constexpr uint8_t kPcirBytes = 0x18;
constexpr uint8_t kPcirLength = 0x10;
constexpr uint8_t kPcirIndicator = 0x15;
constexpr uint8_t kLastImage = 0x80;

struct Image {
    uint32_t length;
    bool last;
};

uint32_t word_at(const uint8_t* bytes, uint8_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8;
}

// The image at `start`, when it is one: signature, a PCI data structure
// that lies inside the image, a length that is not 0 and stays on the chip.
bool image_at(RomBytes& rom, uint32_t start, Image* image) {
    if (start + kImageHeader > kChipSize) return false;
    uint8_t header[kImageHeader];
    rom.read(start, header, kImageHeader);
    if (header[0] != kSignature0 || header[1] != kSignature1) return false;
    const uint32_t pcir = word_at(header, kPcirPointer);
    if (start + pcir + kPcirBytes > kChipSize) return false;
    uint8_t data[kPcirBytes];
    rom.read(start + pcir, data, kPcirBytes);
    if (mem_cmp(data, "PCIR", 4) != 0) return false;
    image->length = word_at(data, kPcirLength) * kImageUnit;
    image->last = (data[kPcirIndicator] & kLastImage) != 0;
    return image->length != 0 && pcir + kPcirBytes <= image->length &&
           start + image->length <= kChipSize;
}

}  // namespace

uint32_t pci_images_end(RomBytes& rom) {
    Image image{};
    if (!image_at(rom, 0, &image) || image.last) return 0;
    uint32_t end = image.length;
    while (!image.last && image_at(rom, end, &image)) end += image.length;
    return end;
}

}  // namespace vv
