// The real verovave executable against the emulated machine, on a machine
// with no card and no port access. The program runs in a mount namespace of
// its own; the trapping library loaded into it (shim.cpp) runs the emulated
// machine inside the program, serves its configuration space as a FUSE tree
// over /sys/bus/pci, so that libpci's own sysfs method reads and writes it,
// and hands the program's port outputs and window reads to the same
// machine. The machine traces every access in verovave-sim's format. The
// program's lock folder is a folder of the test's, mounted over /run/lock.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_program.h"

namespace vv::test {

// How the emulated kernel meets the program; the defaults are a card with
// no driver, decoding on, in D0, its resources as its registers hold them.
struct BenchOptions {
    bool decoding_off = false;  // bench_env::kDecodingOffVariable
    bool no_sysfs = false;
    std::string driver{};       // bound to the card when not empty
    std::string late_driver{};  // bound at the first `enable` write
    std::string driver_at_disable{};  // bound at the first `enable` write of "0"
    uint16_t resource_bar4 = 0;  // not 0: the kernel's view of BAR4's start
    bool unclaimed = false;
    bool rom_enabled = false;
    std::string power_state{};  // "": D0
    bool d3_behind = false;
    std::string floppy_a{};  // drive A:'s node (VEROVAVE_FLOPPY_A); "": none
    // Mounted on mount_point as the program first opens floppy_a for writing.
    std::string mount_source{}, mount_point{};
};

// Runs verovave with `args` in `dir` against the machine of `machine_file`,
// tracing to `trace`; the flash files are written back at the end, as
// verovave-sim does. `locks` is its lock folder (empty: one of its own).
// `options` set the kernel's side. A power/control or `enable` left changed
// is said on standard error ("card bench: ..."). The trace holds, besides the
// bus cycles, the program's port grants and its writes to sysfs files, in
// order ("sys ..." lines).
ProgramRun run_real_program(const std::filesystem::path& machine_file,
                            const std::filesystem::path& dir, const std::vector<std::string>& args,
                            const std::filesystem::path& trace,
                            const std::filesystem::path& locks = {},
                            const BenchOptions& options = {});

// The same, left running: its output goes to out and err in `output`.
pid_t start_real_program(const std::filesystem::path& machine_file,
                         const std::filesystem::path& dir, const std::vector<std::string>& args,
                         const std::filesystem::path& trace, const std::filesystem::path& locks,
                         const std::filesystem::path& output);

// Why the bench cannot run here, or "" when it can.
std::string real_program_unavailable();

}  // namespace vv::test
