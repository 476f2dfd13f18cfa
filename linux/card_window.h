// Takes a found card's memory window (its BAR5) into the Window before
// anything is written to the card, so that a kernel policy that blocks it is
// reported while the card is still untouched.
#pragma once
#include <string>

#include "linux/pci_bus.h"
#include "linux/window.h"

namespace vv::lnx {

struct CardWindowPaths {
    std::string sysfs_devices;  // /sys/bus/pci/devices
    std::string dev_mem;        // /dev/mem
    std::string lockdown;       // /sys/kernel/security/lockdown
};

// One way to the window that was tried: the file, the step that failed and
// its errno (tried false: the file was not there to try).
struct WindowTry {
    std::string path;
    bool tried = false;
    MapStep failed = MapStep::none;
    int err = 0;
};

// What is known when neither way maps the window.
struct WindowFailure {
    std::string where;  // "the card's memory window at 0x... (DDDD:BB:DD.F)"
    WindowTry resource, dev_mem;
    bool uid0 = false;
    std::string missing_privilege;  // missing_privilege_message()
    std::string lockdown;           // lockdown_message()
};

// The one line naming the real cause, with each step's errno.
std::string window_refusal(const WindowFailure& f);

// The kernel driver bound to the device, or "" when none is.
std::string bound_driver(const std::string& sysfs_devices, const PciDevice& card);

// Throws PlatformError naming the driver bound to the card and the command
// that unbinds it; nothing when none is.
void check_no_driver(const std::string& sysfs_devices, const PciDevice& card);

// Throws PlatformError when a driver holds the card or the window cannot be
// mapped, naming the cause. A card with no memory BAR5 maps nothing: its
// window then reads as all ones.
void map_card_window(Window& window, const PciDevice& card, const CardWindowPaths& paths);

}  // namespace vv::lnx
