#include "host/lock_holder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>

namespace vv::host {

// Lines such as "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5309559 0 EOF"; a
// waiter's line has "->" after the number and is skipped.
uint32_t flock_holder(int fd, const std::string& locks) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return 0;
    std::FILE* f = std::fopen(locks.c_str(), "re");
    if (f == nullptr) return 0;
    uint32_t holder = 0;
    char line[256];
    while (holder == 0 && std::fgets(line, sizeof line, f) != nullptr) {
        char kind[16];
        long pid = 0;
        unsigned major_no = 0, minor_no = 0;
        unsigned long long inode = 0;
        if (std::sscanf(line, "%*s %15s %*s %*s %ld %x:%x:%llu", kind, &pid, &major_no, &minor_no,
                        &inode) != 5)
            continue;
        if (std::string(kind) == "FLOCK" && pid > 0 && major_no == major(st.st_dev) &&
            minor_no == minor(st.st_dev) && inode == st.st_ino)
            holder = static_cast<uint32_t>(pid);
    }
    std::fclose(f);
    return holder;
}

}  // namespace vv::host
