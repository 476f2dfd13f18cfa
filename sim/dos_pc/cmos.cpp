#include "sim/dos_pc/cmos.h"

#include <cstdio>

#include "sim/dos_pc/cpu.h"

namespace vv::sim::dospc {
namespace {

// Status register D, where a BIOS leaves the index: bit 7, the RAM has kept
// its contents (battery good).
constexpr uint8_t kStatusD = 0x0D;
constexpr uint8_t kValidRam = 0x80;

}  // namespace

Cmos::Cmos(bool index_readable, bool nmi_masked_at_start)
    : index_readable_(index_readable),
      nmi_masked_at_start_(nmi_masked_at_start),
      index_(static_cast<uint8_t>(kStatusD | (nmi_masked_at_start ? kNmiMask : 0))) {
    ram_[kStatusD] = kValidRam;
}

void Cmos::before_access(uint16_t port, bool write) {
    if (!data_access_due_) return;
    if (port == kDataPort) {
        data_access_due_ = false;
        return;
    }
    char text[192];
    std::snprintf(text, sizeof text,
                  "port 70h was written (%02Xh) and the next access was %s port %02Xh, not port "
                  "71h: the RT/CMOS RAM may fail",
                  index_, write ? "a write to" : "a read of", port);
    throw Finding(text);
}

uint8_t Cmos::in(uint16_t port) {
    if (port == kIndexPort) return index_readable_ ? index_ : 0xFF;
    return ram_[index_ & ~kNmiMask];
}

void Cmos::out(uint16_t port, uint8_t value) {
    if (port == kDataPort) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "a write of %02Xh to CMOS register %02Xh is not provided by the emulated PC",
                      value, index_ & ~kNmiMask);
        throw Unprovided(text);
    }
    index_ = value;
    data_access_due_ = true;
}

std::string Cmos::changed_since_start() const {
    if (data_access_due_) return "port 70h was written last and port 71h never accessed after it";
    if (nmi_masked() == nmi_masked_at_start_) return {};
    return nmi_masked() ? "NMI is left masked (port 70h bit 7), on at start"
                        : "NMI is left on, masked at start (port 70h bit 7)";
}

}  // namespace vv::sim::dospc
