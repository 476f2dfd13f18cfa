/*
 * Tests for the two obstacles to raw hardware access, missing capabilities and kernel lockdown,
 * and words them as one line. An empty string means no obstacle throughout.
 * hardware_access_refusal reports capabilities before lockdown, and require_hardware_access throws
 * what it returns. Nothing is cached, so each call asks the kernel again.
 */
#include "linux/privilege.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

#include "linux/error.h"

namespace vv::lnx {

bool has_capability(int capability) {
    __user_cap_header_struct header{};
    // Version 3 of the call fills two 32-bit words, so both must be present.
    __user_cap_data_struct data[2]{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    // A failed query counts as lacking the capability.
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    // CAP_SYS_ADMIN, number 21, is bit 21 of word 0; number 39 would be bit 7 of word 1.
    const int word = capability / 32;
    const uint32_t bit = 1u << (capability % 32);
    return (data[word].effective & bit) != 0;
}

std::string lockdown_mode(const std::string& lockdown_path) {
    // The file lists every mode and brackets the one in force:
    // "none [integrity] confidentiality".
    std::ifstream in(lockdown_path);
    std::string text;
    if (!in || !std::getline(in, text)) return "none";
    const size_t open = text.find('[');
    const size_t close = text.find(']', open);
    if (open == std::string::npos || close == std::string::npos) return "none";
    // In "none [integrity] confidentiality" the brackets stand at 5 and 15, so 9 characters from
    // position 6 are taken.
    return text.substr(open + 1, close - open - 1);
}

std::string missing_privilege_message() {
    std::string missing;
    if (!has_capability(CAP_SYS_RAWIO)) missing = "CAP_SYS_RAWIO";
    if (!has_capability(CAP_SYS_ADMIN))
        missing += missing.empty() ? "CAP_SYS_ADMIN" : " and CAP_SYS_ADMIN";
    if (missing.empty()) return "";
    return "no permission to reach the card's ports, PCI configuration and memory (missing " +
           missing + "): run verovave as root, e.g. sudo verovave";
}

std::string lockdown_message(const std::string& lockdown_path) {
    const std::string mode = lockdown_mode(lockdown_path);
    if (mode == "none") return "";
    return "kernel lockdown (" + mode +
           ") forbids raw I/O ports, PCI configuration writes and physical memory: "
           "boot with Secure Boot off and without a lockdown= kernel option";
}

std::string hardware_access_refusal(const std::string& lockdown_path) {
    const std::string line = missing_privilege_message();
    return line.empty() ? lockdown_message(lockdown_path) : line;
}

void require_hardware_access(const std::string& lockdown_path) {
    const std::string line = hardware_access_refusal(lockdown_path);
    if (!line.empty()) throw PlatformError(line);
}

}  // namespace vv::lnx
