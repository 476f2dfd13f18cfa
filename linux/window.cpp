#include "linux/window.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vv::lnx {

Window::~Window() { unmap_all(); }

// Windows lie anywhere in the physical address space: a 32-bit off_t
// would cut an offset at or above 2 GB.
static_assert(sizeof(off_t) == 8, "build with 64-bit file offsets (_FILE_OFFSET_BITS=64)");

int Window::map(const std::string& path, uint64_t file_offset, uint64_t physical, uint64_t length,
                MapStep* failed) {
    MapStep ignored;
    if (failed == nullptr) failed = &ignored;
    *failed = MapStep::open;
    if (length == 0) return EINVAL;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_SYNC);
    if (fd < 0) return errno;
    *failed = MapStep::mmap;
    // Past the end of a regular file a mapping only raises SIGBUS.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<uint64_t>(st.st_size) < file_offset + length) {
        ::close(fd);
        return EINVAL;
    }
    // mmap wants a page-aligned offset; the window may start inside a page.
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const uint64_t aligned = file_offset & ~(page - 1);
    const uint64_t lead = file_offset - aligned;
    const size_t map_length = static_cast<size_t>(lead + length);
    void* base =
        ::mmap(nullptr, map_length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(aligned));
    const int err = errno;
    ::close(fd);
    if (base == MAP_FAILED) return err;
    *failed = MapStep::none;
    maps_.push_back(
        Mapping{physical, length, base, map_length, static_cast<const uint8_t*>(base) + lead});
    return 0;
}

bool Window::covers(uint64_t physical) const { return at(physical) != nullptr; }

void Window::unmap_all() {
    for (const Mapping& m : maps_) ::munmap(m.base, m.map_length);
    maps_.clear();
}

}  // namespace vv::lnx
