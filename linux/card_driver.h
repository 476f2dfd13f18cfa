// The kernel driver bound to a PCI device, as its sysfs `driver` link shows,
// and the line that names it with the command that unbinds it.
#pragma once
#include <string>

namespace vv::lnx {

// The driver's name for the device folder `device_dir`, or "" when none is
// bound.
std::string driver_of(const std::string& device_dir);

std::string driver_holds_card(const std::string& driver, const std::string& card_name);

}  // namespace vv::lnx
