// The program's operations in-process on an emulated PC built from a machine
// file in a temporary folder: what the screen shows mid-operation can be
// read, and faults the machine file cannot express can be injected.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/state.h"
#include "sim/headless.h"
#include "sim/machine.h"
#include "sim/sim_platform.h"

namespace vv::test {

// The emulated platform with a hook on configuration writes.
class HookedPlatform final : public Platform {
public:
    HookedPlatform(sim::Machine& m, host::Frontend& f) : inner_(m, f) {}
    std::function<bool(uint16_t reg, uint16_t value)> fail_config_write;

    uint16_t pci_find(uint16_t d, uint16_t v, uint16_t i, uint16_t* l) override { return inner_.pci_find(d, v, i, l); }
    uint16_t pci_read16(uint16_t l, uint16_t r, uint16_t* v) override { return inner_.pci_read16(l, r, v); }
    uint16_t pci_write16(uint16_t l, uint16_t r, uint16_t v) override {
        if (fail_config_write && fail_config_write(r, v)) return 0x8700;
        return inner_.pci_write16(l, r, v);
    }
    void out8(uint16_t p, uint8_t v) override { inner_.out8(p, v); }
    void out32(uint16_t p, uint32_t v) override { inner_.out32(p, v); }
    void unreal_start() override {}
    void unreal_close() override {}
    uint8_t rd8(uint32_t a) override { return inner_.rd8(a); }
    uint16_t rd16(uint32_t a) override { return inner_.rd16(a); }
    DiskStatus disk_read(uint8_t d, uint8_t c, uint8_t h, uint8_t s, uint8_t* b) override { return inner_.disk_read(d, c, h, s, b); }
    DiskStatus disk_write(uint8_t d, uint8_t c, uint8_t h, uint8_t s, const uint8_t* b) override { return inner_.disk_write(d, c, h, s, b); }
    uint8_t dos_getdrive() override { return inner_.dos_getdrive(); }
    int file_open(const char* n, FileMode m) override { return inner_.file_open(n, m); }
    size_t file_read(int h, void* b, size_t n) override { return inner_.file_read(h, b, n); }
    size_t file_write(int h, const void* b, size_t n) override { return inner_.file_write(h, b, n); }
    bool file_rewind(int h) override { return inner_.file_rewind(h); }
    bool file_close(int h) override { return inner_.file_close(h); }
    bool file_size(int h, uint32_t* s) override { return inner_.file_size(h, s); }
    bool file_delete(const char* n) override { return inner_.file_delete(n); }
    bool file_rename(const char* a, const char* b) override { return inner_.file_rename(a, b); }
    void* heap_alloc(size_t n) override { return inner_.heap_alloc(n); }
    void heap_free(void* p) override { inner_.heap_free(p); }
    uint16_t read_key(const Screen& s, KeyWait k) override { return inner_.read_key(s, k); }
    void present(const Screen& s) override { inner_.present(s); }
    void write_stdout(const char* b, size_t n) override { inner_.write_stdout(b, n); }
    void flash_busy(bool b) override { inner_.flash_busy(b); }

private:
    sim::SimPlatform inner_;
};

class SimBench {
public:
    SimBench();
    ~SimBench();
    std::filesystem::path dir;

    void write_file(const std::string& relative, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> read_file(const std::string& relative) const;
    // Loads the machine file and starts a run with the key script; discovers
    // the card and identifies its chip as start-up does.
    Run& start(const std::string& machine_json, const std::string& keys = "");
    sim::Machine& machine() { return *machine_; }
    HookedPlatform& platform() { return *platform_; }
    std::vector<uint8_t> flash(size_t card = 0);

private:
    std::unique_ptr<sim::Machine> machine_;
    std::unique_ptr<sim::Headless> frontend_;
    std::unique_ptr<HookedPlatform> platform_;
    std::unique_ptr<Run> run_;
};

// A machine file with one card.
std::string one_card(const std::string& chip, int rom_kb, const std::string& faults = "{}",
                     const std::string& disk_a = "\"ready\"");

}  // namespace vv::test
