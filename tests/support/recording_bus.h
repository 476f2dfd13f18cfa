// A chip bus that records every cycle, read and wait a driver makes, and
// answers reads as told: the drivers tested with no card and no chip.
#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "flash/bus.h"

namespace vv::test {

class RecordingBus final : public ChipBus {
public:
    void command(uint16_t address, uint8_t data) override { log("cmd %04X %02X", address, data); }
    void data(uint32_t offset, uint8_t data) override { log("data %05X %02X", offset, data); }
    uint8_t read8(uint32_t offset) override {
        log("rd8 %05X", offset);
        return next();
    }
    uint16_t read16(uint32_t offset) override {
        log("rd16 %05X", offset);
        const uint8_t lo = next();
        return static_cast<uint16_t>(next() << 8 | lo);
    }
    ReadPair read_pairs(uint32_t offset, uint32_t max_pairs, uint8_t stop) override {
        log("poll %05X stop %02X", offset, stop);
        (void)max_pairs;
        ReadPair pair{};
        pair.first = next();
        pair.second = next();
        return pair;
    }
    void delay(uint32_t units) override { log("delay %u", static_cast<unsigned>(units)); }

    // Bytes the reads return in turn (0xFF once they run out); a poll takes
    // two: its last pair.
    std::deque<uint8_t> answers;
    std::vector<std::string> lines;

private:
    uint8_t next() {
        if (answers.empty()) return 0xFF;
        const uint8_t b = answers.front();
        answers.pop_front();
        return b;
    }
    template <typename... Args>
    void log(const char* format, Args... args) {
        char line[48];
        std::snprintf(line, sizeof line, format, args...);
        lines.emplace_back(line);
    }
};

}  // namespace vv::test
