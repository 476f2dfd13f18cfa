#include "sim/dos_pc/bios.h"

namespace vv::sim::dospc {
namespace {

constexpr uint8_t kDiskReset = 0x00;
constexpr uint8_t kDiskRead = 0x02;
constexpr uint8_t kDiskWrite = 0x03;
constexpr uint8_t kDiskChangeLine = 0x16;
constexpr uint32_t kSector = 512;
// The diskette controller's DMA cannot cross a 64 KB boundary.
constexpr uint8_t kDiskDmaBoundary = 0x09;

constexpr uint8_t kReadKey = 0x00;

constexpr uint8_t kPciFunctions = 0xB1;
constexpr uint8_t kPciPresent = 0x01;
constexpr uint8_t kPciFindDevice = 0x02;
constexpr uint8_t kPciReadWord = 0x09;
constexpr uint8_t kPciWriteWord = 0x0C;
constexpr uint32_t kPciSignature = 0x20494350;  // "PCI "
constexpr uint8_t kPciMechanism1 = 0x01;
constexpr uint16_t kPciVersion = 0x0210;

// A BIOS call's result: the status in AH, the carry flag set on failure.
void set_status(Regs& r, uint16_t status) {
    r.set_ah(static_cast<uint8_t>(status >> 8));
    r.set_carry(status != 0);
}

}  // namespace

// One sector per call, as the program asks.
void Bios::int13(Regs& r) {
    const uint8_t function = r.ah();
    if (function == kDiskReset) {
        if (r.dx() > 1) not_provided(0x13, r);  // the diskette drives A: and B: only
        machine_.disk_reset(static_cast<uint8_t>(r.dx()));
        set_status(r, 0);
        return;
    }
    if (function == kDiskChangeLine) {
        if (r.dx() > 1) not_provided(0x13, r);
        const DiskStatus st = machine_.disk_change_line(static_cast<uint8_t>(r.dx()));
        r.set_ah(st.status);
        r.set_carry(st.carry);
        return;
    }
    if ((function != kDiskRead && function != kDiskWrite) || r.al() != 1) not_provided(0x13, r);
    const auto cylinder = static_cast<uint8_t>(r.cx() >> 8);
    const auto sector = static_cast<uint8_t>(r.cx() & 0x3F);
    if ((r.cx() & 0xC0) != 0) not_provided(0x13, r);  // cylinders above 255: no diskette has them
    const auto head = static_cast<uint8_t>(r.dx() >> 8);
    const auto drive = static_cast<uint8_t>(r.dx());
    const uint32_t buffer = linear(r.es, r.bx());
    uint8_t data[kSector];
    DiskStatus st{kDiskDmaBoundary, true};
    if ((buffer & 0xFFFF) + kSector <= 0x10000) {
        if (function == kDiskRead) {
            st = machine_.disk_read(drive, cylinder, head, sector, data);
            if (!st.carry) cpu_.write(buffer, data, kSector);
        } else {
            cpu_.read(buffer, data, kSector);
            st = machine_.disk_write(drive, cylinder, head, sector, data);
        }
    }
    r.set_ah(st.status);
    r.set_al(st.carry ? 0 : 1);
    r.set_carry(st.carry);
}

// The A20 functions (AH = 24h) of later BIOSes are not there, as on the
// PCs of the card's time: 86h, "function not supported".
void Bios::int15(Regs& r) {
    if (r.ah() != 0x24 || r.al() > 0x03) not_provided(0x15, r);
    set_status(r, 0x8600);
}

void Bios::int16(Regs& r) {
    if (r.ah() != kReadKey) not_provided(0x16, r);
    r.set_ax(wait_key_());
}

void Bios::int1a(Regs& r) {
    if (r.ah() != kPciFunctions) not_provided(0x1A, r);
    pci(r);
}

// A failed call leaves BX (find) and CX (read) as they were.
void Bios::pci(Regs& r) {
    switch (r.al()) {
    case kPciPresent:
        if (!machine_.pci_bios()) {
            set_status(r, kNoPciBios);  // the machine answers the other calls so
            return;
        }
        r.edx = kPciSignature;
        r.set_ax(kPciMechanism1);
        r.set_bx(kPciVersion);
        r.ecx &= 0xFFFFFF00u;  // last bus: 0
        r.set_carry(false);
        return;
    case kPciFindDevice: {
        uint16_t location = r.bx();
        const uint16_t status = machine_.pci_find(r.cx(), r.dx(), r.si(), &location);
        r.set_bx(location);
        set_status(r, status);
        return;
    }
    case kPciReadWord: {
        uint16_t value = r.cx();
        const uint16_t status = machine_.pci_read16(r.bx(), r.di(), &value);
        r.set_cx(value);
        set_status(r, status);
        return;
    }
    case kPciWriteWord:
        set_status(r, machine_.pci_write16(r.bx(), r.di(), r.cx()));
        return;
    default:
        not_provided(0x1A, r);
    }
}

}  // namespace vv::sim::dospc
