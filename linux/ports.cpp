/*
 * Asks the kernel for I/O ports and records port by port what was granted. grant tries ioperm,
 * falls back to iopl(3) and then marks the range in granted_, which the output methods consult
 * before writing. When both calls fail, refusal looks for the most telling cause in turn:
 * capabilities, lockdown, a kernel without these calls, and last the bare errno.
 */
#include "linux/ports.h"

#include <sys/io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "linux/error.h"
#include "linux/privilege.h"

namespace vv::lnx {

PortCalls kernel_port_calls() { return PortCalls{&::ioperm, &::iopl}; }

Ports::Ports(PortCalls calls, std::string lockdown_path)
    : calls_(calls), lockdown_path_(std::move(lockdown_path)) {}

bool Ports::granted(uint16_t port, uint16_t count) const {
    // The counter is 32 bits wide because the end can be 0x10000, as for port 0xFFFF with count 1.
    for (uint32_t p = port; p < static_cast<uint32_t>(port) + count; ++p)
        if (p > 0xFFFF || !granted_[p]) return false;
    return true;
}

void Ports::grant(uint16_t port, uint16_t count) {
    if (granted(port, count)) return;
    // A range may end exactly at the top: 0xFFF8 with 8 ports passes, with 9 it throws.
    if (static_cast<uint32_t>(port) + count > 0x10000) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "the card's I/O ports at 0x%04X run past 0xFFFF: its I/O base register "
                      "(BAR4) is wrong",
                      port);
        throw PlatformError(text);
    }
    if (!all_ports_ && calls_.ioperm(port, count, 1) != 0) {
        // Saved before iopl can overwrite it, since the message reports the ioperm failure.
        const int ioperm_errno = errno;
        if (calls_.iopl(3) != 0) throw PlatformError(refusal(port, count, ioperm_errno));
        // Later grants skip the kernel calls but still mark their own range.
        all_ports_ = true;
    }
    for (uint32_t p = port; p < static_cast<uint32_t>(port) + count; ++p) granted_[p] = true;
}

void Ports::refuse_output(uint16_t port, uint16_t count) {
    char text[120];
    std::snprintf(text, sizeof text,
                  "refused to write %u byte(s) to port 0x%04X: not one of the card's ports", count,
                  port);
    throw PlatformError(text);
}

std::string Ports::refusal(uint16_t port, uint16_t count, int ioperm_errno) const {
    std::string line = missing_privilege_message();
    if (!line.empty()) return line;
    line = lockdown_message(lockdown_path_);
    if (!line.empty()) return line;
    if (ioperm_errno == ENOSYS)
        return "this kernel gives programs no I/O port access (built without "
               "CONFIG_X86_IOPL_IOPERM): boot a kernel that has it";
    char range[40];
    std::snprintf(range, sizeof range, "0x%04X-0x%04X", port, port + count - 1);
    return std::string("the kernel refuses I/O ports ") + range +
           " (ioperm: " + std::strerror(ioperm_errno) +
           "): run verovave as root on a kernel without lockdown";
}

}  // namespace vv::lnx
