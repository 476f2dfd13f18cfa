// One flash chip: its 128 KB array and the JEDEC command state machine that
// guards it, on the machine's modeled clock. The family's facts come from
// its ChipDescriptor; nothing here knows family names.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "sim/machine/chip_descriptor.h"

namespace vv::sim {

struct ChipFaults {
    bool stuck_busy = false;         // busy never ends after a program or erase
    bool ignore_program = false;     // program commands change nothing
    bool ignore_erase = false;       // erase commands change nothing
    bool slow = false;               // datasheet maximum times
    bool boot_block_locked = false;  // the top boot block can't be erased or programmed
    // Page loads (counted from 1 over the run) whose sender stops after the
    // 64th byte, as a paused program would: the time-out starts the page.
    std::vector<uint32_t> load_timeout_pages;
};

// Bytes of a listed page load that reach the chip.
constexpr uint32_t kBytesBeforePause = 64;

// Status bits while busy.
constexpr uint8_t kPollBit = 0x80;       // DQ7: inverse of the data being programmed
constexpr uint8_t kToggleBit = 0x40;     // DQ6: flips on every read
constexpr uint8_t kTimeLimitBit = 0x20;  // DQ5: the program could not finish

class FlashChip {
public:
    // `contents` is the array at power-on: kChipSize bytes, or empty for an
    // erased chip.
    FlashChip(const ChipDescriptor& descriptor, uint8_t maker, uint8_t device,
              const ChipFaults& faults, const std::vector<uint8_t>& contents);

    // One bus cycle. Addresses are chip offsets (A16-A0); `now` is the
    // modeled time in ns at which the cycle happens.
    void write(uint32_t address, uint8_t data, uint64_t now);
    [[gnu::always_inline]] uint8_t read(uint32_t address, uint64_t now) {
        if (mode_ == Mode::array) return cells_[address];
        if (mode_ == Mode::busy && now < busy_end_) return status(false);  // polling
        return read_other(address, now);
    }

    // An orderly shut-down: the chip had time to program a page whose
    // loading was still open.
    void power_off();
    // Power fails at `now`. A page still loading is lost. Work under way
    // is finished, or with `tear` left as a cut leaves it at its worst: a
    // byte with one of the bits it had to clear still set, a page erased
    // with only its first half programmed, a chip or sector erased from its
    // top down to where the time went (whole kilobytes), the rest as it was.
    void power_cut(uint64_t now, bool tear);

    const std::vector<uint8_t>& contents() const { return array_; }
    // The array as a flash file holds it now (kChipSize bytes), before any
    // command reached the chip.
    void reload(const std::vector<uint8_t>& contents);
    // Busy with a program or erase (or stuck after a failed one) at `now`.
    bool busy(uint64_t now);
    // How many pairs of status reads, one read every `read_ns` from `now`
    // on, the chip would answer alike to a pair before them: each pair
    // toggling, none with a bit of `stop`, both reads inside the busy
    // period (~0 for one without end). A status poll may take them at once:
    // an even number of reads leaves the chip as it was.
    uint64_t toggling_pairs(uint64_t now, uint64_t read_ns, uint8_t stop) const;
    // The status the next read gives while busy, and the one after it.
    uint8_t next_status() const { return static_cast<uint8_t>(polled_bit7_ | toggle_ | exceeded_bit()); }
    uint8_t status_after_next() const { return static_cast<uint8_t>(next_status() ^ kToggleBit); }

private:
    enum class Mode : uint8_t { array, identification, loading, busy, exceeded };
    enum class Step : uint8_t { idle, unlocked1, unlocked2, program, erase1, erase2, erase3 };
    // The work of the last busy period, as a power cut would tear it.
    enum class Work : uint8_t { none, byte, page, erase };

    uint8_t read_other(uint32_t address, uint64_t now);
    [[gnu::always_inline]] void settle(uint64_t now);
    void command(uint32_t address, uint8_t data, uint64_t now);
    void enter_identification(uint64_t now);
    void broken_sequence();
    bool paused_load() const;
    void program_byte(uint32_t address, uint8_t data, uint64_t now);
    void load_byte(uint32_t address, uint8_t data, uint64_t now);
    void program_page(uint64_t start);
    void chip_erase(uint64_t now);
    void sector_erase(uint32_t address, uint64_t now);
    void erase_range(uint32_t base, uint32_t size, uint64_t duration, uint64_t now);
    void start_busy(uint64_t start, uint64_t duration, uint8_t polled_bit7, Work work);
    void tear(uint64_t now);
    [[gnu::always_inline]] uint8_t status(bool timed_out) {
        const uint8_t s = static_cast<uint8_t>(polled_bit7_ | toggle_ | (timed_out ? kTimeLimitBit : 0));
        toggle_ ^= kToggleBit;
        return s;
    }
    uint8_t exceeded_bit() const { return mode_ == Mode::exceeded ? kTimeLimitBit : 0; }
    uint8_t identification(uint32_t address, uint64_t now) const;
    bool locked(uint32_t address) const;

    const ChipDescriptor& d_;
    uint8_t maker_;
    uint8_t device_;
    ChipFaults faults_;
    std::vector<uint8_t> array_;  // never resized
    uint8_t* cells_;              // array_'s bytes, for the read path

    Mode mode_ = Mode::array;
    Step step_ = Step::idle;
    uint64_t busy_end_ = 0;
    uint64_t id_entered_ = 0;
    uint8_t polled_bit7_ = 0;  // bit 7 of the status: inverse of the byte programmed
    uint8_t toggle_ = 0;       // bit 6 of the status, flips on every read

    // Page loading (page chips only).
    uint32_t page_base_ = 0;
    uint32_t loads_ = 0;
    uint32_t page_loads_ = 0;   // begun over the run
    bool load_paused_ = false;  // the sender stopped: later loads never come
    uint64_t last_load_ = 0;
    std::array<uint8_t, 256> page_{};
    std::array<bool, 256> loaded_{};

    // What a cut during the busy period would tear.
    Work work_ = Work::none;
    uint64_t work_start_ = 0;
    uint64_t work_end_ = 0;  // as the datasheet times it, also when stuck busy
    uint32_t work_address_ = 0;
    uint8_t work_old_ = 0;  // the byte before it was programmed
    uint8_t work_data_ = 0;
    std::vector<uint8_t> before_erase_;
    uint32_t erase_base_ = 0;
    uint32_t erase_size_ = kChipSize;
};

}  // namespace vv::sim
