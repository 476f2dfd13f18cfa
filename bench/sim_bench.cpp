// How much faster than the real parts the emulated machine runs: a chip
// erase plus programming of all 128 KB per family, driven by raw bus
// cycles as a driver would, and a 128 KB read through the window.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iterator>

#include "flash/chips.h"
#include "sim/machine.h"
#include "support/families.h"
#include "support/pattern.h"

namespace {

using vv::sim::CardConfig;
using vv::sim::Machine;
using vv::sim::MachineConfig;
using vv::test::pattern;

constexpr uint16_t kControl = 0xD010;
constexpr uint16_t kCommand = 0xD014;
constexpr uint32_t kWindow = 0xFEB00000;
constexpr uint32_t kSize = vv::sim::kChipSize;

struct Chip {
    const char* name;
    uint32_t a1, a2;
    uint32_t page;        // 1 for byte programming
    uint32_t page_wait;   // delay units after a page is loaded, before its poll
};

Chip chip_at(int64_t k) {
    const vv::test::Family& f = vv::test::kFamilies[k];
    const vv::ChipFamily& family = *vv::family_for(f.code);
    return Chip{f.name, f.a1, f.a2, family.program_unit,
                family.program_unit > 1 ? family.final_wait : 0};
}
constexpr int64_t kLastFamily = std::size(vv::test::kFamilies) - 1;

std::unique_ptr<Machine> machine_with(const char* chip, std::vector<uint8_t> contents) {
    MachineConfig cfg;
    CardConfig card;
    card.family = vv::sim::find_chip_descriptor(chip);
    card.contents = std::move(contents);
    card.io_base = 0xD000;
    card.window = kWindow;
    cfg.cards.push_back(card);
    cfg.dirs[2] = std::filesystem::current_path().string();
    auto m = std::make_unique<Machine>(cfg);
    m->out8(kControl, 1);
    return m;
}

void cycle(Machine& m, uint32_t address, uint8_t data) { m.out32(kCommand, address << 8 | data); }

// The toggle-bit wait as the drivers make it: one status poll of pairs of
// reads until they agree, within the drivers' bound.
void wait_ready(Machine& m, uint32_t offset) {
    const vv::ReadPair pair = m.read_pairs(kWindow + offset, vv::kTogglePairsMax, 0);
    if (pair.first != pair.second) std::abort();
}

void erase_and_program(Machine& m, const Chip& c, const std::vector<uint8_t>& data) {
    for (const auto& [a, d] : {std::pair{c.a1, 0xAA}, {c.a2, 0x55}, {c.a1, 0x80},
                               {c.a1, 0xAA}, {c.a2, 0x55}, {c.a1, 0x10}})
        cycle(m, a, static_cast<uint8_t>(d));
    wait_ready(m, 0);
    for (uint32_t off = 0; off < kSize; off += c.page) {
        cycle(m, c.a1, 0xAA);
        cycle(m, c.a2, 0x55);
        cycle(m, c.a1, 0xA0);
        for (uint32_t i = 0; i < c.page; ++i) cycle(m, off + i, data[off + i]);
        // A page chip starts programming only when its loading times out.
        for (uint32_t i = 0; i < c.page_wait; ++i) m.out8(vv::kDelayPort, 0);
        wait_ready(m, off + c.page - 1);
    }
}

// Host time of the calling thread: the machine is shared, and CPU time is
// what the emulator itself costs. Wall time is reported beside it.
double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct HostTime {
    double cpu = 0, wall = 0;
    template <typename F>
    void measure(F&& f) {
        const double c0 = cpu_seconds();
        const auto w0 = std::chrono::steady_clock::now();
        f();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        cpu += cpu_seconds() - c0;
    }
};

void report(benchmark::State& state, double modeled_s, const HostTime& host) {
    const double n = static_cast<double>(state.iterations());
    state.counters["modeled_s"] = modeled_s / n;
    state.counters["host_cpu_s"] = host.cpu / n;
    state.counters["host_wall_s"] = host.wall / n;
    state.counters["speedup_cpu"] = modeled_s / host.cpu;
    state.counters["speedup_wall"] = modeled_s / host.wall;
}

void BM_EraseAndProgram128K(benchmark::State& state) {
    const Chip c = chip_at(state.range(0));
    state.SetLabel(c.name);
    const std::vector<uint8_t> old = pattern(kSize, 1), data = pattern(kSize, 2);
    double modeled_s = 0;
    HostTime host;
    std::unique_ptr<Machine> m;
    for (auto _ : state) {
        state.PauseTiming();
        m = machine_with(c.name, old);
        state.ResumeTiming();
        host.measure([&] { erase_and_program(*m, c, data); });
        modeled_s += static_cast<double>(m->now_ns()) * 1e-9;
    }
    if (m->card(0).chip()->contents() != data) {
        state.SkipWithError("the chip does not hold the data programmed");
        return;
    }
    report(state, modeled_s, host);
}
BENCHMARK(BM_EraseAndProgram128K)->DenseRange(0, kLastFamily)->Unit(benchmark::kMillisecond);

void BM_WindowRead128K(benchmark::State& state) {
    const std::vector<uint8_t> data = pattern(kSize, 3);
    auto m = machine_with("W29C", data);
    double modeled_s = 0;
    HostTime host;
    std::vector<uint8_t> out(kSize);
    for (auto _ : state) {
        const uint64_t start = m->now_ns();
        host.measure([&] {
            for (uint32_t off = 0; off < kSize; off += 2) {
                const uint16_t w = m->rd16(kWindow + off);
                out[off] = static_cast<uint8_t>(w);
                out[off + 1] = static_cast<uint8_t>(w >> 8);
            }
        });
        modeled_s += static_cast<double>(m->now_ns() - start) * 1e-9;
        benchmark::DoNotOptimize(out.data());
    }
    if (out != data) {
        state.SkipWithError("the window does not show the chip");
        return;
    }
    report(state, modeled_s, host);
}
BENCHMARK(BM_WindowRead128K)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
