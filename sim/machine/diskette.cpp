#include "sim/machine/diskette.h"

#include <cstring>
#include <utility>

namespace vv::sim {
namespace {

constexpr uint8_t kCylinders = 80;
constexpr uint8_t kHeads = 2;
constexpr uint8_t kSectorsPerTrack = 18;
constexpr uint8_t kFormatFill = 0xF6;  // what FORMAT leaves in a data sector

}  // namespace

DisketteDrive::DisketteDrive(const DisketteConfig& config, std::string name)
    : state_(config.state == DiskState::changed ? DiskState::ready : config.state),
      error_(config.error),
      change_pending_(config.state == DiskState::changed),
      spin_up_(config.spin_up),
      name_(std::move(name)),
      sectors_(&diskettes_[name_]) {}

void DisketteDrive::swap_in(const std::string& name) {
    name_ = name;
    sectors_ = &diskettes_[name_];
    set_state(DiskState::changed, 0);
}

bool DisketteDrive::take_change() {
    const bool changed = change_pending_;
    change_pending_ = false;
    return changed;
}

void DisketteDrive::set_state(DiskState state, uint8_t error) {
    if (state == DiskState::changed) {
        // Another diskette went in: the BIOS will report the change once.
        state_ = DiskState::ready;
        change_pending_ = true;
        spinning_ = false;
        return;
    }
    // Going from one diskette state to another means the diskette was taken
    // out and put back (or another put in): the change line says so.
    const bool inserted = (state == DiskState::ready || state == DiskState::write_protected) &&
                          state != state_;
    if (inserted) spinning_ = false;
    if (state == DiskState::none) change_pending_ = false;
    if (inserted) change_pending_ = true;
    state_ = state;
    error_ = error;
}

DiskStatus DisketteDrive::access(uint8_t cylinder, uint8_t head, uint8_t sector, uint32_t* lba) {
    if (state_ == DiskState::none) return {kDiskTimeout, true};
    if (state_ == DiskState::error) return {error_, true};
    if (spin_up_ && !spinning_) {
        spinning_ = true;
        return {kDiskTimeout, true};
    }
    if (change_pending_) {
        change_pending_ = false;
        return {kDiskChanged, true};
    }
    if (cylinder >= kCylinders || head >= kHeads || sector == 0 || sector > kSectorsPerTrack)
        return {kDiskSectorNotFound, true};
    *lba = (static_cast<uint32_t>(cylinder) * kHeads + head) * kSectorsPerTrack + sector - 1;
    return {kDiskOk, false};
}

DiskStatus DisketteDrive::read(uint8_t cylinder, uint8_t head, uint8_t sector, uint8_t* buffer) {
    uint32_t lba = 0;
    const DiskStatus s = access(cylinder, head, sector, &lba);
    if (s.carry) return s;
    const auto it = sectors_->find(lba);
    if (it == sectors_->end())
        std::memset(buffer, kFormatFill, kSectorSize);
    else
        std::memcpy(buffer, it->second.data(), kSectorSize);
    return s;
}

DiskStatus DisketteDrive::write(uint8_t cylinder, uint8_t head, uint8_t sector,
                                const uint8_t* buffer) {
    uint32_t lba = 0;
    const DiskStatus s = access(cylinder, head, sector, &lba);
    if (s.carry) return s;
    if (state_ == DiskState::write_protected) return {kDiskWriteProtected, true};
    std::memcpy((*sectors_)[lba].data(), buffer, kSectorSize);
    return s;
}

}  // namespace vv::sim
