// One-sector reads and writes through the BIOS diskette service, INT 13h.
#include "seam/mem.h"
#include "dos/far.h"
#include "dos/platform.h"

namespace vv::dos {
namespace {

constexpr uint8_t kReset = 0x00;
constexpr uint8_t kRead = 0x02;
constexpr uint8_t kWrite = 0x03;
constexpr uint32_t kSector = 512;

// The diskette controller's DMA cannot cross a 64 KB physical boundary
// (the BIOS answers 09h). Of two adjacent sector-sized halves at least one
// lies within one 64 KB page; transfers go through that half.
uint8_t bounce[2 * kSector];

uint8_t* dma_safe_sector() {
    const uint32_t linear =
        static_cast<uint32_t>(data_segment()) * 16 + reinterpret_cast<uintptr_t>(bounce);
    const bool first_crosses = (linear & 0xFFFF) + kSector > 0x10000;
    return first_crosses ? bounce + kSector : bounce;
}

DiskStatus transfer(uint8_t function, uint8_t drive, uint8_t cylinder, uint8_t head,
                    uint8_t sector, uint8_t* buffer) {
    IntRegs r = regs();
    const FarPtr p = far_from(buffer);
    r.eax = static_cast<uint32_t>(function) << 8 | 1;  // one sector
    r.ecx = static_cast<uint32_t>(cylinder) << 8 | (sector & 0x3F);
    r.edx = static_cast<uint32_t>(head) << 8 | drive;
    r.es = p.seg;
    r.ebx = p.off;
    vv_int13(&r);
    return DiskStatus{r.ah(), r.carry()};
}

}  // namespace

DiskStatus DosPlatform::disk_read(uint8_t drive, uint8_t cylinder, uint8_t head,
                                  uint8_t sector, uint8_t* buffer) {
    uint8_t* safe = dma_safe_sector();
    const DiskStatus st = transfer(kRead, drive, cylinder, head, sector, safe);
    mem_copy(buffer, safe, kSector);
    return st;
}

void DosPlatform::disk_reset(uint8_t drive) {
    IntRegs r = regs();
    r.eax = static_cast<uint32_t>(kReset) << 8;
    r.edx = drive;
    vv_int13(&r);
}

DiskStatus DosPlatform::disk_write(uint8_t drive, uint8_t cylinder, uint8_t head,
                                   uint8_t sector, const uint8_t* buffer) {
    uint8_t* safe = dma_safe_sector();
    mem_copy(safe, buffer, kSector);
    return transfer(kWrite, drive, cylinder, head, sector, safe);
}

}  // namespace vv::dos
