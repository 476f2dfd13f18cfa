// The length of a PCI option ROM that holds several images one after the
// other, each with its own PCI data structure ("PCIR").
#pragma once
#include <cstdint>

namespace vv {

// The ROM's bytes as the length rule asks for them: `size` bytes (a few
// dozen at most) at `offset`, never past the chip's end.
class RomBytes {
public:
    virtual void read(uint32_t offset, uint8_t* out, uint8_t size) = 0;

protected:
    ~RomBytes() = default;
};

// Where the last image of a chain of PCI images ends: the first image
// carries a valid PCI data structure that says more images follow, and
// each next one starts where the one before ends, with 0x55 0xAA and a
// valid structure of its own, until the one marked last. A chain that
// breaks ends at its last good image. 0 when there is no chain: the first
// image is the last one, or no PCI image at all.
uint32_t pci_images_end(RomBytes& rom);

}  // namespace vv
