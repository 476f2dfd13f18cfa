// Keeps a selected card awake and decoding for the run. A card without a
// driver is never enabled by the kernel, and an unbound device may be put
// in D3cold when its bridge suspends: every read would then be all ones.
// So runtime power management of the card and its parent bridge is held
// on, decoding is enabled through sysfs when it is off, and everything is
// put back as it was at the end.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vv::lnx {

// Configuration words of the card: a read gives 0xFFFF when it fails; a
// write answers whether it was taken.
struct ConfigAccess {
    std::function<uint16_t(uint16_t reg)> read;
    std::function<bool(uint16_t reg, uint16_t value)> write;
};

// Reads only: throws PlatformError for a card that cannot be reached, its
// configuration space all ones or its PM status register at D3 while the
// kernel has it in D0 (`device_dir`/power_state). A card the kernel itself
// suspended is not refused: holding it on wakes it.
void check_reachable(const std::string& device_dir, const std::string& card_name,
                     const ConfigAccess& config);

class CardAwake {
public:
    CardAwake() = default;
    CardAwake(const CardAwake&) = delete;
    CardAwake& operator=(const CardAwake&) = delete;
    ~CardAwake() { release(); }

    // `device_dir` is the card's sysfs folder (…/devices/DDDD:BB:DD.F).
    // Called once check_reachable and the other checks passed: the first
    // writes. Throws PlatformError for a card that does not answer once held
    // on, stays in a D3 state, or whose decoding the kernel does not turn on
    // (a driver bound meanwhile, BARs it could not claim).
    void take(const std::string& device_dir, const std::string& card_name,
              const ConfigAccess& config);
    // Puts back what take changed, last change first.
    // Returns what could not be put back, as lines for the user, or "".
    std::string release();

private:
    void hold_power(const std::string& dir);
    std::vector<std::function<std::string()>> undo_;  // each: what it could not do, or ""
};

// The parent bridge's sysfs folder of a device folder, or "" when the
// device sits on a root bus.
std::string parent_bridge(const std::string& device_dir);

}  // namespace vv::lnx
