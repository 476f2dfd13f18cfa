/*
 * Finds a device's driver by reading where its sysfs link points, without following it, and words
 * the refusal for a card that is taken.
 */
#include "linux/card_driver.h"

#include <unistd.h>

#include <climits>
#include <cstring>

namespace vv::lnx {

std::string driver_of(const std::string& device_dir) {
    char target[PATH_MAX];
    // readlink adds no terminator, so one byte is kept back for it.
    const ssize_t n = ::readlink((device_dir + "/driver").c_str(), target, sizeof target - 1);
    if (n <= 0) return "";
    target[n] = '\0';
    const char* slash = std::strrchr(target, '/');
    return slash != nullptr ? slash + 1 : target;
}

std::string driver_holds_card(const std::string& driver, const std::string& card_name) {
    return "the kernel driver " + driver + " holds the card at " + card_name +
           ": unbind it first (echo " + card_name + " > /sys/bus/pci/drivers/" + driver +
           "/unbind)";
}

}  // namespace vv::lnx
