#include "image/pcichain.h"

#include "image/romimage.h"
#include "seam/mem.h"

namespace vv {
namespace {

constexpr uint32_t kImageUnit = 512;
// Image header: the signature, then the pointer to the PCI data structure.
constexpr uint8_t kImageHeader = 0x1A;
constexpr uint8_t kPcirPointer = 0x18;
// PCI data structure: signature, IDs, class code, image length in units,
// code type, indicator.
constexpr uint8_t kPcirBytes = 0x18;
constexpr uint8_t kPcirVendor = 0x04;
constexpr uint8_t kPcirDevice = 0x06;
constexpr uint8_t kPcirClass = 0x0D;  // programming interface, subclass, base class
constexpr uint8_t kPcirLength = 0x10;
constexpr uint8_t kPcirCodeType = 0x14;
constexpr uint8_t kPcirIndicator = 0x15;
constexpr uint8_t kLastImage = 0x80;

uint16_t word_at(const uint8_t* bytes, uint8_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace

bool pci_image_at(RomBytes& rom, uint32_t start, PciImage* image) {
    if (start + kImageHeader > rom.end()) return false;
    uint8_t header[kImageHeader];
    rom.read(start, header, kImageHeader);
    if (header[0] != kSignature0 || header[1] != kSignature1) return false;
    const uint32_t pcir = word_at(header, kPcirPointer);
    if (start + pcir + kPcirBytes > rom.end()) return false;
    uint8_t data[kPcirBytes];
    rom.read(start + pcir, data, kPcirBytes);
    if (mem_cmp(data, "PCIR", 4) != 0) return false;
    image->start = start;
    image->length = static_cast<uint32_t>(word_at(data, kPcirLength)) * kImageUnit;
    image->vendor = word_at(data, kPcirVendor);
    image->device = word_at(data, kPcirDevice);
    image->class_code[0] = data[kPcirClass + 2];
    image->class_code[1] = data[kPcirClass + 1];
    image->class_code[2] = data[kPcirClass];
    image->code_type = data[kPcirCodeType];
    image->last = (data[kPcirIndicator] & kLastImage) != 0;
    return image->length != 0 && pcir + kPcirBytes <= image->length &&
           start + image->length <= rom.end();
}

bool next_pci_image(RomBytes& rom, const PciImage& image, PciImage* next) {
    return !image.last && pci_image_at(rom, image.start + image.length, next);
}

uint32_t pci_images_end(RomBytes& rom) {
    PciImage image{};
    if (!pci_image_at(rom, 0, &image) || image.last) return 0;
    PciImage next{};
    while (next_pci_image(rom, image, &next)) image = next;
    return image.start + image.length;
}

}  // namespace vv
