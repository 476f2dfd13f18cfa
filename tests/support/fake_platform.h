// A recording fake of the seam for the core's unit tests: keys from a list,
// PCI cards as register files, files in memory, every bus write counted.
#pragma once
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "seam/platform.h"
#include "seam/screen.h"
#include "support/key_list.h"

namespace vv::test {

struct FakeCard {
    uint16_t device = kDeviceK4;
    uint32_t rom_mask = 0xFFFF0000;  // expansion ROM bits the card decodes
    std::map<uint16_t, uint16_t> regs{{0x04, 0x0003}};  // command: I/O and memory decoding on
    std::set<uint16_t> read_fails, write_fails;
    bool hidden = false;
    bool in_use = false;  // another run holds it: found, answered kCardInUse
    uint32_t holder = 0;  // that run's process, 0: not known
};

class FakePlatform : public Platform, public KeyList {
public:
    // PCI
    std::vector<FakeCard> cards;
    uint16_t pci_find(uint16_t device, uint16_t vendor, uint16_t index, uint16_t* loc) override {
        ++finds;
        if (no_pci_bios) return kNoPciBios;
        uint16_t seen = 0;
        for (size_t k = 0; k < cards.size(); ++k) {
            if (vendor != kVendorId || cards[k].device != device) continue;
            if (seen++ == index) {
                if (cards[k].hidden) return kPciDeviceNotFound;
                *loc = static_cast<uint16_t>(k << 3);
                return cards[k].in_use ? kCardInUse : 0;
            }
        }
        return kPciDeviceNotFound;
    }
    FakeCard& card_at(uint16_t loc) { return cards.at(loc >> 3); }
    uint32_t card_holder(uint16_t loc) override { return card_at(loc).holder; }
    uint16_t pci_read16(uint16_t loc, uint16_t reg, uint16_t* value) override {
        FakeCard& c = card_at(loc);
        if (c.read_fails.count(reg)) return kPciBadRegisterNumber;
        *value = c.regs[reg];
        return 0;
    }
    uint16_t pci_write16(uint16_t loc, uint16_t reg, uint16_t value) override {
        FakeCard& c = card_at(loc);
        config_writes.push_back({loc, reg, value});
        if (c.write_fails.count(reg)) return kPciBadRegisterNumber;
        if (reg == 0x30) value = static_cast<uint16_t>(value & ((c.rom_mask & 0xF800) | 1));
        if (reg == 0x32) value = static_cast<uint16_t>(value & (c.rom_mask >> 16));
        c.regs[reg] = value;
        return 0;
    }
    struct ConfigWrite {
        uint16_t loc, reg, value;
    };
    std::vector<ConfigWrite> config_writes;
    int finds = 0;
    bool no_pci_bios = false;  // the card search answers kNoPciBios

    // Ports and memory
    std::vector<std::pair<uint16_t, uint8_t>> out8s;
    std::vector<std::pair<uint16_t, uint32_t>> out32s;
    std::map<uint32_t, uint8_t> memory;
    void out8(uint16_t port, uint8_t v) override { out8s.push_back({port, v}); }
    void out32(uint16_t port, uint32_t v) override { out32s.push_back({port, v}); }
    int unreal_starts = 0, unreal_closes = 0;
    void unreal_start() override { ++unreal_starts; }
    void unreal_close() override { ++unreal_closes; }
    uint8_t rd8(uint32_t a) override {
        auto it = memory.find(a);
        return it == memory.end() ? 0xFF : it->second;
    }
    uint16_t rd16(uint32_t a) override {
        return static_cast<uint16_t>(rd8(a) | rd8(a + 1) << 8);
    }

    // Diskettes: statuses served in order, then `disk_default`.
    std::deque<DiskStatus> disk_reads, disk_writes;
    DiskStatus disk_default{0, false};
    int disk_calls = 0;
    DiskStatus disk_read(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t*) override {
        ++disk_calls;
        if (disk_reads.empty()) return disk_default;
        DiskStatus s = disk_reads.front();
        disk_reads.pop_front();
        return s;
    }
    int disk_resets = 0;
    void disk_reset(uint8_t) override { ++disk_resets; }
    DiskStatus disk_write(uint8_t, uint8_t, uint8_t, uint8_t, const uint8_t*) override {
        ++disk_calls;
        if (disk_writes.empty()) return disk_default;
        DiskStatus s = disk_writes.front();
        disk_writes.pop_front();
        return s;
    }

    // Files, in memory.
    uint8_t current_drive = 3;
    std::map<std::string, std::vector<uint8_t>> files;
    struct Open {
        std::string name;
        FileMode mode;
        size_t pos;
        bool open;
    };
    std::vector<Open> handles;
    size_t write_limit = SIZE_MAX;  // bytes a file may grow to: a full disk
    std::set<std::string> read_only;  // names with the read-only attribute
    bool medium_read_only = false;    // no file can be created
    int file_opens = 0;               // calls, failed ones included
    uint8_t dos_getdrive() override { return current_drive; }
    int file_open(const char* name, FileMode mode) override {
        ++file_opens;
        if (mode == FileMode::read && !files.count(name)) return -1;
        if (mode != FileMode::read && medium_read_only) return -1;
        if (mode == FileMode::create_new && files.count(name)) return kFileExists;
        if (mode == FileMode::write || mode == FileMode::create_new) files[name].clear();
        if (mode == FileMode::append) files[name];
        handles.push_back({name, mode, 0, true});
        return static_cast<int>(handles.size() - 1);
    }
    size_t file_read(int h, void* buf, size_t n) override {
        Open& o = handles.at(h);
        const auto& data = files[o.name];
        size_t got = o.pos >= data.size() ? 0 : std::min(n, data.size() - o.pos);
        std::copy(data.begin() + o.pos, data.begin() + o.pos + got, static_cast<uint8_t*>(buf));
        o.pos += got;
        return got;
    }
    size_t file_write(int h, const void* buf, size_t n) override {
        Open& o = handles.at(h);
        auto& data = files[o.name];
        size_t put = data.size() >= write_limit ? 0 : std::min(n, write_limit - data.size());
        const auto* p = static_cast<const uint8_t*>(buf);
        data.insert(data.end(), p, p + put);
        return put;
    }
    bool file_rewind(int h) override {
        handles.at(h).pos = 0;
        return true;
    }
    int commits = 0;
    bool file_commit(int h) override {
        ++commits;
        return handles.at(h).open;
    }
    std::set<std::string> close_fails;  // names whose close says the data may not be on disk
    bool file_close(int h) override {
        bool was = handles.at(h).open;
        handles.at(h).open = false;
        return was && !close_fails.count(handles.at(h).name);
    }
    bool file_size(int h, uint32_t* size) override {
        *size = static_cast<uint32_t>(files[handles.at(h).name].size());
        return true;
    }
    bool file_delete(const char* name) override { return files.erase(name) != 0; }
    bool file_attributes(const char* name, uint8_t* attributes) override {
        if (!files.count(name)) return false;
        *attributes = read_only.count(name) ? kAttrReadOnly : 0;
        return true;
    }
    bool file_rename(const char* from, const char* to) override {
        if (!files.count(from)) return false;
        files[to] = files[from];
        files.erase(from);
        return true;
    }
    // One file under two names, as DOS sees them: case aside.
    bool file_same(const char* a, const char* b) override {
        std::string x(a), y(b);
        for (std::string* s : {&x, &y})
            for (char& c : *s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return x == y;
    }
    int open_handles() const {
        int n = 0;
        for (const Open& o : handles) n += o.open ? 1 : 0;
        return n;
    }

    // The clock: a fixed time, or none.
    bool has_time = true;
    DateTime time{.year = 2026, .month = 12, .day = 18, .hour = 9, .minute = 5, .second = 7};
    bool local_time(DateTime* now) override {
        if (has_time) *now = time;
        return has_time;
    }

    // Heap
    int live_blocks = 0;
    size_t heap_largest = SIZE_MAX;  // larger blocks are not there
    void* heap_alloc(size_t n) override {
        if (n > heap_largest) return nullptr;
        ++live_blocks;
        return std::malloc(n);
    }
    void heap_free(void* p) override {
        --live_blocks;
        std::free(p);
    }

    // Keys and output
    uint16_t read_key(const Screen&, KeyWait kind) override { return next_key(kind); }
    int presents = 0;
    void present(const Screen&) override { ++presents; }
    std::string out;
    void write_stdout(const char* b, size_t n) override { out.append(b, n); }
    std::string err;
    void write_stderr(const char* b, size_t n) override { err.append(b, n); }
    std::vector<bool> busy;
    void flash_busy(bool b) override { busy.push_back(b); }
};

// The text of one screen row, columns from..to (1-based, inclusive).
std::string row_text(const Screen& s, int row, int from = 1, int to = kCols);
// The attribute of every cell of a row range, as one string of bytes.
std::string row_attrs(const Screen& s, int row, int from, int to);

}  // namespace vv::test
