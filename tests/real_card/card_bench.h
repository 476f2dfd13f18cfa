// The real verovave executable against the emulated machine, on a machine
// with no card and no port access. The program runs in a mount namespace of
// its own where /sys/bus/pci is a FUSE file system served live from the
// emulated machine, so libpci's own sysfs method reads and writes the
// emulated configuration space; the trapping library (shim.cpp) hands its
// port outputs and window reads to the same machine. The machine traces
// every access in verovave-sim's format.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace vv::test {

struct RealRun {
    int code = -1;
    std::string out, err;
    std::vector<std::string> trace;
};

// Runs verovave with `args` in `dir` against the machine of `machine_file`;
// the flash files are written back at the end, as verovave-sim does.
RealRun run_real_program(const std::filesystem::path& machine_file,
                         const std::filesystem::path& dir, const std::vector<std::string>& args);

// Why the bench cannot run here, or "" when it can.
std::string real_program_unavailable();

}  // namespace vv::test
