#include "sim/machine/pci_card.h"

#include <algorithm>

namespace vv::sim {
namespace {

constexpr uint16_t kRegId = 0x00;
constexpr uint16_t kRegCommand = 0x04;
constexpr uint16_t kRegClass = 0x08;
constexpr uint16_t kRegHeader = 0x0C;
constexpr uint16_t kRegBar4 = 0x20;
constexpr uint16_t kRegBar5 = 0x24;
constexpr uint16_t kRegSubsystem = 0x2C;
constexpr uint16_t kRegRomBar = 0x30;
constexpr uint16_t kRegInterrupt = 0x3C;

constexpr uint16_t kCommandWritable = 0x0007;  // I/O, memory, bus master
constexpr uint16_t kIoDecoding = 0x0001;
constexpr uint16_t kMemoryDecoding = 0x0002;
constexpr uint32_t kStatus = 0x0200;           // DEVSEL medium
constexpr uint32_t kClassCode = 0x01800001;    // other mass storage, revision 1
constexpr uint32_t kHeader = 0x00002000;       // type 0, latency timer 0x20
constexpr uint32_t kRomAddressBits = 0xFFFFF800;
constexpr uint32_t kIoSpace = 0x1;
constexpr uint32_t kPrefetchable = 0x8;  // memory BAR flag bit 3

}  // namespace

PciCard::PciCard(const CardConfig& config)
    : config_(config),
      command_(config.decoding ? kIoDecoding | kMemoryDecoding : kIoDecoding),
      bar4_(static_cast<uint32_t>(config.io_base) | kIoSpace),
      bar5_(config.window),
      // As the firmware left it, holding only what the card decodes.
      rom_bar_(config.rom_base & ((~(config.rom_kb * 1024 - 1) & kRomAddressBits) | 1u)) {
    switch (config.chip) {
        case ChipKind::family:
            chip_ = std::make_unique<FlashChip>(*config.family, config.family->maker,
                                                config.family->device, config.faults,
                                                config.contents);
            break;
        case ChipKind::foreign:
            chip_ = std::make_unique<FlashChip>(kForeignChip, config.maker, config.chip_device,
                                                config.faults, config.contents);
            break;
        case ChipKind::none:
            break;
    }
    config_.contents.clear();  // the chip holds them from now on
}

bool PciCard::listed(const std::vector<uint16_t>& regs, uint16_t reg) {
    return std::find(regs.begin(), regs.end(), reg) != regs.end();
}

uint32_t PciCard::dword(uint16_t reg) const {
    switch (reg & 0xFC) {
        case kRegId: return static_cast<uint32_t>(config_.device) << 16 | kVendorId;
        case kRegCommand: return kStatus << 16 | command_;
        case kRegClass: return kClassCode;
        case kRegHeader: return kHeader;
        case kRegBar4: return bar4_;
        case kRegBar5: return bar5_ | (config_.window_prefetchable ? kPrefetchable : 0u);
        case kRegSubsystem: return static_cast<uint32_t>(config_.device) << 16 | kVendorId;
        case kRegRomBar: return rom_bar_;
        case kRegInterrupt: return 0x0100u | interrupt_line_;  // INTA#
        default: return 0;
    }
}

uint16_t PciCard::config_read(uint16_t reg, uint16_t* value) const {
    if ((reg & 1) != 0 || reg > 0xFE || listed(config_.config_read_fails, reg))
        return kPciBadRegisterNumber;
    *value = static_cast<uint16_t>(dword(reg) >> ((reg & 2) * 8));
    return kPciSuccessful;
}

uint16_t PciCard::config_write(uint16_t reg, uint16_t value) {
    if ((reg & 1) != 0 || reg > 0xFE || listed(config_.config_write_fails, reg))
        return kPciBadRegisterNumber;
    const unsigned shift = (reg & 2) * 8;
    const uint32_t merged =
        (dword(reg) & ~(0xFFFFu << shift)) | (static_cast<uint32_t>(value) << shift);
    switch (reg & 0xFC) {
        case kRegCommand:
            command_ = static_cast<uint16_t>(merged & kCommandWritable);
            break;
        case kRegBar4:
            bar4_ = (merged & 0xFFFFu & ~(kIoSize - 1)) | kIoSpace;
            break;
        case kRegBar5:
            bar5_ = merged & ~(kWindowSize - 1);
            break;
        case kRegRomBar:
            // Only the address bits the card decodes hold what is written.
            rom_bar_ = merged & ((~(rom_size() - 1) & kRomAddressBits) | 1u);
            break;
        case kRegInterrupt:
            interrupt_line_ = static_cast<uint8_t>(merged);
            break;
        default:
            break;  // read-only: the write is taken and has no effect
    }
    return kPciSuccessful;
}

void PciCard::out8(uint16_t offset, uint8_t value) {
    if (offset == kControlPort) control_ = value;
}

void PciCard::out32(uint16_t offset, uint32_t value, uint64_t now) {
    if (offset == kControlPort) {
        control_ = static_cast<uint8_t>(value);  // the low byte lands on the control port
    } else if (offset == kCommandPort && (control_ & 1) != 0 && chip_ != nullptr) {
        chip_->write((value >> 8) & kChipAddressMask, static_cast<uint8_t>(value), now);
    }
}

}  // namespace vv::sim
