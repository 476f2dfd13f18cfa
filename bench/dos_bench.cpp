// The DOS program against the built-in one on the emulated PC: a 128 KB
// update from A: on a 128 KB card of each family, interactive as a
// technician runs it, in modeled seconds and host seconds, their ratio and
// the peak memory. Arguments family/0 is the built-in program, family/1
// VEROVAVE.COM under the DOS PC.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include <sys/resource.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/verovave.h"
#include "sim/dos_pc/dos_pc.h"
#include "sim/headless.h"
#include "sim/machine.h"
#include "sim/sim_platform.h"
#include "support/families.h"
#include "support/rom_image.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* kUpdate = "2a:\\kvx66.bin<Enter><Enter>3";

double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::unique_ptr<vv::sim::Machine> machine_for(const char* family, const std::filesystem::path& dir) {
    vv::sim::MachineConfig cfg;
    vv::sim::CardConfig card;
    card.family = vv::sim::find_chip_descriptor(family);
    card.rom_kb = 128;
    card.contents = vv::test::make_rom(131072, 0x40, true, true, 9);
    cfg.cards.push_back(card);
    cfg.diskettes[0].state = vv::sim::DiskState::ready;
    cfg.dirs[0] = (dir / "floppy-a").string();
    cfg.dirs[2] = dir.string();
    return std::make_unique<vv::sim::Machine>(cfg);
}

int run_program(bool dos, vv::sim::Machine& m, vv::host::Frontend& fe) {
    if (dos) {
        vv::sim::DosPc pc(m, fe, vv::sim::dospc::load_com(VV_DOS_COM, {}));
        return pc.run();
    }
    vv::sim::SimPlatform platform(m, fe);
    auto run = std::make_unique<vv::Run>(platform);
    const char* argv[] = {"VEROVAVE"};
    return vv::VEROVAVE_main(*run, 1, argv);
}

void BM_Update128K(benchmark::State& state) {
    const char* family = vv::test::kFamilies[state.range(0)].name;
    const bool dos = state.range(1) != 0;
    state.SetLabel(std::string(family) + (dos ? " --dos" : " built-in"));
    const auto image = vv::test::make_rom(131072, 0x00);
    std::string error;
    const auto script = vv::sim::parse_key_script(kUpdate, &error);
    double modeled_s = 0, host_cpu = 0, host_wall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        vv::test::TempDir temp("vv-dos-bench");
        std::filesystem::create_directories(temp.path() / "floppy-a");
        std::ofstream(temp.path() / "floppy-a" / "KVX66.BIN", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        auto m = machine_for(family, temp.path());
        vv::sim::Headless fe(*m, *script, nullptr);
        state.ResumeTiming();
        const double c0 = cpu_seconds();
        const auto w0 = std::chrono::steady_clock::now();
        const int code = run_program(dos, *m, fe);
        host_wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        host_cpu += cpu_seconds() - c0;
        modeled_s += static_cast<double>(m->now_ns()) * 1e-9;
        if (code != 0 || m->card(0).chip()->contents() != image) {
            state.SkipWithError("the update did not program the image");
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["modeled_s"] = modeled_s / n;
    state.counters["host_cpu_s"] = host_cpu / n;
    state.counters["host_wall_s"] = host_wall / n;
    state.counters["speedup_cpu"] = modeled_s / host_cpu;
    state.counters["speedup_wall"] = modeled_s / host_wall;
    // The process's peak so far: benchmarks run in the order listed, so a
    // figure larger than the one before belongs to this run.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_Update128K)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(vv::test::kFamilies) - 1, 1), {0, 1}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
