// The emulated PC's hardware: PCI bus and cards with their flash chips,
// diskette drives and DOS drives, on a modeled clock.
//
// The clock counts nanoseconds and moves only with the program's accesses:
// 1 us per port output and per PCI BIOS call, 0.25 us per memory read. Each
// access first takes its time and then happens, so a chip busy until T
// answers with status to every read that completes before T.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "seam/platform.h"
#include "sim/keyscript.h"
#include "sim/machine/diskette.h"
#include "sim/machine/flash_lock.h"
#include "sim/machine/machine_config.h"
#include "sim/machine/pci_card.h"

namespace vv::sim {

// A machine file that cannot be used; the message names the file and the field.
struct MachineError : std::runtime_error {
    explicit MachineError(const std::string& m) : std::runtime_error(m), message(m) {}
    std::string message;  // whole: what() ends at a NUL a field name may hold
};

// The machine's power_cut fault: the run stops at once.
struct PowerCut {};

// DOS was about to write to a diskette drive from what it holds of the
// diskette it last saw there, while another one is in the drive: its
// change line was taken by someone else (a BIOS call of the program), so
// DOS never learnt of the change and would write the old diskette's FAT
// and directory onto the new one. The run stops instead of writing.
struct StaleDiskette : std::runtime_error {
    explicit StaleDiskette(const std::string& m) : std::runtime_error(m) {}
};

// INT 21h function 36h's answer.
struct FreeSpace {
    uint16_t sectors_per_cluster;
    uint16_t free_clusters;
    uint16_t bytes_per_sector;
    uint16_t clusters;
};

constexpr uint64_t kPortAccessNs = 1000;
constexpr uint64_t kConfigAccessNs = 1000;
constexpr uint64_t kMemoryReadNs = 250;

class Machine {
public:
    // An empty PC: no card, no diskette, C: is the current directory.
    Machine();
    explicit Machine(const MachineConfig& config);
    ~Machine();
    static std::unique_ptr<Machine> load(const std::string& path);
    // The machine in the user's state directory, created on first use.
    static std::unique_ptr<Machine> load_default();

    uint16_t pci_find(uint16_t device, uint16_t vendor, uint16_t index, uint16_t* location);
    uint16_t pci_read16(uint16_t location, uint16_t reg, uint16_t* value);
    uint16_t pci_write16(uint16_t location, uint16_t reg, uint16_t value);
    void out8(uint16_t port, uint8_t value);
    void out32(uint16_t port, uint32_t value);
    uint8_t rd8(uint32_t address);
    uint16_t rd16(uint32_t address);
    // The status poll as rd8 pairs would make it (see Platform::read_pairs),
    // with the same clock, counts, trace lines and power cuts; the pairs a
    // busy chip would only toggle through are taken in one step.
    ReadPair read_pairs(uint32_t address, uint32_t max_pairs, uint8_t stop);
    DiskStatus disk_read(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                         uint8_t* buffer);
    // Not traced: the trace has no line for it, and the accesses around it
    // show what it was for.
    void disk_reset(uint8_t drive);
    // INT 13h 16h: 06h once after a change (the line DOS's media check and
    // functions 02h and 03h share), 80h without a diskette. Not traced either.
    DiskStatus disk_change_line(uint8_t drive);
    DiskStatus disk_write(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                          const uint8_t* buffer);

    uint8_t current_drive() const;  // 1 = A:
    bool bios_dirties_esp() const { return bios_dirties_esp_; }
    bool pci_bios() const { return pci_bios_; }
    bool a20_port92_only() const { return a20_port92_only_; }
    bool dos_fail_allowed() const { return dos_fail_allowed_; }
    uint16_t dos_version() const { return dos_version_; }  // major * 256 + minor
    // The PC's date and time: where it stood at start, run on by the
    // modeled clock.
    DateTime local_time() const;
    const DosPcBoard& dos_pc() const { return dos_pc_; }
    // A DOS read of `count` bytes from a file on diskette `drive` (0 = A:):
    // false when it meets the diskette's read error.
    bool diskette_file_read(uint8_t drive, size_t count);
    // A DOS write of `count` bytes: false when it meets the write error.
    bool diskette_file_write(uint8_t drive, size_t count);
    // The drive (0 = A:) a DOS-style name lies on.
    uint8_t drive_of(const char* dos_name) const;
    // The host path of a DOS-style name; false when its drive is unknown,
    // holds no readable diskette, or a folder on the way is missing. DOS
    // looks at a diskette drive first (its media check).
    bool resolve(const char* dos_name, std::string* host_path);
    // Whether DOS could write there: not on a write-protected diskette.
    // Throws StaleDiskette when DOS would write a diskette it never saw go in.
    bool writable(const char* dos_name);
    // INT 21h function 36h on `drive` (0 = A:), with DOS's media check;
    // false for an unknown drive or one without a readable diskette.
    bool free_space(uint8_t drive, FreeSpace* space);
    // DOS's canonical name of a DOS-style name, as INT 21h function 60h
    // gives it ("A:\\DIR\\X.BIN"); false for an unknown drive or a name DOS
    // refuses. The file need not exist.
    bool canonical_name(const char* dos_name, std::string* canonical) const;

    // What the program did to put its files on the medium ("commit", the
    // host's "sync folder", DOS's "disk reset"), told in order to a watcher
    // that tests set: not part of the trace.
    void watch_syncs(std::function<void(const std::string&)> watcher) {
        sync_watcher_ = std::move(watcher);
    }
    void synced(const std::string& what) const {
        if (sync_watcher_) sync_watcher_(what);
    }

    void apply(const DiskEvent& event);
    void set_trace(std::FILE* trace);
    std::string stats_json() const;
    // Writes the flash files back. After a power cut the chips keep what
    // they held at that moment; after an orderly end a W29C page still
    // loading had its time-out and was programmed. Returns one message for
    // each flash file that could not be written.
    std::vector<std::string> save_flash();

    // One run per card: card `index`'s flash file is locked for this run
    // and the chip loaded from it as it is now, when the card is found or
    // first written to. False when another run holds it; then this run
    // never writes that flash file back. A card without a flash file is
    // this run's alone.
    bool hold(size_t index);
    // The process of the run that held the card at `location` when it was
    // last found; 0 when not known.
    uint32_t holder(uint16_t location) const;

    // For tests and benchmarks.
    uint64_t now_ns() const { return clock_ns_; }
    size_t card_count() const { return cards_.size(); }
    PciCard& card(size_t index) { return *cards_[index]; }
    // The PCI location (bus << 8 | device << 3 | function) of card `index`.
    static uint16_t location_of(size_t index);

private:
    // The drive a DOS name lies on (0 = A:), its drive letter taken off
    // `name`; false for a character that is no drive letter.
    bool drive_of(std::string_view* name, size_t* drive) const;
    struct Counts {
        uint64_t find = 0, cfgr = 0, cfgw = 0, out8 = 0, out32 = 0, delay_units = 0, rd8 = 0,
                 rd16 = 0, int13 = 0;
    };
    struct MemRange {
        uint32_t base;
        uint32_t size;
        FlashChip* chip;
    };
    struct IoRange {
        uint16_t base;
        PciCard* card;
        size_t index;
    };
    enum class Hold : uint8_t { untried, held, refused };

    PciCard* card_at(uint16_t location);
    // The index of the card at `location`, or cards_.size().
    size_t index_at(uint16_t location) const;
    // A write reaches card `index`: held first, once.
    [[gnu::always_inline]] void hold_for_write(size_t index) {
        if (holds_[index] == Hold::untried) hold(index);
    }
    void rebuild_decoding();
    // DOS before it uses diskette drive `drive`: the change line, if set,
    // makes it drop what it holds of the old diskette; a drive without a
    // readable diskette leaves it holding nothing.
    void dos_media_check(size_t drive);
    // Takes up to `limit` toggling pairs of a poll at `address` at once;
    // returns how many.
    uint64_t skip_toggling_pairs(uint32_t address, uint64_t limit, uint8_t stop);
    void trace_pairs(uint32_t address, uint8_t first, uint8_t second, uint64_t pairs);
    // The first window or ROM decode that holds `address`, or nullptr.
    [[gnu::always_inline]] const MemRange* decoded(uint32_t address) const {
        for (size_t i = 0; i < mem_count_; ++i)
            if (address - mem_[i].base < mem_[i].size) return &mem_[i];
        return nullptr;
    }
    [[gnu::always_inline]] uint8_t read_byte(uint32_t address) {
        if (const MemRange* range = decoded(address))
            return range->chip->read(address - range->base, clock_ns_);
        return 0xFF;  // nothing decodes: the bus floats high
    }
    // The card whose ports take an output to `port`, held for this run.
    [[gnu::always_inline]] PciCard* io_card(uint16_t port, uint16_t* offset) {
        for (size_t i = 0; i < io_count_; ++i) {
            const uint16_t o = static_cast<uint16_t>(port - io_[i].base);
            if (o < kIoSize) {
                *offset = o;
                hold_for_write(io_[i].index);
                return io_[i].card;
            }
        }
        return nullptr;
    }
    // An access takes its time first; one that would end after a power cut
    // at a modeled time never happens.
    [[gnu::always_inline]] void tick(uint64_t ns) {
        clock_ns_ += ns;
        if (clock_ns_ > cut_at_ns_) cut(cut_at_ns_);
    }
    [[noreturn]] void cut(uint64_t at);
    void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void flush_delay();

    std::vector<std::unique_ptr<PciCard>> cards_;
    std::vector<Hold> holds_;
    std::vector<std::unique_ptr<FlashLock>> locks_;
    std::vector<uint32_t> holders_;  // per card: the other run's process, when refused
    // Plain arrays: they are searched on every access, also in unoptimised builds.
    MemRange mem_[2 * kMaxCards] = {};  // windows, then enabled ROM decodes
    size_t mem_count_ = 0;
    IoRange io_[kMaxCards] = {};
    size_t io_count_ = 0;

    std::array<DisketteDrive, 2> diskettes_;
    std::array<std::string, 26> dirs_;
    // The diskette whose FAT and directory DOS holds for A: and B:; empty
    // when it holds none (it has not read the drive since the last change
    // it saw).
    std::array<std::string, 2> dos_holds_;
    uint8_t current_drive_ = 2;  // 0 = A:

    uint64_t clock_ns_ = 0;
    Counts counts_;
    uint64_t power_cut_after_ = 0;
    static constexpr uint64_t kNever = ~uint64_t{0};
    uint64_t cut_at_ns_ = kNever;
    bool tear_ = false;
    bool bios_dirties_esp_ = false;
    bool pci_bios_ = true;
    bool a20_port92_only_ = false;
    bool dos_fail_allowed_ = true;
    uint16_t dos_version_ = 0x0500;
    int64_t clock_start_s_ = 0;  // calendar seconds
    DosPcBoard dos_pc_;
    std::array<int64_t, 2> read_budget_{};  // bytes left before the read error; -1: none
    std::array<int64_t, 2> write_budget_{};
    bool powered_off_ = false;

    std::FILE* trace_ = nullptr;
    std::function<void(const std::string&)> sync_watcher_;
    uint64_t pending_delay_ = 0;  // delay-port writes not yet in the trace
};

}  // namespace vv::sim
