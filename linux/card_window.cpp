#include "linux/card_window.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "linux/error.h"
#include "linux/privilege.h"

namespace vv::lnx {
namespace {

// The largest flash chip the window shows; used only when the kernel does not
// say how large the BAR is.
constexpr uint64_t kWindowFallbackSize = 128 * 1024;

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

std::string bound_driver(const std::string& sysfs_devices, const PciDevice& card) {
    const std::string link = sysfs_devices + "/" + card.name() + "/driver";
    char target[4096];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) return "";
    target[n] = '\0';
    const char* slash = std::strrchr(target, '/');
    return slash != nullptr ? slash + 1 : target;
}

void map_card_window(Window& window, const PciDevice& card, const CardWindowPaths& paths) {
    const std::string driver = bound_driver(paths.sysfs_devices, card);
    if (!driver.empty())
        throw PlatformError("the kernel driver " + driver + " holds the card at " + card.name() +
                            ": unbind it first (echo " + card.name() + " > /sys/bus/pci/drivers/" +
                            driver + "/unbind)");

    // Bit 0 set: an I/O BAR; no address: the firmware gave the window none.
    if ((card.bar5 & 1) != 0) return;
    const uint64_t base = card.bar5 & ~uint64_t{0xF};
    if (base == 0) return;
    if (window.covers(base)) return;

    const std::string resource = paths.sysfs_devices + "/" + card.name() + "/resource5";
    uint64_t size = card.bar5_size;
    struct stat st {};
    int resource_errno = ENOENT;
    if (::stat(resource.c_str(), &st) == 0) {
        if (st.st_size > 0) size = static_cast<uint64_t>(st.st_size);
        resource_errno = window.map(resource, 0, base, size);
        if (resource_errno == 0) return;
    }
    if (size == 0) size = kWindowFallbackSize;
    const int mem_errno = window.map(paths.dev_mem, base, base, size);
    if (mem_errno == 0) return;

    std::string line = missing_privilege_message();
    if (line.empty()) line = lockdown_message(paths.lockdown);
    if (!line.empty()) throw PlatformError(line);
    const std::string where = "the card's memory window at " + hex(base) + " (" + card.name() + ")";
    if (mem_errno == ENOENT && resource_errno == ENOENT)
        throw PlatformError("cannot map " + where + ": neither " + resource + " nor " +
                            paths.dev_mem + " exists");
    // sysfs refuses a range a driver claimed (EINVAL); /dev/mem refuses
    // ranges that STRICT_DEVMEM or IO_STRICT_DEVMEM keep from it (EPERM).
    std::string why;
    if (resource_errno != ENOENT)
        why = "resource5: " + std::string(std::strerror(resource_errno)) + ", ";
    why += paths.dev_mem + ": " + std::strerror(mem_errno);
    throw PlatformError("the kernel blocks " + where + " (" + why +
                        "; STRICT_DEVMEM/IO_STRICT_DEVMEM): boot with iomem=relaxed");
}

}  // namespace vv::lnx
