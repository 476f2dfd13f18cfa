// Hot path: a driver polling a stuck chip makes some 10^8 reads. Keep them
// cheap in unoptimised (sanitizer) builds too.
#if defined(__GNUC__) && !defined(__clang__) && !defined(__OPTIMIZE__)
#pragma GCC optimize("O2")
#endif

#include "sim/machine.h"

#include <algorithm>
#include <cstdarg>
#include <filesystem>
#include <system_error>

#include "seam/dos_name.h"
#include "sim/machine/default_machine.h"
#include "sim/machine/dos_names.h"
#include "sim/machine/flash_file.h"
#include "sim/machine/machine_file.h"
#include "sim/machine/rtc.h"

namespace vv::sim {
namespace {

constexpr uint16_t kFirstSlot = 8;  // cards sit on bus 0 from device 8 on

// The diskette a drive holds at power-on is named after its folder.
std::string first_diskette(const std::string& dir) {
    if (dir.empty()) return "first";
    std::filesystem::path p = std::filesystem::path(dir).lexically_normal();
    if (!p.has_filename()) p = p.parent_path();
    return p.filename().string();
}

// DOS saw what a drive held at start (it may have started the program
// from there); a diskette put in just before, still flagged as changed, it
// has not read yet.
std::string seen_at_start(const DisketteConfig& d, const std::string& name) {
    const bool seen = d.state == DiskState::ready || d.state == DiskState::write_protected;
    return seen ? name : std::string();
}

constexpr uint16_t kDisketteClusters = 2847;  // a 1.44 MB FAT12 diskette, one sector each
constexpr uint16_t kSectorBytes = 512;
constexpr uint16_t kFolderClusterSectors = 64;  // what a large FAT16 drive has

MachineConfig empty_pc() {
    MachineConfig m;
    std::error_code ec;
    m.dirs[2] = std::filesystem::current_path(ec).string();
    return m;
}

}  // namespace

DateTime Machine::local_time() const {
    return calendar_date(clock_start_s_ + static_cast<int64_t>(clock_ns_ / 1000000000u));
}

Machine::Machine() : Machine(empty_pc()) {}

Machine::Machine(const MachineConfig& config)
    : diskettes_{DisketteDrive(config.diskettes[0], first_diskette(config.dirs[0])),
                 DisketteDrive(config.diskettes[1], first_diskette(config.dirs[1]))},
      dirs_(config.dirs),
      dos_holds_{seen_at_start(config.diskettes[0], diskettes_[0].diskette()),
                 seen_at_start(config.diskettes[1], diskettes_[1].diskette())},
      current_drive_(config.current_drive),
      power_cut_after_(config.power_cut_after_out32),
      cut_at_ns_(config.power_cut_after_us != 0 ? config.power_cut_after_us * 1000 : kNever),
      tear_(config.power_cut_tear),
      bios_dirties_esp_(config.bios_dirties_esp),
      pci_bios_(config.pci_bios),
      a20_port92_only_(config.a20_port92_only),
      dos_fail_allowed_(config.dos_fail_allowed),
      dos_version_(config.dos_version),
      clock_start_s_(config.clock_start.value_or(host_local_seconds())),
      dos_pc_(config.dos_pc),
      read_budget_{config.diskettes[0].read_error_after, config.diskettes[1].read_error_after},
      write_budget_{config.diskettes[0].write_error_after, config.diskettes[1].write_error_after} {
    for (const CardConfig& c : config.cards) {
        cards_.push_back(std::make_unique<PciCard>(c));
        locks_.push_back(std::make_unique<FlashLock>());
    }
    holds_.assign(cards_.size(), Hold::untried);
    holders_.assign(cards_.size(), 0);
    rebuild_decoding();
}

Machine::~Machine() = default;

std::unique_ptr<Machine> Machine::load(const std::string& path) {
    return std::make_unique<Machine>(read_machine_file(path));
}

std::unique_ptr<Machine> Machine::load_default() { return load(ensure_default_machine()); }

uint16_t Machine::location_of(size_t index) {
    return static_cast<uint16_t>((kFirstSlot + index) << 3);
}

size_t Machine::index_at(uint16_t location) const {
    if ((location & 0xFF07) != 0) return cards_.size();  // bus 0, function 0 only
    const size_t slot = location >> 3;
    if (slot < kFirstSlot || slot - kFirstSlot >= cards_.size()) return cards_.size();
    return slot - kFirstSlot;
}

PciCard* Machine::card_at(uint16_t location) {
    const size_t index = index_at(location);
    return index < cards_.size() ? cards_[index].get() : nullptr;
}

bool Machine::hold(size_t index) {
    if (holds_[index] == Hold::held) return true;
    PciCard& card = *cards_[index];
    std::vector<uint8_t> contents;
    if (card.config().flash.empty() ||
        locks_[index]->take(card.config().flash, &contents, &holders_[index])) {
        if (!contents.empty()) card.chip()->reload(contents);
        holds_[index] = Hold::held;
        return true;
    }
    holds_[index] = Hold::refused;
    return false;
}

uint32_t Machine::holder(uint16_t location) const {
    const size_t index = index_at(location);
    return index < cards_.size() ? holders_[index] : 0;
}

// Decoding follows the configuration registers: rebuilt after every
// configuration write, read on every access.
void Machine::rebuild_decoding() {
    mem_count_ = 0;
    io_count_ = 0;
    for (size_t i = 0; i < cards_.size(); ++i) {
        PciCard* card = cards_[i].get();
        if (card->io_enabled() && card->io_assigned()) io_[io_count_++] = {card->io_base(), card, i};
        if (card->memory_enabled() && card->window_assigned() && card->chip() != nullptr)
            mem_[mem_count_++] = {card->window(), kWindowSize, card->chip()};
    }
    for (const auto& card : cards_) {
        if (card->memory_enabled() && card->rom_enabled() && card->chip() != nullptr)
            mem_[mem_count_++] = {card->rom_base(), card->rom_size(), card->chip()};
    }
}

// Without a PCI BIOS no call reaches the bus: nothing is counted or traced,
// as a DOS program that checks for the BIOS first makes no call at all.
uint16_t Machine::pci_find(uint16_t device, uint16_t vendor, uint16_t index, uint16_t* location) {
    if (!pci_bios_) return kNoPciBios;
    ++counts_.find;
    tick(kConfigAccessNs);
    uint16_t status = kPciDeviceNotFound;
    uint16_t found = 0;
    if (vendor == 0xFFFF) {
        status = kPciBadVendorId;
    } else {
        // Matching devices are counted in bus, device, function order; a
        // hidden card is counted but not reported.
        uint16_t n = 0;
        for (size_t i = 0; i < cards_.size(); ++i) {
            if (vendor != kVendorId || cards_[i]->device() != device) continue;
            if (n++ != index) continue;
            if (!cards_[i]->hidden()) {
                found = location_of(i);
                *location = found;
                // Another run works on it: found, but nothing may reach it.
                status = hold(i) ? kPciSuccessful : kCardInUse;
            }
            break;
        }
    }
    if (trace_ != nullptr)
        trace("find %04X %04X %X -> %04X %04X\n", vendor, device, index, status, found);
    return status;
}

uint16_t Machine::pci_read16(uint16_t location, uint16_t reg, uint16_t* value) {
    if (!pci_bios_) {
        *value = 0xFFFF;
        return kNoPciBios;
    }
    ++counts_.cfgr;
    tick(kConfigAccessNs);
    uint16_t status = kPciSuccessful;
    uint16_t v = 0;
    if ((reg & 1) != 0 || reg > 0xFE) {
        status = kPciBadRegisterNumber;
    } else if (PciCard* card = card_at(location)) {
        status = card->config_read(reg, &v);
    } else {
        v = 0xFFFF;  // no device answers: the cycle ends in a master abort
    }
    if (status == kPciSuccessful) *value = v;
    if (trace_ != nullptr)
        trace("cfgr %04X %02X -> %04X %04X\n", location, reg, status, v);
    return status;
}

uint16_t Machine::pci_write16(uint16_t location, uint16_t reg, uint16_t value) {
    if (!pci_bios_) return kNoPciBios;
    ++counts_.cfgw;
    tick(kConfigAccessNs);
    uint16_t status = kPciSuccessful;
    if ((reg & 1) != 0 || reg > 0xFE) {
        status = kPciBadRegisterNumber;
    } else if (const size_t index = index_at(location); index < cards_.size()) {
        hold_for_write(index);
        status = cards_[index]->config_write(reg, value);
        rebuild_decoding();
    }
    if (trace_ != nullptr)
        trace("cfgw %04X %02X %04X -> %04X\n", location, reg, value, status);
    return status;
}

void Machine::out8(uint16_t port, uint8_t value) {
    tick(kPortAccessNs);
    if (port == kDelayPort) {
        ++counts_.delay_units;
        if (trace_ != nullptr) ++pending_delay_;
        return;
    }
    ++counts_.out8;
    if (trace_ != nullptr) trace("out8 %04X %02X\n", port, value);
    uint16_t offset = 0;
    if (PciCard* card = io_card(port, &offset)) card->out8(offset, value);
}

void Machine::out32(uint16_t port, uint32_t value) {
    ++counts_.out32;
    tick(kPortAccessNs);
    if (trace_ != nullptr) trace("out32 %04X %08X\n", port, value);
    uint16_t offset = 0;
    if (PciCard* card = io_card(port, &offset)) card->out32(offset, value, clock_ns_);
    if (counts_.out32 == power_cut_after_) cut(clock_ns_);
}

void Machine::cut(uint64_t at) {
    clock_ns_ = at;
    powered_off_ = true;
    for (const auto& card : cards_)
        if (FlashChip* chip = card->chip()) chip->power_cut(at, tear_);
    throw PowerCut{};
}

uint8_t Machine::rd8(uint32_t address) {
    ++counts_.rd8;
    tick(kMemoryReadNs);
    const uint8_t v = read_byte(address);
    if (trace_ != nullptr) trace("rd8 %08X -> %02X\n", address, v);
    return v;
}

ReadPair Machine::read_pairs(uint32_t address, uint32_t max_pairs, uint8_t stop) {
    ReadPair pair{};
    for (uint32_t k = 0; k < max_pairs; ++k) {
        // The last pair is always read, so that it is the chip's own answer.
        k += static_cast<uint32_t>(skip_toggling_pairs(address, max_pairs - k - 1, stop));
        pair.first = rd8(address);
        pair.second = rd8(address);
        if (pair.first == pair.second || (pair.second & stop) != 0) break;
    }
    return pair;
}

uint64_t Machine::skip_toggling_pairs(uint32_t address, uint64_t limit, uint8_t stop) {
    const MemRange* range = decoded(address);
    if (range == nullptr || limit == 0) return 0;
    FlashChip* chip = range->chip;
    constexpr uint64_t kPairNs = 2 * kMemoryReadNs;
    uint64_t pairs = std::min(limit, chip->toggling_pairs(clock_ns_, kMemoryReadNs, stop));
    // A cut at a modeled time lands on the very read that crosses it: those
    // near it are read one by one.
    if (cut_at_ns_ != kNever) pairs = std::min(pairs, (cut_at_ns_ - clock_ns_) / kPairNs);
    if (pairs == 0) return 0;
    counts_.rd8 += 2 * pairs;
    if (trace_ != nullptr) trace_pairs(address, chip->next_status(), chip->status_after_next(), pairs);
    clock_ns_ += pairs * kPairNs;
    return pairs;
}

// The lines rd8 would write, pair after pair.
void Machine::trace_pairs(uint32_t address, uint8_t first, uint8_t second, uint64_t pairs) {
    flush_delay();
    char pair[64];
    const int n = std::snprintf(pair, sizeof pair, "rd8 %08X -> %02X\nrd8 %08X -> %02X\n", address,
                                first, address, second);
    const size_t length = static_cast<size_t>(n);
    constexpr size_t kPairsPerWrite = 256;
    std::string block;
    block.reserve(length * kPairsPerWrite);
    for (size_t i = 0; i < kPairsPerWrite; ++i) block.append(pair, length);
    for (uint64_t left = pairs; left > 0;) {
        const uint64_t now = std::min<uint64_t>(left, kPairsPerWrite);
        std::fwrite(block.data(), length, now, trace_);
        left -= now;
    }
}

// The card turns a 16-bit read into two byte cycles on the 8-bit chip,
// lower address first.
uint16_t Machine::rd16(uint32_t address) {
    ++counts_.rd16;
    tick(kMemoryReadNs);
    uint16_t v = 0;
    bool done = false;
    for (size_t i = 0; i < mem_count_ && !done; ++i) {
        const uint32_t offset = address - mem_[i].base;
        if (offset + 1 < mem_[i].size) {  // both bytes in one decoded range
            FlashChip* chip = mem_[i].chip;
            const uint8_t lo = chip->read(offset, clock_ns_);
            v = static_cast<uint16_t>(lo | chip->read(offset + 1, clock_ns_) << 8);
            done = true;
        }
    }
    if (!done) {
        const uint8_t lo = read_byte(address);
        v = static_cast<uint16_t>(lo | read_byte(address + 1) << 8);
    }
    if (trace_ != nullptr) trace("rd16 %08X -> %04X\n", address, v);
    return v;
}

DiskStatus Machine::disk_read(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                              uint8_t* buffer) {
    ++counts_.int13;
    const DiskStatus s = drive < 2 ? diskettes_[drive].read(cylinder, head, sector, buffer)
                                   : DiskStatus{kDiskBadCommand, true};
    if (trace_ != nullptr)
        trace("int13 rd %X %X %X %X -> %02X\n", drive, cylinder, head, sector, s.status);
    return s;
}

namespace {

// Bytes left before a diskette's error (-1: none): false for the transfer
// that reaches it, and for every one after.
bool within_budget(int64_t* budget, size_t count) {
    if (*budget < 0) return true;
    if (static_cast<uint64_t>(*budget) < count) {
        *budget = 0;
        return false;
    }
    *budget -= static_cast<int64_t>(count);
    return true;
}

}  // namespace

bool Machine::diskette_file_read(uint8_t drive, size_t count) {
    return drive >= 2 || within_budget(&read_budget_[drive], count);
}

bool Machine::diskette_file_write(uint8_t drive, size_t count) {
    return drive >= 2 || within_budget(&write_budget_[drive], count);
}

uint8_t Machine::drive_of(const char* dos_name) const {
    std::string_view name(dos_name);
    size_t drive = 0;
    drive_of(&name, &drive);
    return static_cast<uint8_t>(drive);
}

void Machine::disk_reset(uint8_t drive) {
    if (drive < 2) diskettes_[drive].reset();
}

DiskStatus Machine::disk_change_line(uint8_t drive) {
    if (drive >= 2) return {kDiskBadCommand, true};
    DisketteDrive& d = diskettes_[drive];
    if (!d.present()) return {kDiskTimeout, true};
    return d.take_change() ? DiskStatus{kDiskChanged, true} : DiskStatus{kDiskOk, false};
}

DiskStatus Machine::disk_write(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                               const uint8_t* buffer) {
    ++counts_.int13;
    const DiskStatus s = drive < 2 ? diskettes_[drive].write(cylinder, head, sector, buffer)
                                   : DiskStatus{kDiskBadCommand, true};
    if (trace_ != nullptr)
        trace("int13 wr %X %X %X %X -> %02X\n", drive, cylinder, head, sector, s.status);
    return s;
}

uint8_t Machine::current_drive() const { return static_cast<uint8_t>(current_drive_ + 1); }

bool Machine::drive_of(std::string_view* name, size_t* drive) const {
    *drive = current_drive_;
    if (name->size() < 2 || (*name)[1] != ':') return true;
    const char letter = dos_upper((*name)[0]);
    if (letter < 'A' || letter > 'Z') return false;
    *drive = static_cast<size_t>(letter - 'A');
    name->remove_prefix(2);
    return true;
}

void Machine::dos_media_check(size_t drive) {
    DisketteDrive& d = diskettes_[drive];
    if (!d.readable()) {
        dos_holds_[drive].clear();
        return;
    }
    if (d.take_change() || dos_holds_[drive].empty()) dos_holds_[drive] = d.diskette();
}

bool Machine::resolve(const char* dos_name, std::string* host_path) {
    std::string_view name(dos_name);
    size_t drive = 0;
    if (!drive_of(&name, &drive)) return false;
    if (dirs_[drive].empty()) return false;
    if (drive < 2) {
        dos_media_check(drive);
        if (!diskettes_[drive].readable()) return false;  // DOS: drive not ready
    }
    return resolve_dos_path(dirs_[drive], name, host_path);
}

bool Machine::writable(const char* dos_name) {
    std::string_view name(dos_name);
    size_t drive = 0;
    if (!drive_of(&name, &drive)) return false;
    if (drive >= 2) return true;
    const DisketteDrive& d = diskettes_[drive];
    if (d.readable() && !dos_holds_[drive].empty() && dos_holds_[drive] != d.diskette())
        throw StaleDiskette(std::string("DOS would write drive ") +
                            static_cast<char>('A' + drive) + ": from its buffers of diskette \"" +
                            dos_holds_[drive] + "\" while diskette \"" + d.diskette() +
                            "\" is in it (the change line was taken before DOS saw the change)");
    return d.writable();
}

bool Machine::free_space(uint8_t drive, FreeSpace* space) {
    if (drive >= dirs_.size() || dirs_[drive].empty()) return false;
    std::error_code ec;
    if (drive < 2) {
        dos_media_check(drive);
        if (!diskettes_[drive].readable()) return false;
        uint32_t used = 0;
        for (auto it = std::filesystem::recursive_directory_iterator(dirs_[drive], ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file(ec))
                used += static_cast<uint32_t>((it->file_size(ec) + kSectorBytes - 1) / kSectorBytes);
        }
        const uint32_t free = used < kDisketteClusters ? kDisketteClusters - used : 0;
        *space = {1, static_cast<uint16_t>(free), kSectorBytes, kDisketteClusters};
        return true;
    }
    const std::filesystem::space_info info = std::filesystem::space(dirs_[drive], ec);
    if (ec) return false;
    constexpr uint64_t kCluster = uint64_t{kFolderClusterSectors} * kSectorBytes;
    const auto clusters = [](uint64_t bytes) {
        return static_cast<uint16_t>(std::min<uint64_t>(bytes / kCluster, 0xFFFE));
    };
    *space = {kFolderClusterSectors, clusters(info.available), kSectorBytes, clusters(info.capacity)};
    return true;
}

bool Machine::canonical_name(const char* dos_name, std::string* canonical) const {
    std::string_view name(dos_name);
    size_t drive = 0;
    if (!drive_of(&name, &drive) || dirs_[drive].empty()) return false;
    std::string path;
    if (!canonical_dos_path(name, &path)) return false;
    *canonical = std::string(1, static_cast<char>('A' + drive)) + ":" + path;
    return true;
}

void Machine::apply(const DiskEvent& event) {
    if (event.drive != 'A' && event.drive != 'B') return;
    DiskState state = DiskState::ready;
    if (event.state == "none") state = DiskState::none;
    else if (event.state == "write-protected") state = DiskState::write_protected;
    else if (event.state == "changed") state = DiskState::changed;
    else if (event.state == "error") state = DiskState::error;
    const auto drive = static_cast<size_t>(event.drive - 'A');
    if (state != DiskState::changed || event.diskette.empty()) {
        diskettes_[drive].set_state(state, event.error);
        return;
    }
    // Another diskette: its files are the folder of its name beside the
    // drive's, made empty (a blank diskette) the first time it goes in.
    if (!dirs_[drive].empty()) {
        std::filesystem::path folder =
            std::filesystem::path(dirs_[drive]).lexically_normal();
        if (!folder.has_filename()) folder = folder.parent_path();
        folder = folder.parent_path() / event.diskette;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        dirs_[drive] = folder.string();
    }
    diskettes_[drive].swap_in(event.diskette);
}

void Machine::set_trace(std::FILE* trace) {
    flush_delay();
    trace_ = trace;
}

void Machine::flush_delay() {
    if (pending_delay_ == 0 || trace_ == nullptr) return;
    std::fprintf(trace_, "delay %llX\n", static_cast<unsigned long long>(pending_delay_));
    pending_delay_ = 0;
}

void Machine::trace(const char* format, ...) {
    flush_delay();
    va_list args;
    va_start(args, format);
    std::vfprintf(trace_, format, args);
    va_end(args);
}

std::string Machine::stats_json() const {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "{\"modeled_us\":%llu,\"find\":%llu,\"cfgr\":%llu,\"cfgw\":%llu,\"out8\":%llu,"
                  "\"out32\":%llu,\"delay_units\":%llu,\"rd8\":%llu,\"rd16\":%llu,\"int13\":%llu}",
                  static_cast<unsigned long long>(clock_ns_ / 1000),
                  static_cast<unsigned long long>(counts_.find),
                  static_cast<unsigned long long>(counts_.cfgr),
                  static_cast<unsigned long long>(counts_.cfgw),
                  static_cast<unsigned long long>(counts_.out8),
                  static_cast<unsigned long long>(counts_.out32),
                  static_cast<unsigned long long>(counts_.delay_units),
                  static_cast<unsigned long long>(counts_.rd8),
                  static_cast<unsigned long long>(counts_.rd16),
                  static_cast<unsigned long long>(counts_.int13));
    return buf;
}

std::vector<std::string> Machine::save_flash() {
    flush_delay();
    if (trace_ != nullptr) std::fflush(trace_);
    std::vector<std::string> failures;
    for (size_t i = 0; i < cards_.size(); ++i) {
        FlashChip* chip = cards_[i]->chip();
        if (chip == nullptr) continue;
        if (!powered_off_) chip->power_off();
        // Only a card this run held: any other copy may be stale.
        if (holds_[i] != Hold::held) continue;
        std::string error;
        const std::string& path = cards_[i]->config().flash;
        if (!path.empty() && !write_flash_file(path, chip->contents(), &error))
            failures.push_back(error);
    }
    return failures;
}

}  // namespace vv::sim
