// The images of a PCI option ROM that holds several one after the other,
// each with its own PCI data structure ("PCIR").
#pragma once
#include <cstdint>

namespace vv {

// The ROM's bytes as the chain rules ask for them: `size` bytes (a few
// dozen at most) at `offset`, never past end(): the chip's end, or a
// file's.
class RomBytes {
public:
    explicit RomBytes(uint32_t end) : end_(end) {}
    virtual void read(uint32_t offset, uint8_t* out, uint8_t size) = 0;
    uint32_t end() const { return end_; }

protected:
    ~RomBytes() = default;

private:
    uint32_t end_;
};

// What the PCI data structure of one image says.
struct PciImage {
    uint32_t start;        // offset of the image's 0x55 0xAA
    uint32_t length;       // bytes, from the structure's length in 512-byte units
    uint16_t vendor;
    uint16_t device;
    uint8_t class_code[3]; // base class, subclass, programming interface
    uint8_t code_type;     // 0 x86, 1 Open Firmware, 2 PA-RISC, 3 EFI
    bool last;             // the indicator's last-image bit
};

// The image at `start`, when it is one: signature, a PCI data structure
// that lies inside the image, a length that is not 0 and stays within end().
bool pci_image_at(RomBytes& rom, uint32_t start, PciImage* image);

// The image after `image` in its chain, when it is not the last one and a
// valid image follows where it ends.
bool next_pci_image(RomBytes& rom, const PciImage& image, PciImage* next);

// Where the last image of a chain of PCI images ends: the first image
// carries a valid PCI data structure that says more images follow, and
// each next one starts where the one before ends, with 0x55 0xAA and a
// valid structure of its own, until the one marked last. A chain that
// breaks ends at its last good image. 0 when there is no chain: the first
// image is the last one, or no PCI image at all.
uint32_t pci_images_end(RomBytes& rom);

}  // namespace vv
