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
    // Where a PCI firmware 3.0 structure (revision 3) lists more devices of
    // its vendor, 0-terminated: an offset in the ROM, 0 when none.
    uint32_t device_list;
};

// What a chain's PCI data says of the card's two models: a PC's BIOS runs
// an option ROM only for a device its PCI data names or lists.
constexpr uint8_t kNamesK4 = 0x01;   // an image names or lists 1C7E:4B34
constexpr uint8_t kNamesK6 = 0x02;   // 1C7E:4B36
constexpr uint8_t kPciData = 0x80;   // the first image has a PCI data structure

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

// Which of the card's models the chain's images name or list (kNames*),
// with kPciData when the first image has a PCI data structure at all; 0
// for a ROM without one.
uint8_t chain_names(RomBytes& rom);

}  // namespace vv
