#include "linux/card_window.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "linux/card_driver.h"
#include "linux/error.h"
#include "seam/card_facts.h"
#include "linux/privilege.h"

namespace vv::lnx {
namespace {

// The largest flash chip the window shows; used only when the kernel does not
// say how large the BAR is.
constexpr uint64_t kWindowFallbackSize = vv::kLargestChip;

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

std::string bound_driver(const std::string& sysfs_devices, const PciDevice& card) {
    return driver_of(sysfs_devices + "/" + card.name());
}

void check_no_driver(const std::string& sysfs_devices, const PciDevice& card) {
    const std::string driver = bound_driver(sysfs_devices, card);
    if (!driver.empty()) throw PlatformError(driver_holds_card(driver, card.name()));
}

void map_card_window(Window& window, const PciDevice& card, const CardWindowPaths& paths) {
    check_no_driver(paths.sysfs_devices, card);

    // Bit 0 set: an I/O BAR; no address: the firmware gave the window none.
    if ((card.bar5 & 1) != 0) return;
    const uint64_t base = card.bar5 & ~uint64_t{0xF};
    if (base == 0) return;
    if (window.covers(base)) return;

    WindowFailure f;
    f.where = "the card's memory window at " + hex(base) + " (" + card.name() + ")";
    f.resource.path = paths.sysfs_devices + "/" + card.name() + "/resource5";
    f.dev_mem.path = paths.dev_mem;
    uint64_t size = card.bar5_size;
    struct stat st {};
    if (::stat(f.resource.path.c_str(), &st) == 0) {
        if (st.st_size > 0) size = static_cast<uint64_t>(st.st_size);
        f.resource.tried = true;
        f.resource.err = window.map(f.resource.path, 0, base, size, &f.resource.failed);
        if (f.resource.err == 0) return;
    }
    if (size == 0) size = kWindowFallbackSize;
    f.dev_mem.tried = true;
    f.dev_mem.err = window.map(paths.dev_mem, base, base, size, &f.dev_mem.failed);
    if (f.dev_mem.err == 0) return;

    f.uid0 = ::geteuid() == 0;
    f.missing_privilege = missing_privilege_message();
    f.lockdown = lockdown_message(paths.lockdown);
    throw PlatformError(window_refusal(f));
}

namespace {

std::string step_text(const WindowTry& t) {
    const char* call = t.failed == MapStep::open ? " open: " : " mmap: ";
    return t.path + call + std::strerror(t.err);
}

bool failed_with(const WindowTry& t, MapStep step, int err) {
    return t.tried && t.failed == step && t.err == err;
}

}  // namespace

std::string window_refusal(const WindowFailure& f) {
    // Lockdown and missing capabilities refuse everything else too.
    if (!f.lockdown.empty()) return f.lockdown;
    if (!f.missing_privilege.empty()) return f.missing_privilege;
    std::string steps;
    for (const WindowTry* t : {&f.resource, &f.dev_mem})
        if (t->tried) steps += (steps.empty() ? "" : "; ") + step_text(*t);
    const std::string said = f.where + " (" + steps + ")";
    // Both files belong to root (resource5 0600, /dev/mem root:kmem 0640):
    // capabilities without uid 0 do not open them.
    if (!f.uid0 && (failed_with(f.resource, MapStep::open, EACCES) ||
                    failed_with(f.dev_mem, MapStep::open, EACCES)))
        return "cannot open " + said +
               ": the files are root's alone and the capabilities do not open them; run "
               "verovave as root (uid 0), e.g. sudo verovave";
    // sysfs refuses to map a range the kernel keeps exclusive (a driver's
    // request_mem_region_exclusive, or any busy range under IO_STRICT_DEVMEM).
    if (failed_with(f.resource, MapStep::mmap, EINVAL))
        return "the kernel keeps " + said +
               " exclusive to a driver or the firmware (IO_STRICT_DEVMEM): unload that driver, "
               "or boot with iomem=relaxed";
    // /dev/mem alone: STRICT_DEVMEM keeps it from the range.
    if (failed_with(f.dev_mem, MapStep::mmap, EPERM))
        return "the kernel's STRICT_DEVMEM keeps /dev/mem from " + said +
               ": boot with iomem=relaxed";
    if (!f.resource.tried && failed_with(f.dev_mem, MapStep::open, ENOENT))
        return "cannot map " + f.where + ": neither " + f.resource.path + " nor " +
               f.dev_mem.path + " exists";
    return "cannot map " + said;
}

}  // namespace vv::lnx
