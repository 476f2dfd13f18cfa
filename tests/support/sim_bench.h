// The program's operations in-process on an emulated PC built from a machine
// file in a temporary folder: what the screen shows mid-operation can be
// read, and faults the machine file cannot express can be injected.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/state.h"
#include "sim/headless.h"
#include "sim/machine.h"
#include "sim/sim_platform.h"
#include "support/machine_file.h"
#include "support/temp_dir.h"

namespace vv::test {

// The emulated platform with hooks on configuration writes and file writes.
class HookedPlatform final : public sim::SimPlatform {
public:
    using SimPlatform::SimPlatform;
    std::function<bool(uint16_t reg, uint16_t value)> fail_config_write;
    uint64_t out32_count = 0;  // flash bus cycles sent so far
    std::vector<uint32_t>* out32_log = nullptr;  // their values, when set
    std::function<void()> after_out32;             // runs once each cycle is done
    std::function<bool()> fail_file_write;  // true: nothing is written, as on a full disk
    std::function<bool()> poll_unsettled;   // true: a chip's status poll never settles

    ReadPair read_pairs(uint32_t address, uint32_t max_pairs, uint8_t stop) override {
        if (poll_unsettled && poll_unsettled()) return ReadPair{0x00, 0x40};
        return SimPlatform::read_pairs(address, max_pairs, stop);
    }

    uint16_t pci_write16(uint16_t l, uint16_t r, uint16_t v) override {
        if (fail_config_write && fail_config_write(r, v)) return kPciBadRegisterNumber;
        return SimPlatform::pci_write16(l, r, v);
    }
    void out32(uint16_t port, uint32_t value) override {
        ++out32_count;
        if (out32_log != nullptr) out32_log->push_back(value);
        SimPlatform::out32(port, value);
        if (after_out32) after_out32();
    }
    size_t file_write(int handle, const void* buffer, size_t size) override {
        if (fail_file_write && fail_file_write()) return 0;
        return SimPlatform::file_write(handle, buffer, size);
    }
};

class SimBench {
public:
    SimBench();
    ~SimBench();

private:
    TempDir temp_{"vv-ops"};

public:
    const std::filesystem::path dir = temp_.path();

    void write_file(const std::string& relative, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> read_file(const std::string& relative) const;
    // Loads the machine file and starts a run with the key script; discovers
    // the card and identifies its chip as start-up does.
    Run& start(const MachineFile& file, const std::string& keys = "");
    sim::Machine& machine() { return *machine_; }
    HookedPlatform& platform() { return *platform_; }
    std::vector<uint8_t> flash(size_t card = 0);
    // The bus trace from start_trace on, one line per access.
    void start_trace();
    std::vector<std::string> trace();

private:
    std::FILE* trace_ = nullptr;
    std::unique_ptr<sim::Machine> machine_;
    std::unique_ptr<sim::Headless> frontend_;
    std::unique_ptr<HookedPlatform> platform_;
    std::unique_ptr<Run> run_;
};

}  // namespace vv::test
