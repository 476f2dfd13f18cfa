#include "linux/card_awake.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "linux/card_driver.h"
#include "linux/error.h"

namespace vv::lnx {
namespace {

constexpr uint16_t kRegVendor = 0x00;
constexpr uint16_t kRegCommand = 0x04;
constexpr uint16_t kRegStatus = 0x06;
constexpr uint16_t kRegCapabilities = 0x34;
constexpr uint16_t kDecoding = 0x0003;  // I/O and memory space
constexpr uint16_t kStatusCapList = 0x0010;
constexpr uint8_t kCapPowerManagement = 0x01;
constexpr uint16_t kPmcsrOffset = 4;
constexpr uint16_t kPmcsrStateMask = 0x0003;
constexpr uint16_t kPmcsrD3 = 0x0003;
constexpr int kMaxCapabilities = 48;  // as the kernel: a looped list ends

// The first word of a sysfs attribute; "" when it cannot be read.
std::string read_word(const std::string& path) {
    char text[64] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return "";
    std::string word(text, static_cast<size_t>(n));
    const size_t end = word.find_first_of(" \n");
    return end == std::string::npos ? word : word.substr(0, end);
}

// 0, or the errno of the open or write.
int write_word(const std::string& path, const std::string& value) {
    // O_TRUNC as a shell's redirection does: sysfs ignores it, a stand-in file needs it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return errno;
    const ssize_t n = ::write(fd, value.data(), value.size());
    const int err = n == static_cast<ssize_t>(value.size()) ? 0 : (n < 0 ? errno : EIO);
    ::close(fd);
    return err;
}

bool is_pci_name(const std::string& name) {
    unsigned domain, bus, dev, func;
    char tail;
    return std::sscanf(name.c_str(), "%x:%x:%x.%x%c", &domain, &bus, &dev, &func, &tail) == 4;
}

// The power state in the card's PM status register (0..3), or -1 when it
// has no power management capability.
int pm_state(const ConfigAccess& config) {
    if ((config.read(kRegStatus) & kStatusCapList) == 0) return -1;
    uint16_t at = config.read(kRegCapabilities) & 0xFC;
    for (int k = 0; k < kMaxCapabilities && at >= 0x40; ++k) {
        const uint16_t head = config.read(at);
        if ((head & 0xFF) == kCapPowerManagement)
            return config.read(static_cast<uint16_t>(at + kPmcsrOffset)) & kPmcsrStateMask;
        at = (head >> 8) & 0xFC;
    }
    return -1;
}

// With what the user can do about a card the kernel cannot reach.
std::string unreachable(const std::string& card_name, const std::string& why) {
    return "the card at " + card_name + " is unreachable: " + why +
           ": remove and rescan it (echo 1 > /sys/bus/pci/devices/" + card_name +
           "/remove; echo 1 > /sys/bus/pci/rescan), or reboot";
}

}  // namespace

void check_reachable(const std::string& device_dir, const std::string& card_name,
                     const ConfigAccess& config) {
    // A suspended card is the kernel's to wake; it answers sysfs reads all
    // the same.
    const std::string state = read_word(device_dir + "/power_state");
    if (state.rfind("D3", 0) == 0) return;
    if (config.read(kRegVendor) == 0xFFFF)
        throw PlatformError(unreachable(card_name,
                                        "its configuration space reads all ones (powered down, "
                                        "or no longer on the bus)"));
    if (pm_state(config) == kPmcsrD3)
        throw PlatformError(unreachable(
            card_name, "its power management status register says D3hot, though the kernel "
                       "has it in " + (state.empty() ? std::string("D0") : state) +
                       " (put there behind the kernel's back)"));
}

std::string parent_bridge(const std::string& device_dir) {
    char real[PATH_MAX];
    if (::realpath(device_dir.c_str(), real) == nullptr) return "";
    std::string parent(real);
    parent.erase(parent.rfind('/'));
    const std::string name = parent.substr(parent.rfind('/') + 1);
    return is_pci_name(name) ? parent : "";
}

// Runtime power management set to "auto" may suspend the device at any
// moment; "on" keeps it in D0. A file that cannot be written is left: the
// checks below say whether the card answers.
void CardAwake::hold_power(const std::string& dir) {
    const std::string control = dir + "/power/control";
    if (read_word(control) != "auto") return;
    if (write_word(control, "on") != 0) return;
    undo_.push_back([control] {
        write_word(control, "auto");
        return std::string();
    });
}

void CardAwake::take(const std::string& device_dir, const std::string& card_name,
                     const ConfigAccess& config) {
    hold_power(device_dir);
    const std::string bridge = parent_bridge(device_dir);
    if (!bridge.empty()) hold_power(bridge);

    const std::string where = "the card at " + card_name;
    const std::string state = read_word(device_dir + "/power_state");
    if (state.rfind("D3", 0) == 0)
        throw PlatformError(where + " stays in power state " + state +
                            " though held on (power/control): check the slot's and the bridge's "
                            "power management (pcie_port_pm=off)");
    check_reachable(device_dir, card_name, config);

    const uint16_t command = config.read(kRegCommand);
    if ((command & kDecoding) == kDecoding) return;
    // The kernel enables a device without a driver only when asked to.
    const std::string enable = device_dir + "/enable";
    const int err = write_word(enable, "1");
    if (err == 0) {
        undo_.push_back([enable, config, command, device_dir, card_name] {
            // Disabling leaves the decoding bits on: the register is put
            // back, but only after a disable the kernel took.
            const int undone = write_word(enable, "0");
            if (undone == 0) {
                config.write(kRegCommand, command);
                return std::string();
            }
            // A driver bound meanwhile: the card and its decoding are its own.
            const std::string driver = driver_of(device_dir);
            std::string note = "note: the kernel kept the card at " + card_name + " enabled (" +
                               enable + ": " + strerrorname_np(undone) + ")";
            if (!driver.empty()) note += ": the driver " + driver + " was bound to it during the run";
            return note;
        });
    }
    if (err == EBUSY) {
        const std::string driver = driver_of(device_dir);
        throw PlatformError(driver.empty()
                                ? where + " is held by a kernel driver (" + enable +
                                      ": EBUSY): unbind it first"
                                : driver_holds_card(driver, card_name));
    }
    char reg[24];
    std::snprintf(reg, sizeof reg, "0x%04X", command);
    const std::string off = where + " has I/O or memory decoding off (command register " + reg + ")";
    if (err == EINVAL)
        throw PlatformError(off + " and the kernel cannot enable it (" + enable +
                            ": EINVAL): a BAR has no range the kernel could claim; turn on PCI "
                            "resource assignment in the BIOS set-up, or boot with pci=realloc");
    if ((config.read(kRegCommand) & kDecoding) == kDecoding) return;
    // Written, yet off: the kernel counted it enabled already and left it.
    const std::string why = err == 0 ? "written; the kernel had it enabled already, so something "
                                       "turned it off behind its back: reboot"
                                     : std::string(strerrorname_np(err)) + ": " + std::strerror(err);
    throw PlatformError(off + " and the kernel did not turn it on (" + enable + ": " + why + ")");
}

std::string CardAwake::release() {
    std::string notes;
    while (!undo_.empty()) {
        const std::string note = undo_.back()();
        if (!note.empty()) notes += "verovave: " + note + "\n";
        undo_.pop_back();
    }
    return notes;
}

}  // namespace vv::lnx
