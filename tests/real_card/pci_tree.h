// The emulated machine's cards as the kernel shows them under /sys/bus/pci:
// configuration space, resources, enable and power files, so that libpci's
// own sysfs method reads and writes the emulated configuration space.
#pragma once
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace vv::sim {
class Machine;
}

namespace vv::test {

// Mounts the tree of `machine` at `mountpoint` and serves it from a thread
// of its own until the process ends; every access holds `lock`. The kernel's
// side is set by the bench's variables (bench_env.h). Writes to its files
// are traced to `trace` ("sys write FILE VALUE -> 0|ERRNO"). Returns "" or
// why it cannot.
std::string serve_pci_tree(sim::Machine& machine, std::mutex& lock, std::FILE* trace,
                           const char* mountpoint);

// Every card's power/control or enable count left other than the kernel
// had it, as a phrase; read under the tree's lock.
std::vector<std::string> power_controls_changed();

}  // namespace vv::test
