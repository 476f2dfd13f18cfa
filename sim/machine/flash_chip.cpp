// Hot path: a driver polling a stuck chip makes some 10^8 reads. Keep them
// cheap in unoptimised (sanitizer) builds too.
#if defined(__GNUC__) && !defined(__clang__) && !defined(__OPTIMIZE__)
#pragma GCC optimize("O2")
#endif

#include "sim/machine/flash_chip.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace vv::sim {
namespace {

constexpr uint8_t kUnlock1 = 0xAA;
constexpr uint8_t kUnlock2 = 0x55;
constexpr uint8_t kSetup = 0x80;
constexpr uint8_t kIdEntry = 0x90;
constexpr uint8_t kIdEntryLong = 0x60;  // after AA 55 80 AA 55
constexpr uint8_t kReset = 0xF0;
constexpr uint8_t kProgram = 0xA0;
constexpr uint8_t kChipErase = 0x10;
constexpr uint8_t kSectorErase = 0x30;  // after AA 55 80 AA 55, at any address of the sector

constexpr uint64_t kForever = std::numeric_limits<uint64_t>::max();
constexpr uint8_t kNoSectorProtected = 0x00;  // protect status: 01 for a protected sector

constexpr bool page_sizes_fit() {
    for (const ChipDescriptor& d : kChipDescriptors)
        if (d.page_size == 0 || d.page_size > 256 || (d.page_size & (d.page_size - 1)) != 0)
            return false;
    return kForeignChip.page_size == 1;
}
static_assert(page_sizes_fit(), "page buffers hold up to 256 bytes, a power of two");

constexpr bool sector_sizes_fit() {
    for (const ChipDescriptor& d : kChipDescriptors)
        if (d.sector_size != 0 &&
            ((d.sector_size & (d.sector_size - 1)) != 0 || d.sector_size % 1024 != 0 || d.sector_size > kChipSize))
            return false;
    return true;
}
static_assert(sector_sizes_fit(), "sectors are whole kilobytes, a power of two");

}  // namespace

FlashChip::FlashChip(const ChipDescriptor& descriptor, uint8_t maker, uint8_t device,
                     const ChipFaults& faults, const std::vector<uint8_t>& contents)
    : d_(descriptor), maker_(maker), device_(device), faults_(faults),
      array_(contents.size() == kChipSize ? contents : std::vector<uint8_t>(kChipSize, 0xFF)),
      cells_(array_.data()) {}

void FlashChip::reload(const std::vector<uint8_t>& contents) {
    if (contents.size() == array_.size()) std::copy(contents.begin(), contents.end(), array_.begin());
}

void FlashChip::power_off() {
    if (mode_ == Mode::loading) program_page(last_load_ + d_.load_end_ns);
}

void FlashChip::power_cut(uint64_t now, bool tear_work) {
    settle(now);
    if (mode_ == Mode::loading) mode_ = Mode::array;
    if (tear_work && mode_ == Mode::busy && now < work_end_) tear(now);
    mode_ = Mode::array;
    work_ = Work::none;
}

void FlashChip::tear(uint64_t now) {
    switch (work_) {
        case Work::none:
            return;
        case Work::byte: {
            const uint8_t to_clear = static_cast<uint8_t>(work_old_ & ~work_data_);
            if (to_clear == 0) return;
            const uint8_t kept = static_cast<uint8_t>(0x80 >> std::countl_zero(to_clear));
            array_[work_address_] = static_cast<uint8_t>((work_old_ & work_data_) | kept);
            return;
        }
        case Work::page:
            for (uint32_t i = d_.page_size / 2; i < d_.page_size; ++i) array_[work_address_ + i] = 0xFF;
            return;
        case Work::erase: {
            // From the top of the erased range down, in whole kilobytes.
            const uint32_t kilobytes = erase_size_ / 1024;
            const uint64_t erased = kilobytes * (now - work_start_) / (work_end_ - work_start_);
            const uint32_t kept = erase_size_ - static_cast<uint32_t>(erased) * 1024;
            std::copy(before_erase_.begin() + erase_base_, before_erase_.begin() + erase_base_ + kept,
                      array_.begin() + erase_base_);
            return;
        }
    }
}

// Time-outs that passed since the last cycle take effect in order: the end
// of a page load, then the end of the programming it started.
inline void FlashChip::settle(uint64_t now) {
    if (mode_ == Mode::loading && now >= last_load_ + d_.load_end_ns)
        program_page(last_load_ + d_.load_end_ns);
    if (mode_ == Mode::busy && now >= busy_end_) mode_ = Mode::array;
}

bool FlashChip::busy(uint64_t now) {
    settle(now);
    return mode_ == Mode::busy || mode_ == Mode::exceeded;
}

uint64_t FlashChip::toggling_pairs(uint64_t now, uint64_t read_ns, uint8_t stop) const {
    if (mode_ != Mode::busy && mode_ != Mode::exceeded) return 0;
    if ((stop & (next_status() | status_after_next())) != 0) return 0;
    if (mode_ == Mode::exceeded || busy_end_ == kForever) return kForever;
    if (busy_end_ <= now) return 0;
    return (busy_end_ - 1 - now) / (2 * read_ns);  // the pair's second read ends before busy_end_
}

uint8_t FlashChip::read_other(uint32_t address, uint64_t now) {
    settle(now);
    switch (mode_) {
        case Mode::array:
        case Mode::loading:  // the array shows its old contents until programmed
            return array_[address];
        case Mode::identification:
            return identification(address, now);
        case Mode::busy:
            return status(false);
        case Mode::exceeded:
            return status(true);
    }
    return array_[address];
}

uint8_t FlashChip::identification(uint32_t address, uint64_t now) const {
    if (now < id_entered_ + d_.id_pause_ns) return array_[address];
    if (d_.id_layout == IdLayout::a1_a0_mirrored) {
        if ((address & 2) != 0) return kNoSectorProtected;
        return (address & 1) != 0 ? device_ : maker_;
    }
    if (address == 0) return maker_;
    if (address == 1) return device_;
    if (address == 2 && d_.lock_byte_at_2)
        return static_cast<uint8_t>(d_.lock_byte_unlocked | (faults_.boot_block_locked ? 1 : 0));
    return array_[address];
}

bool FlashChip::locked(uint32_t address) const {
    return faults_.boot_block_locked && d_.boot_block_base != 0 && address >= d_.boot_block_base;
}

void FlashChip::write(uint32_t address, uint8_t data, uint64_t now) {
    settle(now);
    switch (mode_) {
        case Mode::busy:
            return;  // commands are ignored until the operation ends
        case Mode::exceeded:
            if (data == kReset) mode_ = Mode::array;
            return;
        case Mode::loading:
            load_byte(address, data, now);
            return;
        case Mode::array:
        case Mode::identification:
            command(address, data, now);
            return;
    }
}

void FlashChip::command(uint32_t address, uint8_t data, uint64_t now) {
    const uint32_t a = address & d_.unlock_mask;
    const Step step = step_;
    step_ = Step::idle;
    switch (step) {
        case Step::idle:
            if (a == d_.unlock1 && data == kUnlock1)
                step_ = Step::unlocked1;
            else if (data == kReset && d_.lone_f0_resets)
                mode_ = Mode::array;
            // Anything else is a bare write: software data protection, or
            // simply no command, leaves the array as it is.
            return;
        case Step::unlocked1:
            if (a == d_.unlock2 && data == kUnlock2)
                step_ = Step::unlocked2;
            else
                broken_sequence();
            return;
        case Step::unlocked2:
            if (a != d_.unlock1) return broken_sequence();
            switch (data) {
                case kIdEntry: return enter_identification(now);
                case kReset: mode_ = Mode::array; return;
                case kProgram: step_ = Step::program; return;
                case kSetup: step_ = Step::erase1; return;
                default: return broken_sequence();
            }
        case Step::erase1:
            if (a == d_.unlock1 && data == kUnlock1)
                step_ = Step::erase2;
            else
                broken_sequence();
            return;
        case Step::erase2:
            if (a == d_.unlock2 && data == kUnlock2)
                step_ = Step::erase3;
            else
                broken_sequence();
            return;
        case Step::erase3:
            if (a == d_.unlock1 && data == kChipErase) return chip_erase(now);
            if (data == kSectorErase && d_.sector_size != 0) return sector_erase(address, now);
            if (a == d_.unlock1 && data == kIdEntryLong && d_.id_entry_after_80)
                return enter_identification(now);
            return broken_sequence();
        case Step::program:
            if (faults_.ignore_program) return;
            if (d_.page_size > 1) {
                mode_ = Mode::loading;
                page_base_ = address & ~(d_.page_size - 1);
                loads_ = 0;
                ++page_loads_;
                load_paused_ = false;
                loaded_.fill(false);
                last_load_ = now;
                load_byte(address, data, now);
            } else {
                program_byte(address, data, now);
            }
            return;
    }
}

void FlashChip::enter_identification(uint64_t now) {
    mode_ = Mode::identification;
    id_entered_ = now;
}

void FlashChip::broken_sequence() {
    step_ = Step::idle;
    if (d_.broken_sequence_leaves_id && mode_ == Mode::identification) mode_ = Mode::array;
}

void FlashChip::program_byte(uint32_t address, uint8_t data, uint64_t now) {
    if (locked(address)) {
        mode_ = Mode::array;
        return;
    }
    const uint8_t old = array_[address];
    array_[address] = old & data;  // cells only go from 1 to 0
    const uint8_t bit7 = static_cast<uint8_t>(~data & kPollBit);
    if (d_.zero_to_one_sticks && (data & ~old) != 0) {
        mode_ = Mode::exceeded;
        polled_bit7_ = bit7;
        toggle_ = 0;
        work_ = Work::none;
        return;
    }
    work_address_ = address;
    work_old_ = old;
    work_data_ = data;
    start_busy(now, faults_.slow ? d_.program_max_ns : d_.program_ns, bit7, Work::byte);
}

// While loading, every write is a load: the chip takes no commands.
void FlashChip::load_byte(uint32_t address, uint8_t data, uint64_t now) {
    if (now > last_load_ + d_.load_timeout_ns) return;  // too late: loading has closed
    if (load_paused_) return;  // sent after the time-out, to a busy chip
    if ((address & ~(d_.page_size - 1)) != page_base_) {
        // Outside the page: loading ends here and this write is lost.
        program_page(now);
        return;
    }
    const uint32_t i = address & (d_.page_size - 1);
    page_[i] = data;
    loaded_[i] = true;
    last_load_ = now;
    polled_bit7_ = static_cast<uint8_t>(~data & kPollBit);
    if (++loads_ == kBytesBeforePause) load_paused_ = paused_load();
}

bool FlashChip::paused_load() const {
    const std::vector<uint32_t>& listed = faults_.load_timeout_pages;
    return std::find(listed.begin(), listed.end(), page_loads_) != listed.end();
}

// The page is erased and rewritten as a whole: bytes not loaded become 0xFF.
void FlashChip::program_page(uint64_t start) {
    const bool changes = !locked(page_base_);
    if (changes) {
        for (uint32_t i = 0; i < d_.page_size; ++i)
            array_[page_base_ + i] = loaded_[i] ? page_[i] : 0xFF;
    }
    work_address_ = page_base_;
    start_busy(start, faults_.slow ? d_.program_max_ns : d_.program_ns, polled_bit7_,
               changes ? Work::page : Work::none);
}

void FlashChip::chip_erase(uint64_t now) {
    erase_range(0, kChipSize, faults_.slow ? d_.erase_max_ns : d_.erase_ns, now);
}

void FlashChip::sector_erase(uint32_t address, uint64_t now) {
    const uint32_t base = address & ~(d_.sector_size - 1);
    erase_range(base, d_.sector_size, faults_.slow ? d_.sector_erase_max_ns : d_.sector_erase_ns, now);
}

void FlashChip::erase_range(uint32_t base, uint32_t size, uint64_t duration, uint64_t now) {
    if (faults_.ignore_erase) return;
    before_erase_ = array_;
    erase_base_ = base;
    erase_size_ = size;
    for (uint32_t i = base; i < base + size; ++i)
        if (!locked(i)) array_[i] = 0xFF;
    start_busy(now, duration, 0, Work::erase);
}

// The work is done at once; the busy period only hides it until its end,
// which a power cut may not reach.
void FlashChip::start_busy(uint64_t start, uint64_t duration, uint8_t polled_bit7, Work work) {
    mode_ = Mode::busy;
    work_ = work;
    work_start_ = start;
    work_end_ = start + duration;
    busy_end_ = faults_.stuck_busy ? kForever : work_end_;
    polled_bit7_ = polled_bit7;
    toggle_ = 0;
}

}  // namespace vv::sim
