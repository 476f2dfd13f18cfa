// PCI BIOS services of INT 1Ah.
#include "dos/far.h"
#include "dos/platform.h"

namespace vv::dos {
namespace {

constexpr uint16_t kPresent = 0xB101;
constexpr uint16_t kFindDevice = 0xB102;
constexpr uint16_t kReadWord = 0xB109;
constexpr uint16_t kWriteWord = 0xB10C;
constexpr uint32_t kSignature = 0x20494350;  // "PCI " in EDX

// Carry set but no code in AH: still a failure.
constexpr uint16_t kFailedWithoutCode = 0xFF00;

// The status word: 0 on success, else the BIOS return code in the high byte.
uint16_t status_of(const IntRegs& r) {
    if (!r.carry() && r.ah() == 0) return 0;
    return r.ah() != 0 ? static_cast<uint16_t>(r.ah() << 8) : kFailedWithoutCode;
}

}  // namespace

// A BIOS without PCI support may leave INT 1Ah B1xxh calls untouched, with
// the carry clear; only the installation check tells.
bool DosPlatform::pci_bios_present() {
    if (pci_bios_ == Tri::unknown) {
        IntRegs r = regs();
        r.eax = kPresent;
        r.edx = 0;
        vv_int1a(&r);
        pci_bios_ = (!r.carry() && r.ah() == 0 && r.edx == kSignature) ? Tri::yes : Tri::no;
    }
    return pci_bios_ == Tri::yes;
}

uint16_t DosPlatform::pci_find(uint16_t device, uint16_t vendor, uint16_t index,
                               uint16_t* location) {
    if (!pci_bios_present()) return kNoPciBios;
    IntRegs r = regs();
    r.eax = kFindDevice;
    r.ecx = device;
    r.edx = vendor;
    r.esi = index;
    vv_int1a(&r);
    const uint16_t status = status_of(r);
    if (status == 0 || status == kCardInUse) *location = static_cast<uint16_t>(r.ebx);
    return status;
}

uint16_t DosPlatform::pci_read16(uint16_t location, uint16_t reg, uint16_t* value) {
    if (!pci_bios_present()) {
        *value = 0xFFFF;  // what a read of nothing gives
        return kNoPciBios;
    }
    IntRegs r = regs();
    r.eax = kReadWord;
    r.ebx = location;
    r.edi = reg;
    vv_int1a(&r);
    *value = static_cast<uint16_t>(r.ecx);
    return status_of(r);
}

uint16_t DosPlatform::pci_write16(uint16_t location, uint16_t reg, uint16_t value) {
    if (!pci_bios_present()) return kNoPciBios;
    IntRegs r = regs();
    r.eax = kWriteWord;
    r.ebx = location;
    r.ecx = value;
    r.edi = reg;
    vv_int1a(&r);
    return status_of(r);
}

}  // namespace vv::dos
