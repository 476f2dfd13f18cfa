// Physical memory as the card's memory window shows it: read-only mappings of
// physical ranges, read with single loads (no system call per read). An
// address that no mapping covers reads as all ones, as on a bus nothing
// decodes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vv::lnx {

// The step of a mapping that failed.
enum class MapStep : uint8_t { none, open, mmap };

class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    // Maps `length` bytes of `path` from `file_offset` so that they answer at
    // physical addresses [physical, physical + length). Returns 0, or the
    // errno of the open or mmap that failed; `failed` says which.
    int map(const std::string& path, uint64_t file_offset, uint64_t physical, uint64_t length,
            MapStep* failed = nullptr);
    bool covers(uint64_t physical) const;
    void unmap_all();

    uint8_t rd8(uint32_t address) const {
        const uint8_t* p = at(address);
        if (p == nullptr) return 0xFF;
        uint8_t v;
        asm volatile("movb %1, %0" : "=q"(v) : "m"(*p));
        return v;
    }
    // One 16-bit load, as the chip's status bits count reads; a word that
    // crosses the end of a mapping is read byte by byte.
    uint16_t rd16(uint32_t address) const {
        const uint8_t* p = at(address);
        if (p == nullptr || at(address + 1ull) != p + 1)
            return static_cast<uint16_t>(rd8(address) | rd8(address + 1) << 8);
        uint16_t v;
        asm volatile("movw %1, %0" : "=r"(v) : "m"(*p));
        return v;
    }

private:
    struct Mapping {
        uint64_t physical;
        uint64_t length;
        void* base;  // as mmap returned it
        size_t map_length;
        const uint8_t* data;  // the byte at `physical`
    };
    const uint8_t* at(uint64_t address) const {
        for (const Mapping& m : maps_)
            if (address >= m.physical && address - m.physical < m.length)
                return m.data + (address - m.physical);
        return nullptr;
    }
    std::vector<Mapping> maps_;
};

}  // namespace vv::lnx
