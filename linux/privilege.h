// What the kernel lets this process do with the hardware: capabilities and
// kernel lockdown, and the one-line messages that name what is missing.
#pragma once
#include <string>

namespace vv::lnx {

// True when the capability is in the effective set of this thread.
bool has_capability(int capability);

// The lockdown mode the kernel reports ("none", "integrity",
// "confidentiality"); "none" when the file is absent or unreadable.
std::string lockdown_mode(const std::string& lockdown_path);

// The line naming the first obstacle to raw hardware access (a missing
// CAP_SYS_RAWIO or CAP_SYS_ADMIN, or kernel lockdown), or "" when none.
std::string hardware_access_refusal(const std::string& lockdown_path);

// Throws PlatformError naming the first obstacle to raw hardware access:
// a missing CAP_SYS_RAWIO or CAP_SYS_ADMIN, or kernel lockdown.
void require_hardware_access(const std::string& lockdown_path);

// The message for a process that lacks the capabilities, or "" if it has them.
std::string missing_privilege_message();

// The message for an active lockdown, or "" when there is none.
std::string lockdown_message(const std::string& lockdown_path);

}  // namespace vv::lnx
