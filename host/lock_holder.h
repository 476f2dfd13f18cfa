// Who holds a file's advisory lock (flock), as the kernel lists it: how a
// run names the process of the run that keeps it from a card.
#pragma once
#include <cstdint>
#include <string>

namespace vv::host {

// The process that holds a flock lock on the open file `fd`; 0 when none is
// listed or the list cannot be read. `locks` is the kernel's list.
uint32_t flock_holder(int fd, const std::string& locks = "/proc/locks");

}  // namespace vv::host
