// The emulated machine's cards as the kernel shows them under /sys/bus/pci:
// configuration space, resources, enable and power files, so that libpci's
// own sysfs method reads and writes the emulated configuration space.
#pragma once
#include <mutex>
#include <string>
#include <vector>

namespace vv::sim {
class Machine;
}

namespace vv::test {

// Mounts the tree of `machine` at `mountpoint` and serves it from a thread
// of its own until the process ends; every access holds `lock`. Returns ""
// or why it cannot.
std::string serve_pci_tree(sim::Machine& machine, std::mutex& lock, const char* mountpoint);

// Every card's power/control written other than the kernel's "auto" and
// not put back, as a phrase; read under the tree's lock.
std::vector<std::string> power_controls_changed();

}  // namespace vv::test
