#include "image/pcichain.h"

#include "image/romimage.h"
#include "seam/card_facts.h"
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
constexpr uint8_t kPcirDeviceList = 0x08;  // revision 3: pointer from the structure's start
constexpr uint8_t kPcirRevision = 0x0C;
constexpr uint8_t kRevisionWithList = 3;
constexpr uint8_t kMaxListed = 64;         // device IDs looked at in one list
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
    const uint16_t list = word_at(data, kPcirDeviceList);
    image->device_list = data[kPcirRevision] >= kRevisionWithList && list != 0 ? start + pcir + list : 0;
    return image->length != 0 && pcir + kPcirBytes <= image->length &&
           start + image->length <= rom.end();
}

bool next_pci_image(RomBytes& rom, const PciImage& image, PciImage* next) {
    return !image.last && pci_image_at(rom, image.start + image.length, next);
}

namespace {

bool lists(RomBytes& rom, const PciImage& image, uint16_t device) {
    if (image.device_list == 0) return false;
    uint32_t at = image.device_list;
    for (uint8_t k = 0; k < kMaxListed && at + 2 <= rom.end(); ++k, at += 2) {
        uint8_t entry[2];
        rom.read(at, entry, 2);
        const uint16_t listed = word_at(entry, 0);
        if (listed == 0) return false;
        if (listed == device) return true;
    }
    return false;
}

uint8_t names_of(RomBytes& rom, const PciImage& image) {
    if (image.vendor != kVendorId) return 0;
    uint8_t names = 0;
    if (image.device == kDeviceK4 || lists(rom, image, kDeviceK4)) names |= kNamesK4;
    if (image.device == kDeviceK6 || lists(rom, image, kDeviceK6)) names |= kNamesK6;
    return names;
}

}  // namespace

uint8_t chain_names(RomBytes& rom) {
    PciImage image{};
    if (!pci_image_at(rom, 0, &image)) return 0;
    uint8_t names = static_cast<uint8_t>(kPciData | names_of(rom, image));
    PciImage next{};
    while (next_pci_image(rom, image, &next)) {
        names = static_cast<uint8_t>(names | names_of(rom, next));
        image = next;
    }
    return names;
}

uint32_t pci_images_end(RomBytes& rom) {
    PciImage image{};
    if (!pci_image_at(rom, 0, &image) || image.last) return 0;
    PciImage next{};
    while (next_pci_image(rom, image, &next)) image = next;
    return image.start + image.length;
}

}  // namespace vv
