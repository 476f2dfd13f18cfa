#define FUSE_USE_VERSION 31
#include "real_card/pci_tree.h"

#include <fuse.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include "sim/machine.h"

namespace vv::test {
namespace {

constexpr uint32_t kWindowBytes = 0x20000;
constexpr uint16_t kRegCommand = 0x04;
constexpr uint16_t kRegBar4 = 0x20;
constexpr uint16_t kRegBar5 = 0x24;

// The emulated machine, reached from the FUSE thread and the program's own.
struct Bench {
    sim::Machine* machine = nullptr;
    std::mutex* lock = nullptr;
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

// Made on first use: the library's constructor serves the tree before the
// library's own static objects are made.
Bench& the_bench() {
    static Bench b;  // lives as long as the thread that serves it
    return b;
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
    std::lock_guard<std::mutex> hold(*bench().lock);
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
    std::lock_guard<std::mutex> hold(*bench().lock);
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
    // The server lives in the program it serves: a close at the program's
    // exit must not wait for an answer from a thread already gone.
    fi->noflush = 1;
    return 0;
}

int fs_read(const char* path, char* buf, size_t size, off_t offset, fuse_file_info*) {
    std::lock_guard<std::mutex> hold(*bench().lock);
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
    std::lock_guard<std::mutex> hold(*bench().lock);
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

}  // namespace

std::string serve_pci_tree(sim::Machine& machine, std::mutex& lock, const char* mountpoint) {
    Bench& b = the_bench();
    b.machine = &machine;
    b.lock = &lock;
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
    if (fs == nullptr) return "cannot start the FUSE tree";
    if (fuse_mount(fs, mountpoint) != 0) {
        fuse_destroy(fs);
        return std::string("cannot mount the FUSE tree on ") + mountpoint;
    }
    // Ends with the process: the mount namespace and the mount go with it.
    std::thread([fs] { fuse_loop(fs); }).detach();
    return "";
}

std::vector<std::string> power_controls_changed() {
    std::vector<std::string> changed;
    for (const auto& [card, value] : the_bench().power_control)
        if (value != "auto") changed.push_back("power/control of " + card + " left \"" + value + "\"");
    return changed;
}

}  // namespace vv::test
