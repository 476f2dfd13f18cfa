#define FUSE_USE_VERSION 31
#include "real_card/pci_tree.h"

#include <fuse.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

#include "real_card/bench_env.h"
#include "sim/machine.h"

namespace vv::test {
namespace {

constexpr uint32_t kWindowBytes = 0x20000;
constexpr uint16_t kRegCommand = 0x04;
constexpr uint16_t kRegStatus = 0x06;
constexpr uint16_t kRegBar4 = 0x20;
constexpr uint16_t kRegBar5 = 0x24;
constexpr uint16_t kRegRom = 0x30;
constexpr uint16_t kRegCapabilities = 0x34;
// A power management capability the tree shows in front of the card's
// configuration space, so that its status register can say D3.
constexpr uint16_t kPmCap = 0x40;
constexpr uint16_t kStatusCapList = 0x0010;
constexpr uint16_t kCommandMaster = 0x0004;
constexpr uint32_t kRomSize = 0x20000;
constexpr uint32_t kKernelRomAddress = 0xFEA00000;  // where the kernel put a ROM the firmware left at 0

// What the kernel keeps of each card.
struct CardState {
    unsigned enable_count = 0;
    std::string power_control = "auto";
    std::string power_state = "D0";  // the kernel's view
    bool pm_d3 = false;              // the card's own PM status register
    bool rom_enabled = false;
    uint32_t rom_address = 0;        // the kernel's ROM resource
};

// The emulated machine, reached from the FUSE thread and the program's own.
struct Bench {
    sim::Machine* machine = nullptr;
    std::mutex* lock = nullptr;
    std::FILE* trace = nullptr;
    std::vector<CardState> cards;
    std::string driver;          // bound to every card, or ""
    std::string late_driver;     // bound at the first enable write
    std::string bridge_control = "auto";
    std::string driver_at_disable;  // bound at the first enable write of 0
    uint16_t resource_bar4 = 0;  // the kernel's view of BAR4 when not 0
    bool unclaimed = false;
};

// The cards sit behind one bridge; /devices holds links to their folders
// under it, as the kernel's tree does.
constexpr const char* kBridge = "0000:00:1e.0";
const std::string kBridgeFolder = std::string("/tree/") + kBridge;

struct Node {
    int card = -1;                // -1: none of the cards'
    std::string file;             // of a card: "" for its folder
    bool folder = false;          // a folder above the cards'
    bool link = false;            // /devices/<card>
    bool bridge_control = false;  // the bridge's power/control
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
    if (p == "/" || p == "/devices" || p == "/tree" || p == kBridgeFolder ||
        p == kBridgeFolder + "/power") {
        node->folder = true;
        return true;
    }
    if (p == kBridgeFolder + "/power/control") {
        node->bridge_control = true;
        return true;
    }
    std::string rest;
    if (p.rfind("/devices/", 0) == 0)
        rest = p.substr(9);
    else if (p.rfind(kBridgeFolder + "/", 0) == 0)
        rest = p.substr(kBridgeFolder.size() + 1);
    else
        return false;
    const std::string dev = rest.substr(0, rest.find('/'));
    for (size_t k = 0; k < bench().machine->card_count(); ++k)
        if (card_name(k) == dev) node->card = static_cast<int>(k);
    if (node->card < 0) return false;
    node->file = rest.size() > dev.size() ? rest.substr(dev.size() + 1) : "";
    node->link = p[1] == 'd' && node->file.empty();
    return true;
}

uint16_t machine_word(int card, uint16_t reg) {
    uint16_t v = 0xFFFF;
    bench().machine->pci_read16(sim::Machine::location_of(static_cast<size_t>(card)), reg, &v);
    return v;
}

void machine_write(int card, uint16_t reg, uint16_t value) {
    bench().machine->pci_write16(sim::Machine::location_of(static_cast<size_t>(card)), reg, value);
}

// The card's configuration space with the power management capability.
uint16_t config_word(int card, uint16_t reg) {
    const CardState& c = bench().cards[static_cast<size_t>(card)];
    if (reg == kRegStatus) return machine_word(card, reg) | kStatusCapList;
    if (reg == kRegCapabilities) return kPmCap;
    if (reg == kPmCap) return 0x0001;                 // PM, the last capability
    if (reg == kPmCap + 2) return 0x0003;             // version 3
    if (reg == kPmCap + 4) return c.pm_d3 ? 3 : 0;    // PMCSR: D3hot or D0
    if (reg == kPmCap + 6) return 0;
    return machine_word(card, reg);
}

// One line in the trace for what the program asked the kernel.
void trace_sys(const char* format, const std::string& a, const std::string& b, int err) {
    if (bench().trace == nullptr) return;
    std::fprintf(bench().trace, format, a.c_str(), b.c_str());
    std::fprintf(bench().trace, " -> %s\n", err == 0 ? "0" : strerrorname_np(err));
}

bool is_d3(const std::string& state) { return state.rfind("D3", 0) == 0; }

uint32_t config_dword(int card, uint16_t reg) {
    return static_cast<uint32_t>(config_word(card, static_cast<uint16_t>(reg + 2))) << 16 |
           config_word(card, reg);
}

// The kernel's resource file: start, end and flags of each BAR.
std::string resource_text(int card) {
    uint32_t bar4 = config_dword(card, kRegBar4);
    const uint32_t bar5 = config_dword(card, kRegBar5);
    if (bench().resource_bar4 != 0) bar4 = bench().resource_bar4 | 1u;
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
    const CardState& c = bench().cards[static_cast<size_t>(n.card)];
    const uint16_t vendor = config_word(n.card, 0), device = config_word(n.card, 2);
    if (n.file == "vendor") std::snprintf(t, sizeof t, "0x%04x\n", vendor);
    else if (n.file == "device") std::snprintf(t, sizeof t, "0x%04x\n", device);
    else if (n.file == "class") std::snprintf(t, sizeof t, "0x%06x\n", config_dword(n.card, 8) >> 8);
    else if (n.file == "irq") std::snprintf(t, sizeof t, "0\n");
    else if (n.file == "power_state") std::snprintf(t, sizeof t, "%s\n", c.power_state.c_str());
    else if (n.file == "enable") std::snprintf(t, sizeof t, "%u\n", c.enable_count);
    else if (n.file == "power/control") std::snprintf(t, sizeof t, "%s\n", c.power_control.c_str());
    else if (n.file == "resource") {
        *text = resource_text(n.card);
        return true;
    } else
        return false;
    *text = t;
    return true;
}

// As pci_read_rom: refused unless enabled; else the ROM is mapped for the
// read, which writes the kernel's address and the enable bit to 0x30, and
// unmapped, which clears the bit again.
int read_rom(int card, char* buf, size_t size, off_t offset) {
    CardState& c = bench().cards[static_cast<size_t>(card)];
    if (!c.rom_enabled) return -EINVAL;
    const uint32_t old = config_dword(card, kRegRom);
    const uint32_t mapped = (old & 0x7FE) | c.rom_address | 1u;
    machine_write(card, kRegRom, static_cast<uint16_t>(mapped));
    machine_write(card, kRegRom + 2, static_cast<uint16_t>(mapped >> 16));
    if (offset >= static_cast<off_t>(kRomSize)) size = 0;
    size = std::min<size_t>(size, kRomSize - static_cast<size_t>(offset));
    std::memset(buf, 0xFF, size);
    machine_write(card, kRegRom, static_cast<uint16_t>(mapped & ~1u));
    return static_cast<int>(size);
}

// As enable_store and pci_enable_device: a count, EBUSY while a driver is
// bound, EINVAL when a BAR is not claimed, and the decoding the BARs need
// turned on only by the first enable; the last disable clears bus
// mastering only.
int write_enable(int card, const std::string& value) {
    CardState& c = bench().cards[static_cast<size_t>(card)];
    char* end = nullptr;
    const unsigned long v = std::strtoul(value.c_str(), &end, 0);
    std::string& binds = v != 0 ? bench().late_driver : bench().driver_at_disable;
    if (!binds.empty()) {
        bench().driver = binds;
        binds.clear();
        ++c.enable_count;  // the driver's own pci_enable_device
    }
    if (!bench().driver.empty()) return -EBUSY;
    if (end == value.c_str() || (*end != '\0' && *end != '\n')) return -EINVAL;
    if (v != 0) {
        if (bench().unclaimed) return -EINVAL;
        if (++c.enable_count == 1) {
            c.power_state = "D0";
            c.pm_d3 = false;
            const uint16_t command = config_word(card, kRegCommand);
            if ((command & 3) != 3) machine_write(card, kRegCommand, command | 3);
        }
        return 0;
    }
    if (c.enable_count == 0) return -EIO;
    if (--c.enable_count == 0) {
        const uint16_t command = config_word(card, kRegCommand);
        if ((command & kCommandMaster) != 0)
            machine_write(card, kRegCommand, command & ~kCommandMaster);
    }
    return 0;
}

int fs_readlink(const char* path, char* buf, size_t size) {
    std::lock_guard<std::mutex> hold(*bench().lock);
    Node n;
    if (!parse(path, &n) || n.card < 0) return -ENOENT;
    if (n.link) {
        std::snprintf(buf, size, "..%s/%s", kBridgeFolder.c_str(),
                      card_name(static_cast<size_t>(n.card)).c_str());
        return 0;
    }
    if (n.file != "driver" || bench().driver.empty()) return -ENOENT;
    std::snprintf(buf, size, "../../../bus/pci/drivers/%s", bench().driver.c_str());
    return 0;
}

int fs_getattr(const char* path, struct stat* st, fuse_file_info*) {
    std::lock_guard<std::mutex> hold(*bench().lock);
    Node n;
    if (!parse(path, &n)) return -ENOENT;
    std::memset(st, 0, sizeof *st);
    std::string text;
    if (n.link) {
        st->st_mode = S_IFLNK | 0777;
    } else if (n.bridge_control) {
        st->st_mode = S_IFREG | 0644;
        st->st_size = 4096;
    } else if (n.folder || n.file.empty() || n.file == "power") {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
    } else if (n.file == "driver") {
        if (bench().driver.empty()) return -ENOENT;
        st->st_mode = S_IFLNK | 0777;
    } else if (n.file == "rom") {
        st->st_mode = S_IFREG | 0600;
        st->st_size = kRomSize;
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
        fill(buf, "tree", nullptr, 0, fuse_fill_dir_flags{});
    } else if (p == "/tree") {
        fill(buf, kBridge, nullptr, 0, fuse_fill_dir_flags{});
    } else if (p == "/devices" || p == kBridgeFolder) {
        if (p == kBridgeFolder) fill(buf, "power", nullptr, 0, fuse_fill_dir_flags{});
        for (size_t k = 0; k < bench().machine->card_count(); ++k)
            fill(buf, card_name(k).c_str(), nullptr, 0, fuse_fill_dir_flags{});
    } else if (p == kBridgeFolder + "/power") {
        fill(buf, "control", nullptr, 0, fuse_fill_dir_flags{});
    } else if (n.file.empty()) {
        for (const char* f : {"config", "resource", "resource5", "vendor", "device", "class", "irq",
                              "enable", "power_state", "power", "rom"})
            fill(buf, f, nullptr, 0, fuse_fill_dir_flags{});
        if (!bench().driver.empty()) fill(buf, "driver", nullptr, 0, fuse_fill_dir_flags{});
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
    if (!parse(path, &n)) return -ENOENT;
    if (n.bridge_control) {
        const std::string text = bench().bridge_control + "\n";
        if (offset >= static_cast<off_t>(text.size())) return 0;
        size = std::min(size, text.size() - static_cast<size_t>(offset));
        std::memcpy(buf, text.data() + offset, size);
        return static_cast<int>(size);
    }
    if (n.card < 0) return -ENOENT;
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
    if (n.file == "rom") return read_rom(n.card, buf, size, offset);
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
    if (!parse(path, &n)) return -ENOENT;
    if (n.bridge_control) {
        const std::string value(buf, size);
        const std::string said = value.substr(0, value.find('\n'));
        const int err = said == "on" || said == "auto" ? 0 : EINVAL;
        if (err == 0) bench().bridge_control = said;
        trace_sys("sys write %s %s", std::string(kBridge) + "/power/control", said, err);
        return err == 0 ? static_cast<int>(size) : -err;
    }
    if (n.card < 0) return -ENOENT;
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
    const std::string file = card_name(static_cast<size_t>(n.card)) + "/" + n.file;
    const std::string said = value.substr(0, value.find('\n'));
    CardState& c = bench().cards[static_cast<size_t>(n.card)];
    int err = EACCES;
    if (n.file == "power/control") {
        err = said == "on" || said == "auto" ? 0 : EINVAL;
        if (err == 0) {
            c.power_control = said;
            // Held on: the kernel resumes a card it had suspended.
            if (said == "on" && is_d3(c.power_state)) {
                c.power_state = "D0";
                c.pm_d3 = false;
            }
        }
    } else if (n.file == "enable") {
        err = -write_enable(n.card, value);
    } else if (n.file == "rom") {
        // As pci_write_rom: only "0" alone disables.
        c.rom_enabled = !(offset == 0 && size == 2 && value[0] == '0');
        err = 0;
    }
    trace_sys("sys write %s %s", file, said, err);
    return err == 0 ? static_cast<int>(size) : -err;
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

std::string serve_pci_tree(sim::Machine& machine, std::mutex& lock, std::FILE* trace,
                           const char* mountpoint) {
    Bench& b = the_bench();
    b.machine = &machine;
    b.lock = &lock;
    b.trace = trace;
    const char* driver = std::getenv(bench_env::kDriverVariable);
    const char* late = std::getenv(bench_env::kLateDriverVariable);
    const char* bar4 = std::getenv(bench_env::kResourceBar4Variable);
    const char* state = std::getenv(bench_env::kPowerStateVariable);
    b.driver = driver != nullptr ? driver : "";
    b.late_driver = late != nullptr ? late : "";
    const char* at_disable = std::getenv(bench_env::kDriverAtDisableVariable);
    b.driver_at_disable = at_disable != nullptr ? at_disable : "";
    b.resource_bar4 = bar4 != nullptr ? static_cast<uint16_t>(std::atoi(bar4)) : 0;
    b.unclaimed = std::getenv(bench_env::kUnclaimedVariable) != nullptr;
    b.cards.resize(machine.card_count());
    for (size_t k = 0; k < b.cards.size(); ++k) {
        CardState& c = b.cards[k];
        uint16_t lo = 0, hi = 0;
        machine.pci_read16(sim::Machine::location_of(k), kRegRom, &lo);
        machine.pci_read16(sim::Machine::location_of(k), kRegRom + 2, &hi);
        const uint32_t rom = (static_cast<uint32_t>(hi) << 16 | lo) & ~0x7FFu;
        c.rom_address = rom != 0 ? rom : kKernelRomAddress;
        c.rom_enabled = std::getenv(bench_env::kRomEnabledVariable) != nullptr;
        if (state != nullptr) c.power_state = state;
        c.pm_d3 = is_d3(c.power_state) || std::getenv(bench_env::kD3BehindVariable) != nullptr;
        // A bound driver has enabled its card.
        if (!b.driver.empty()) c.enable_count = 1;
    }
    fuse_operations ops{};
    ops.getattr = fs_getattr;
    ops.readlink = fs_readlink;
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
    const Bench& b = the_bench();
    if (b.bridge_control != "auto")
        changed.push_back(std::string("power/control of the bridge ") + kBridge + " left \"" +
                          b.bridge_control + "\"");
    for (size_t k = 0; k < b.cards.size(); ++k) {
        const CardState& c = b.cards[k];
        if (c.power_control != "auto")
            changed.push_back("power/control of " + card_name(k) + " left \"" + c.power_control + "\"");
        if (c.enable_count != (b.driver.empty() ? 0u : 1u))
            changed.push_back("enable of " + card_name(k) + " left at " + std::to_string(c.enable_count));
    }
    return changed;
}

}  // namespace vv::test
