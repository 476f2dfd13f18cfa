/*
 * Builds the text of PCI configuration dumps and runs test bodies in forked children whose
 * privileges can be cut down. A child returns its result as text through a pipe, and the parent
 * reads that to the end before it collects the exit status. Capabilities are dropped for good, so
 * a test that must keep its own calls drop_capabilities inside run_in_child.
 */
#include "linux/linux_support.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>


namespace vv::test {

std::string dump_device(const std::string& slot, uint16_t vendor, uint16_t device, uint32_t bar4,
                        uint32_t bar5, uint16_t command) {
    uint8_t config[64] = {};
    // Stores the value lowest byte first, the byte order of PCI configuration space, whatever the
    // host's own order is.
    auto put32 = [&](int at, uint32_t v) {
        for (int k = 0; k < 4; ++k) config[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    // Vendor 0x1C7E and device 0x4B34 become 0x4B341C7E, stored as 7e 1c 34 4b. The cast keeps the
    // shift out of signed int.
    put32(0x00, static_cast<uint32_t>(device) << 16 | vendor);
    put32(0x04, command);
    put32(0x20, bar4);
    put32(0x24, bar5);
    std::string text = slot + " Unassigned class [ff00]: test device\n";
    for (int row = 0; row < 64; row += 16) {
        // A row takes 3 characters for the offset and 16 * 3 for the bytes, 51 in all, so it fits.
        char line[80];
        int n = std::snprintf(line, sizeof line, "%02x:", row);
        for (int k = 0; k < 16; ++k)
            n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " %02x",
                               config[row + k]);
        text += line;
        text += "\n";
    }
    // The blank line closes the device, so several dumps can be joined by plain concatenation.
    return text + "\n";
}

ChildResult run_in_child(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    // Output still buffered at the fork would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string text = body();
        const char* p = text.data();
        size_t left = text.size();
        // A pipe may take only part of the text at once, so the rest is sent in further rounds.
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildResult result;
    char buffer[512];
    ssize_t n;
    // Reading comes before waitpid: a child with more text than the pipe holds would otherwise
    // block in write while the parent waits for it.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        result.text.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

bool drop_capabilities(std::initializer_list<int> capabilities) {
    // The bounding set goes first, while the process still holds what the kernel demands for
    // changing it. Capabilities already absent are skipped and need no privilege.
    for (int cap : capabilities)
        if (::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) == 1 &&
            ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0)
            return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 splits the sets into two 32-bit words; capability 33, for example, is bit 1 of the
    // second.
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (int cap : capabilities) {
        const uint32_t mask = ~(1u << (cap % 32));
        data[cap / 32].effective &= mask;
        data[cap / 32].permitted &= mask;
        data[cap / 32].inheritable &= mask;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

void drop_hardware_capabilities() {
    if (!drop_capabilities({CAP_SYS_RAWIO, CAP_SYS_ADMIN})) ::_exit(120);
}

}  // namespace vv::test
