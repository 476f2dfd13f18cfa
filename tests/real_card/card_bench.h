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

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_program.h"

namespace vv::test {

// Runs verovave with `args` in `dir` against the machine of `machine_file`,
// tracing to `trace`; the flash files are written back at the end, as
// verovave-sim does. `locks` is its lock folder (empty: one of its own).
// With `decoding_off` every card starts with its decoding off
// (bench_env::kDecodingOffVariable). A power/control left changed is said
// on standard error ("card bench: ...").
ProgramRun run_real_program(const std::filesystem::path& machine_file,
                            const std::filesystem::path& dir, const std::vector<std::string>& args,
                            const std::filesystem::path& trace,
                            const std::filesystem::path& locks = {}, bool decoding_off = false);

// The same, left running: its output goes to out and err in `output`.
pid_t start_real_program(const std::filesystem::path& machine_file,
                         const std::filesystem::path& dir, const std::vector<std::string>& args,
                         const std::filesystem::path& trace, const std::filesystem::path& locks,
                         const std::filesystem::path& output);

// Why the bench cannot run here, or "" when it can.
std::string real_program_unavailable();

}  // namespace vv::test
