#define FUSE_USE_VERSION 31
#include "real_card/card_bench.h"

#include <fcntl.h>
#include <fuse.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "real_card/wire.h"
#include "sim/machine.h"
#include "support/files.h"
#include "support/text.h"
#include "support/temp_dir.h"

namespace vv::test {
namespace {

constexpr uint32_t kWindowBytes = 0x20000;
constexpr uint16_t kRegCommand = 0x04;
constexpr uint16_t kRegBar4 = 0x20;
constexpr uint16_t kRegBar5 = 0x24;

// The emulated machine, reached from the FUSE thread and the socket thread.
struct Bench {
    sim::Machine* machine = nullptr;
    std::mutex lock;
    std::map<std::string, std::string> power_control;  // card name -> value
};

struct Node {
    int card = -1;      // -1: the root or /devices
    std::string file;   // "" for a folder
};

std::string card_name(size_t index) {
    char name[16];
    std::snprintf(name, sizeof name, "0000:00:%02x.0", sim::Machine::location_of(index) >> 3);
    return name;
}

Bench& bench() { return *static_cast<Bench*>(fuse_get_context()->private_data); }

bool parse(const char* path, Node* node) {
    const std::string p = path;
    if (p == "/" || p == "/devices") return true;
    if (p.rfind("/devices/", 0) != 0) return false;
    const std::string rest = p.substr(9);
    const std::string dev = rest.substr(0, rest.find('/'));
    for (size_t k = 0; k < bench().machine->card_count(); ++k)
        if (card_name(k) == dev) node->card = static_cast<int>(k);
    if (node->card < 0) return false;
    node->file = rest.size() > dev.size() ? rest.substr(dev.size() + 1) : "";
    return true;
}

uint16_t config_word(int card, uint16_t reg) {
    uint16_t v = 0xFFFF;
    bench().machine->pci_read16(sim::Machine::location_of(static_cast<size_t>(card)), reg, &v);
    return v;
}

uint32_t config_dword(int card, uint16_t reg) {
    return static_cast<uint32_t>(config_word(card, static_cast<uint16_t>(reg + 2))) << 16 |
           config_word(card, reg);
}

// The kernel's resource file: start, end and flags of each BAR.
std::string resource_text(int card) {
    const uint32_t bar4 = config_dword(card, kRegBar4), bar5 = config_dword(card, kRegBar5);
    std::string text;
    for (int bar = 0; bar < 7; ++bar) {
        unsigned long long start = 0, end = 0, flags = 0;
        if (bar == 4) {
            start = bar4 & 0xFFFC;
            end = start + 0x1F;
            flags = 0x40101;
        } else if (bar == 5) {
            start = bar5 & ~0xFu;
            end = start + kWindowBytes - 1;
            flags = 0x40200 | (bar5 & 0xF);
        }
        char line[80];
        std::snprintf(line, sizeof line, "0x%016llx 0x%016llx 0x%016llx\n", start, end, flags);
        text += line;
    }
    return text;
}

// The text of a sysfs attribute; false for a file the tree does not have.
bool attribute(const Node& n, std::string* text) {
    char t[32];
    const uint16_t vendor = config_word(n.card, 0), device = config_word(n.card, 2);
    if (n.file == "vendor") std::snprintf(t, sizeof t, "0x%04x\n", vendor);
    else if (n.file == "device") std::snprintf(t, sizeof t, "0x%04x\n", device);
    else if (n.file == "class") std::snprintf(t, sizeof t, "0x%06x\n", config_dword(n.card, 8) >> 8);
    else if (n.file == "irq") std::snprintf(t, sizeof t, "0\n");
    else if (n.file == "power_state") std::snprintf(t, sizeof t, "D0\n");
    else if (n.file == "enable")
        std::snprintf(t, sizeof t, "%d\n", (config_word(n.card, kRegCommand) & 3) != 0);
    else if (n.file == "power/control") {
        const auto it = bench().power_control.find(card_name(static_cast<size_t>(n.card)));
        std::snprintf(t, sizeof t, "%s\n", it == bench().power_control.end() ? "auto" : it->second.c_str());
    } else if (n.file == "resource") {
        *text = resource_text(n.card);
        return true;
    } else
        return false;
    *text = t;
    return true;
}

int fs_getattr(const char* path, struct stat* st, fuse_file_info*) {
    std::lock_guard<std::mutex> hold(bench().lock);
    Node n;
    if (!parse(path, &n)) return -ENOENT;
    std::memset(st, 0, sizeof *st);
    std::string text;
    if (n.file.empty() || n.file == "power") {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
    } else if (n.file == "config") {
        st->st_mode = S_IFREG | 0644;
        st->st_size = 256;
    } else if (n.file == "resource5") {
        st->st_mode = S_IFREG | 0600;
        st->st_size = kWindowBytes;
    } else if (attribute(n, &text)) {
        st->st_mode = S_IFREG | 0644;
        st->st_size = 4096;
    } else {
        return -ENOENT;
    }
    st->st_nlink = st->st_nlink == 0 ? 1 : st->st_nlink;
    return 0;
}

int fs_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*,
               fuse_readdir_flags) {
    std::lock_guard<std::mutex> hold(bench().lock);
    Node n;
    if (!parse(path, &n)) return -ENOENT;
    fill(buf, ".", nullptr, 0, fuse_fill_dir_flags{});
    fill(buf, "..", nullptr, 0, fuse_fill_dir_flags{});
    const std::string p = path;
    if (p == "/") {
        fill(buf, "devices", nullptr, 0, fuse_fill_dir_flags{});
    } else if (p == "/devices") {
        for (size_t k = 0; k < bench().machine->card_count(); ++k)
            fill(buf, card_name(k).c_str(), nullptr, 0, fuse_fill_dir_flags{});
    } else if (n.file.empty()) {
        for (const char* f : {"config", "resource", "resource5", "vendor", "device", "class", "irq",
                              "enable", "power_state", "power"})
            fill(buf, f, nullptr, 0, fuse_fill_dir_flags{});
    } else if (n.file == "power") {
        fill(buf, "control", nullptr, 0, fuse_fill_dir_flags{});
    }
    return 0;
}

int fs_open(const char* path, fuse_file_info* fi) {
    struct stat st;
    const int found = fs_getattr(path, &st, fi);
    if (found != 0) return found;
    fi->direct_io = 1;  // every read and write reaches the machine as made
    return 0;
}

int fs_read(const char* path, char* buf, size_t size, off_t offset, fuse_file_info*) {
    std::lock_guard<std::mutex> hold(bench().lock);
    Node n;
    if (!parse(path, &n) || n.card < 0) return -ENOENT;
    if (n.file == "config") {
        if (offset >= 256) return 0;
        size = std::min<size_t>(size, 256 - static_cast<size_t>(offset));
        for (size_t k = 0; k < size; ++k) {
            const auto reg = static_cast<uint16_t>((offset + static_cast<off_t>(k)) & ~1);
            buf[k] = static_cast<char>(config_word(n.card, reg) >> (((offset + static_cast<off_t>(k)) & 1) * 8));
        }
        return static_cast<int>(size);
    }
    if (n.file == "resource5") return -EIO;  // read through the mapping only
    std::string text;
    if (!attribute(n, &text)) return -ENOENT;
    if (offset >= static_cast<off_t>(text.size())) return 0;
    size = std::min(size, text.size() - static_cast<size_t>(offset));
    std::memcpy(buf, text.data() + offset, size);
    return static_cast<int>(size);
}

int fs_write(const char* path, const char* buf, size_t size, off_t offset, fuse_file_info*) {
    std::lock_guard<std::mutex> hold(bench().lock);
    Node n;
    if (!parse(path, &n) || n.card < 0) return -ENOENT;
    const uint16_t location = sim::Machine::location_of(static_cast<size_t>(n.card));
    if (n.file == "config") {
        // Word writes are what a PCI BIOS makes; the program makes no other.
        if ((offset & 1) != 0 || (size & 1) != 0) return -EINVAL;
        for (size_t k = 0; k < size; k += 2) {
            const auto value = static_cast<uint16_t>(static_cast<uint8_t>(buf[k]) |
                                                     static_cast<uint8_t>(buf[k + 1]) << 8);
            if (bench().machine->pci_write16(location, static_cast<uint16_t>(offset + static_cast<off_t>(k)), value) != 0)
                return -EIO;
        }
        return static_cast<int>(size);
    }
    const std::string value(buf, size);
    if (n.file == "power/control") {
        bench().power_control[card_name(static_cast<size_t>(n.card))] = value.substr(0, value.find('\n'));
        return static_cast<int>(size);
    }
    if (n.file == "enable") {
        // As pci_enable_device: the decoding the BARs need is turned on.
        if (value[0] == '1') {
            const uint16_t command = config_word(n.card, kRegCommand);
            if ((command & 3) != 3) bench().machine->pci_write16(location, kRegCommand, command | 3);
        }
        return static_cast<int>(size);
    }
    return -EACCES;
}

int fs_truncate(const char*, off_t, fuse_file_info*) { return 0; }

void* fs_init(fuse_conn_info*, fuse_config* cfg) {
    cfg->direct_io = 1;
    cfg->attr_timeout = 0;
    cfg->entry_timeout = 0;
    cfg->negative_timeout = 0;
    return fuse_get_context()->private_data;
}

// Answers the trapping library inside the program until it goes away.
void serve_socket(Bench& b, int fd) {
    wire::Record r;
    for (;;) {
        size_t got = 0;
        while (got < sizeof r) {
            const ssize_t n = ::recv(fd, reinterpret_cast<char*>(&r) + got, sizeof r - got, 0);
            if (n <= 0) return;
            got += static_cast<size_t>(n);
        }
        std::lock_guard<std::mutex> hold(b.lock);
        if (r.kind == wire::kDelay) {
            for (uint32_t k = 0; k < r.count; ++k) b.machine->out8(0xEB, 0);
        } else if (r.kind == wire::kOut) {
            if (r.size == 1) b.machine->out8(r.port, static_cast<uint8_t>(r.value));
            if (r.size == 4) b.machine->out32(r.port, r.value);
        } else if (r.kind == wire::kRead) {
            const uint16_t v = r.size == 1 ? b.machine->rd8(r.value) : b.machine->rd16(r.value);
            if (::send(fd, &v, sizeof v, MSG_NOSIGNAL) != sizeof v) return;
        } else if (r.kind == wire::kSync) {
            const uint16_t done = 0;
            if (::send(fd, &done, sizeof done, MSG_NOSIGNAL) != sizeof done) return;
        }
    }
}

}  // namespace

std::string real_program_unavailable() {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse is not usable here";
    if (::geteuid() != 0) return "needs root: a mount namespace and a FUSE mount";
    if (::access("/sys/bus/pci", F_OK) != 0) return "no /sys/bus/pci to mount over";
    return "";
}

RealRun run_real_program(const std::filesystem::path& machine_file,
                         const std::filesystem::path& dir, const std::vector<std::string>& args) {
    RealRun result;
    TempDir temp("vv-real");
    const std::string mountpoint = temp / "pci";
    std::filesystem::create_directory(mountpoint);
    std::unique_ptr<sim::Machine> machine = sim::Machine::load(machine_file.string());
    std::FILE* trace = std::fopen((temp / "trace").c_str(), "w");
    machine->set_trace(trace);
    Bench b;
    b.machine = machine.get();

    fuse_operations ops{};
    ops.getattr = fs_getattr;
    ops.readdir = fs_readdir;
    ops.open = fs_open;
    ops.read = fs_read;
    ops.write = fs_write;
    ops.truncate = fs_truncate;
    ops.init = fs_init;
    char name[] = "vv-pci";
    char* argv[] = {name, nullptr};
    fuse_args fargs = FUSE_ARGS_INIT(1, argv);
    fuse* fs = fuse_new(&fargs, &ops, sizeof ops, &b);
    fuse_opt_free_args(&fargs);  // fuse_new keeps what it needs
    if (fs == nullptr || fuse_mount(fs, mountpoint.c_str()) != 0) {
        if (fs != nullptr) fuse_destroy(fs);
        result.err = "cannot mount the FUSE tree";
        return result;
    }
    std::thread fuse_thread([fs] { fuse_loop(fs); });

    int sv[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
    const std::string out_path = temp / "out", err_path = temp / "err";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only this process sees the emulated bus in place of the real one.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(mountpoint.c_str(), "/sys/bus/pci", nullptr, MS_BIND, nullptr) != 0)
            ::_exit(122);
        if (::chdir(dir.c_str()) != 0) ::_exit(123);
        const int socket_fd = ::dup(sv[1]);  // without close-on-exec
        ::setenv(wire::kSocketVariable, std::to_string(socket_fd).c_str(), 1);
        ::setenv("LD_PRELOAD", VV_CARD_SHIM, 1);
        ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0:handle_segv=0:allow_user_segv_handler=1", 1);
        ::setenv("VEROVAVE_FLOPPY_A", "", 1);
        ::setenv("VEROVAVE_FLOPPY_B", "", 1);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv_exec{const_cast<char*>(VV_VEROVAVE)};
        for (const std::string& a : args) argv_exec.push_back(const_cast<char*>(a.c_str()));
        argv_exec.push_back(nullptr);
        ::execv(argv_exec[0], argv_exec.data());
        ::_exit(121);
    }
    ::close(sv[1]);
    std::thread socket_thread([&b, fd = sv[0]] { serve_socket(b, fd); });
    int status = 0;
    ::waitpid(pid, &status, 0);
    socket_thread.join();
    ::close(sv[0]);
    fuse_exit(fs);
    fuse_unmount(fs);
    fuse_thread.join();
    fuse_destroy(fs);

    machine->set_trace(nullptr);
    for (const std::string& lost : machine->save_flash()) result.err += lost + "\n";
    std::fclose(trace);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = read_text(out_path);
    result.err += read_text(err_path);
    result.trace = lines_of(read_text(temp / "trace"));
    return result;
}

}  // namespace vv::test
