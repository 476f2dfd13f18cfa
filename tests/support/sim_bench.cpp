#include "support/sim_bench.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/operations.h"
#include "support/files.h"
#include "sim/keyscript.h"

namespace vv::test {

SimBench::SimBench() { std::filesystem::create_directories(dir / "floppy-a"); }

SimBench::~SimBench() {
    if (trace_ == nullptr) return;
    machine_->set_trace(nullptr);
    std::fclose(trace_);
}

void SimBench::write_file(const std::string& relative, const std::vector<uint8_t>& bytes) {
    write_bytes(dir / relative, bytes);
}

std::vector<uint8_t> SimBench::read_file(const std::string& relative) const {
    return read_bytes(dir / relative);
}

Run& SimBench::start(const MachineFile& file, const std::string& keys) {
    file.write(dir / "machine.json");
    machine_ = sim::Machine::load((dir / "machine.json").string());
    std::string error;
    auto script = sim::parse_key_script(keys, &error);
    if (!script) throw std::runtime_error(error);
    frontend_ = std::make_unique<sim::Headless>(*machine_, std::move(*script), nullptr);
    platform_ = std::make_unique<HookedPlatform>(*machine_, *frontend_);
    run_ = std::make_unique<Run>(*platform_);
    if (find_cards(*run_) != CardSearch::ready) throw std::runtime_error("no card");
    identify_card(*run_);
    return *run_;
}

std::vector<uint8_t> SimBench::flash(size_t card) {
    return machine_->card(card).chip()->contents();
}

void SimBench::start_trace() {
    trace_ = std::fopen((dir / "trace.txt").c_str(), "w");
    if (trace_ == nullptr) throw std::runtime_error("no trace file");
    machine_->set_trace(trace_);
}

std::vector<std::string> SimBench::trace() {
    machine_->set_trace(trace_);  // writes out a pending delay line
    std::fflush(trace_);
    std::ifstream in(dir / "trace.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace vv::test
