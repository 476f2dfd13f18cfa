#include "linux/card_awake.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "linux/error.h"

namespace vv::lnx {
namespace {

constexpr uint16_t kRegVendor = 0x00;
constexpr uint16_t kRegCommand = 0x04;
constexpr uint16_t kDecoding = 0x0003;  // I/O and memory space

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

}  // namespace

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
    undo_.push_back([control] { write_word(control, "auto"); });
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
    if (config.read(kRegVendor) == 0xFFFF)
        throw PlatformError(where + " does not answer: its configuration space reads all ones "
                            "(powered down, or no longer on the bus)");

    const uint16_t command = config.read(kRegCommand);
    if ((command & kDecoding) == kDecoding) return;
    // The kernel enables a device without a driver only when asked to.
    const std::string enable = device_dir + "/enable";
    const int err = write_word(enable, "1");
    if (err == 0) {
        undo_.push_back([enable, config, command] {
            write_word(enable, "0");
            // Disabling leaves the decoding bits on: the register is put back.
            config.write(kRegCommand, command);
        });
    }
    if ((config.read(kRegCommand) & kDecoding) != kDecoding) {
        char reg[24];
        std::snprintf(reg, sizeof reg, "0x%04X", command);
        throw PlatformError(where + " has I/O or memory decoding off (command register " + reg +
                            ") and the kernel did not turn it on (" + enable + ": " +
                            (err == 0 ? "written" : std::strerror(err)) + ")");
    }
}

void CardAwake::release() {
    while (!undo_.empty()) {
        undo_.back()();
        undo_.pop_back();
    }
}

}  // namespace vv::lnx
