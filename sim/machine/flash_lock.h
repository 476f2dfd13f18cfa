// A card's flash file held for one run (flock), so that two emulators on
// one machine never work on one chip, and the chip's contents as the file
// holds them once it is held: a copy loaded earlier may be stale.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vv::sim {

class FlashLock {
public:
    FlashLock() = default;
    FlashLock(const FlashLock&) = delete;
    FlashLock& operator=(const FlashLock&) = delete;
    ~FlashLock();

    // Locks the file at `path` for the rest of the run (an erased chip's
    // file is made first when there is none) and reads it into *contents;
    // true with *contents untouched when there is none and none can be
    // made. False when another process holds it, with that process in
    // *holder (0: not known). Throws MachineError when the file cannot be
    // used.
    bool take(const std::string& path, std::vector<uint8_t>* contents, uint32_t* holder);
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace vv::sim
