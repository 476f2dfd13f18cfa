// A 1.44 MB diskette drive as INT 13h functions 02h and 03h see it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "seam/platform.h"
#include "sim/machine/machine_config.h"

namespace vv::sim {

// INT 13h status bytes.
constexpr uint8_t kDiskOk = 0x00;
constexpr uint8_t kDiskBadCommand = 0x01;
constexpr uint8_t kDiskWriteProtected = 0x03;
constexpr uint8_t kDiskSectorNotFound = 0x04;
constexpr uint8_t kDiskChanged = 0x06;
constexpr uint8_t kDiskTimeout = 0x80;

constexpr uint32_t kSectorSize = 512;

class DisketteDrive {
public:
    // `name`: the diskette the drive holds at power-on.
    DisketteDrive(const DisketteConfig& config, std::string name);
    DisketteDrive(const DisketteDrive&) = delete;
    DisketteDrive& operator=(const DisketteDrive&) = delete;

    DiskStatus read(uint8_t cylinder, uint8_t head, uint8_t sector, uint8_t* buffer);
    DiskStatus write(uint8_t cylinder, uint8_t head, uint8_t sector, const uint8_t* buffer);
    // INT 13h 00h: the controller is reset; the model keeps nothing to reset.
    DiskStatus reset() const { return {kDiskOk, false}; }

    // A key-script event: the user takes the diskette out, puts one in, ...
    void set_state(DiskState state, uint8_t error);
    // ... or puts in the diskette named `name` (a change, as set_state's
    // `changed`); each diskette keeps its own sectors.
    void swap_in(const std::string& name);
    const std::string& diskette() const { return name_; }
    // INT 13h 16h and DOS's media check: whether the change line is set,
    // clearing it (whoever asks goes on to read the new diskette).
    bool take_change();
    bool present() const { return state_ != DiskState::none; }
    // A diskette is in and can be read (its files can be opened).
    bool readable() const { return state_ != DiskState::none && state_ != DiskState::error; }
    // ... and written to.
    bool writable() const { return readable() && state_ != DiskState::write_protected; }

private:
    DiskStatus access(uint8_t cylinder, uint8_t head, uint8_t sector, uint32_t* lba);

    DiskState state_;
    uint8_t error_;
    bool change_pending_;  // the drive's change line: reported once as 06h
    bool spin_up_;          // the BIOS answers a time-out before the motor is up ...
    bool spinning_ = false;  // ... until one access has started it
    using Sectors = std::unordered_map<uint32_t, std::array<uint8_t, kSectorSize>>;
    std::string name_;  // the diskette in the drive, or last in it
    // Each diskette's sectors ever written; the others hold the format's fill byte.
    std::unordered_map<std::string, Sectors> diskettes_;
    Sectors* sectors_;
};

}  // namespace vv::sim
