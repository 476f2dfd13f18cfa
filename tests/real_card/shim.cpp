// Loaded into the real verovave (LD_PRELOAD) where this machine has no card.
// The emulated machine runs inside the program: a FUSE tree mounted over
// /sys/bus/pci (in the program's own mount namespace) serves its
// configuration space to libpci; ioperm and iopl answer yes without opening
// a port (and are traced, as are the program's pauses), so each OUT raises
// SIGSEGV; the card's resource5 is mapped without
// access, so each window read raises SIGSEGV too. The handler decodes the
// instruction, lets the emulated card take or answer it, and steps over it.
// Everything else in the program is what it is. The machine in the same
// process keeps the millions of status reads of an erase to one trap each.
// Both mmap and mmap64 are defined here: the headers must not rename one
// into the other.
#undef _FILE_OFFSET_BITS
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "real_card/bench_env.h"
#include "real_card/pci_tree.h"
#include "sim/machine.h"

namespace {

// The emulated machine; the FUSE thread reaches it too.
struct Card {
    std::unique_ptr<vv::sim::Machine> machine;
    std::mutex lock;
    std::FILE* trace = nullptr;
};
Card* g_card = nullptr;

struct Region {
    uintptr_t start = 0;
    size_t length = 0;
    uint32_t physical = 0;
};
Region g_regions[8];

void say(const std::string& what) {
    const std::string line = "card bench: " + what + "\n";
    if (::write(2, line.data(), line.size()) < 0) {
        // nowhere left to tell it
    }
}

// Ends the program as a broken bench, not as the program's own failure.
[[noreturn]] void give_up(const std::string& why) {
    say(why);
    ::_exit(124);
}

// The general registers in the order of the instruction encoding.
constexpr int kRegister[16] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP,
                               REG_RSI, REG_RDI, REG_R8,  REG_R9,  REG_R10, REG_R11,
                               REG_R12, REG_R13, REG_R14, REG_R15};

// OUT imm8/DX, AL/AX/EAX: the length, or 0 when it is not one.
int decode_out(const uint8_t* code, greg_t* regs) {
    const uint8_t* p = code;
    bool word = false;
    if (*p == 0x66) {
        word = true;
        ++p;
    }
    const uint8_t op = *p++;
    uint16_t port;
    if (op == 0xE6 || op == 0xE7)
        port = *p++;
    else if (op == 0xEE || op == 0xEF)
        port = static_cast<uint16_t>(regs[REG_RDX]);
    else
        return 0;
    const uint8_t size = (op & 1) == 0 ? 1 : (word ? 2 : 4);
    const uint32_t value = static_cast<uint32_t>(regs[REG_RAX]);
    std::lock_guard<std::mutex> hold(g_card->lock);
    if (size == 1) g_card->machine->out8(port, static_cast<uint8_t>(value));
    else if (size == 4) g_card->machine->out32(port, value);
    else give_up("a word output, which the machine has no line for");
    return static_cast<int>(p - code);
}

// MOV r8, m8 / MOV r16, m16 / MOVZX r32, m8|m16 from the window: the length,
// or 0 when it is none of them.
int decode_load(const uint8_t* code, greg_t* regs, uint32_t physical) {
    const uint8_t* p = code;
    bool word = false;
    for (;; ++p) {
        if (*p == 0x66)
            word = true;
        else if (*p != 0x2E && *p != 0x3E && *p != 0x26 && *p != 0x36 && *p != 0x64 && *p != 0x65)
            break;
    }
    uint8_t rex = 0;
    if ((*p & 0xF0) == 0x40) rex = *p++;
    uint8_t op = *p++;
    enum { mov8, mov16, zx8, zx16 } form;
    if (op == 0x8A) {
        form = mov8;
    } else if (op == 0x8B && word) {
        form = mov16;
    } else if (op == 0x0F && (*p == 0xB6 || *p == 0xB7)) {
        form = *p == 0xB6 ? zx8 : zx16;
        ++p;
    } else {
        return 0;
    }
    const uint8_t modrm = *p++;
    const int mod = modrm >> 6, rm = modrm & 7;
    int reg = (modrm >> 3) & 7;
    if ((rex & 0x4) != 0) reg += 8;
    if (mod == 3) return 0;
    if (rm == 4) {
        const uint8_t sib = *p++;
        if (mod == 0 && (sib & 7) == 5) p += 4;
    }
    if (mod == 0 && rm == 5) p += 4;
    if (mod == 1) p += 1;
    if (mod == 2) p += 4;

    const bool byte = form == mov8 || form == zx8;
    uint16_t value;
    {
        std::lock_guard<std::mutex> hold(g_card->lock);
        value = byte ? g_card->machine->rd8(physical) : g_card->machine->rd16(physical);
    }
    if (form == mov8 && rex == 0 && reg >= 4 && reg < 8) {  // AH, CH, DH, BH
        greg_t& r = regs[kRegister[reg - 4]];
        r = (r & ~greg_t{0xFF00}) | static_cast<greg_t>(value & 0xFF) << 8;
    } else {
        greg_t& r = regs[kRegister[reg]];
        if (form == mov8)
            r = (r & ~greg_t{0xFF}) | (value & 0xFF);
        else if (form == mov16)
            r = (r & ~greg_t{0xFFFF}) | value;
        else
            r = byte ? (value & 0xFF) : value;  // a 32-bit result clears the upper half
    }
    return static_cast<int>(p - code);
}

void on_segv(int, siginfo_t* info, void* context) {
    auto* uc = static_cast<ucontext_t*>(context);
    greg_t* regs = uc->uc_mcontext.gregs;
    const auto* code = reinterpret_cast<const uint8_t*>(regs[REG_RIP]);
    int length = 0;
    if (g_card == nullptr) {
        ::signal(SIGSEGV, SIG_DFL);
        return;
    }
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (const Region& r : g_regions)
        if (r.length != 0 && address >= r.start && address - r.start < r.length)
            length = decode_load(code, regs, static_cast<uint32_t>(r.physical + (address - r.start)));
    if (length == 0) length = decode_out(code, regs);
    if (length == 0) {
        // A fault of the program's own: let it end as it would.
        ::signal(SIGSEGV, SIG_DFL);
        return;
    }
    regs[REG_RIP] += length;
}

// The physical start of BAR5 from the device's resource file.
uint32_t window_start(const char* resource5_path) {
    char path[4096];
    std::snprintf(path, sizeof path, "%s", resource5_path);
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr) return 0;
    std::strcpy(slash + 1, "resource");
    FILE* f = std::fopen(path, "r");
    if (f == nullptr) return 0;
    unsigned long long start = 0, end = 0, flags = 0;
    for (int bar = 0; bar <= 5; ++bar)
        if (std::fscanf(f, "%llx %llx %llx", &start, &end, &flags) != 3) start = 0;
    std::fclose(f);
    return static_cast<uint32_t>(start);
}

// The kernel's calls themselves: looking up the next library's mmap could
// allocate, and allocating maps memory.
void* real_mmap(void* address, size_t length, int prot, int flags, int fd, off_t offset) {
    return reinterpret_cast<void*>(::syscall(SYS_mmap, address, length, prot, flags, fd, offset));
}

__attribute__((constructor)) void start() {
    const char* machine_file = std::getenv(vv::test::bench_env::kMachineVariable);
    const char* trace_file = std::getenv(vv::test::bench_env::kTraceVariable);
    if (machine_file == nullptr || trace_file == nullptr) return;
    auto* card = new Card;  // reachable to the end: the FUSE thread may still read it
    try {
        card->machine = vv::sim::Machine::load(machine_file);
    } catch (const vv::sim::MachineError& e) {
        give_up(e.message);
    }
    if (std::getenv(vv::test::bench_env::kDecodingOffVariable) != nullptr)
        for (size_t k = 0; k < card->machine->card_count(); ++k)
            card->machine->pci_write16(vv::sim::Machine::location_of(k), 0x04, 0x0000);
    card->trace = std::fopen(trace_file, "w");
    if (card->trace == nullptr) give_up(std::string("cannot write ") + trace_file);
    card->machine->set_trace(card->trace);
    if (std::getenv(vv::test::bench_env::kNoSysfsVariable) == nullptr) {
        const std::string why =
            vv::test::serve_pci_tree(*card->machine, card->lock, card->trace, "/sys/bus/pci");
        if (!why.empty()) give_up(why);
    }
    g_card = card;
    struct sigaction sa {};
    sa.sa_sigaction = on_segv;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGSEGV, &sa, nullptr);
}

// As verovave-sim at its end: the flash files written back, a message for
// each that could not be.
__attribute__((destructor)) void finish() {
    if (g_card == nullptr) return;
    std::lock_guard<std::mutex> hold(g_card->lock);
    g_card->machine->set_trace(nullptr);
    std::fclose(g_card->trace);
    g_card->trace = nullptr;
    for (const std::string& lost : g_card->machine->save_flash()) say(lost);
    // What a kernel would keep after the program: its power settings.
    for (const std::string& left : vv::test::power_controls_changed()) say(left);
}

// A line in the trace, from the program's own calls; none once the trace is
// closed at the program's end.
void trace_call(const char* format, ...) __attribute__((format(printf, 1, 2)));
void trace_call(const char* format, ...) {
    if (g_card == nullptr) return;
    std::lock_guard<std::mutex> hold(g_card->lock);
    if (g_card->trace == nullptr) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(g_card->trace, format, args);
    va_end(args);
}

// The kernel's own open: the program's opens come through here.
int real_open(const char* path, int flags, mode_t mode) {
    return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

int traced_open(const char* path, int flags, mode_t mode) {
    const char* trigger = std::getenv(vv::test::bench_env::kMountTriggerVariable);
    if (g_card == nullptr || trigger == nullptr || std::strcmp(path, trigger) != 0 ||
        (flags & O_ACCMODE) == O_RDONLY)
        return real_open(path, flags, mode);
    static bool mounted = false;
    if (!mounted) {
        mounted = true;
        const char* source = std::getenv(vv::test::bench_env::kMountSourceVariable);
        const char* point = std::getenv(vv::test::bench_env::kMountPointVariable);
        const int m = ::mount(source, point, "ext2", 0, nullptr);
        const int err = m == 0 ? 0 : errno;
        trace_call("sys mount %s -> %s\n", source, err == 0 ? "0" : strerrorname_np(err));
    }
    const int fd = real_open(path, flags, mode);
    const int err = fd >= 0 ? 0 : errno;
    trace_call("sys open %s for writing%s -> %s\n", path, (flags & O_EXCL) != 0 ? ", exclusive" : "",
               err == 0 ? "0" : strerrorname_np(err));
    errno = err;
    return fd;
}

}  // namespace

// What the program calls in place of the C library's own.
#pragma GCC visibility push(default)
extern "C" {

// Granted, and each grant traced, so that a test sees exactly which ports
// the program (or a library in it) asked for.
int ioperm(unsigned long from, unsigned long num, int turn_on) {
    trace_call("sys ioperm %04lX %lu %d -> 0\n", from, num, turn_on);
    return 0;
}
// Each pause the program makes, traced where it falls among the bus cycles.
int nanosleep(const timespec* wanted, timespec* left) {
    trace_call("sys nanosleep %lld -> 0\n",
               static_cast<long long>(wanted->tv_sec) * 1000000000LL + wanted->tv_nsec);
    return static_cast<int>(::syscall(SYS_nanosleep, wanted, left));
}
int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    return traced_open(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    return traced_open(path, flags, mode);
}

int iopl(int level) {
    trace_call("sys iopl %d -> 0\n", level);
    return 0;
}

void* mmap(void* address, size_t length, int prot, int flags, int fd, off_t offset) {
    char link[64], target[4096] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = fd >= 0 ? ::readlink(link, target, sizeof target - 1) : -1;
    const size_t name = std::strlen("/resource5");
    if (n > static_cast<ssize_t>(name) && std::strcmp(target + n - name, "/resource5") == 0) {
        void* region = real_mmap(address, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (region == MAP_FAILED) return region;
        for (Region& r : g_regions)
            if (r.length == 0) {
                r = Region{reinterpret_cast<uintptr_t>(region), length,
                           window_start(target) + static_cast<uint32_t>(offset)};
                break;
            }
        return region;
    }
    return real_mmap(address, length, prot, flags, fd, offset);
}

void* mmap64(void* address, size_t length, int prot, int flags, int fd, off_t offset) {
    return mmap(address, length, prot, flags, fd, offset);
}

int munmap(void* address, size_t length) {
    for (Region& r : g_regions)
        if (r.start == reinterpret_cast<uintptr_t>(address)) r = Region{};
    return static_cast<int>(::syscall(SYS_munmap, address, length));
}

}  // extern "C"
#pragma GCC visibility pop
