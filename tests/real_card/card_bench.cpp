/*
 * Starts the verovave executable as a child process inside a private mount namespace, with the
 * trapping library preloaded. Both start functions build the argument list and a closure that the
 * child runs before it becomes verovave. That closure arranges the mounts first, then the working
 * directory, then the environment, which is the only channel by which the options reach the
 * preloaded library. A setup step that fails ends the child with an exit code from 122 to 126, so
 * verovave never starts on a half-built bench.
 */
#include "real_card/card_bench.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "real_card/bench_env.h"
#include "support/temp_dir.h"

namespace vv::test {
namespace {

// The program's lock folder, as it knows it.
constexpr const char* kLockFolder = "/run/lock";

std::vector<std::string> command(const std::vector<std::string>& args) {
    std::vector<std::string> argv{VV_VEROVAVE};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// What the child does before it becomes verovave.
std::function<void()> bench(const std::filesystem::path& machine_file,
                            const std::filesystem::path& dir, const std::filesystem::path& trace,
                            const std::filesystem::path& locks, const BenchOptions& options) {
    // The machine and trace paths are made absolute here, in the caller, because the chdir below
    // would change what a relative path means. The mounts are made private so that none of them
    // spreads back to the system's own namespace.
    return [machine = std::filesystem::absolute(machine_file).string(), dir,
            trace_path = std::filesystem::absolute(trace).string(), locks, options] {
        // Only this process sees the emulated bus in place of the real one,
        // and the test's lock folder in place of the system's.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(122);
        // Has to precede the chdir: a relative `locks` is still resolved against the caller's
        // directory.
        if (::mount(locks.c_str(), kLockFolder, nullptr, MS_BIND, nullptr) != 0) ::_exit(125);
        // No sysfs and no procfs PCI tree: nothing for libpci but the ports.
        if (options.no_sysfs) {
            if (::mount("none", "/sys", "tmpfs", 0, nullptr) != 0) ::_exit(126);
            // A system without /proc/bus has nothing to hide, so its absence is not a failure.
            if (::access("/proc/bus", F_OK) == 0 &&
                ::mount("none", "/proc/bus", "tmpfs", 0, nullptr) != 0)
                ::_exit(126);
            ::setenv(bench_env::kNoSysfsVariable, "1", 1);
        }
        if (::chdir(dir.c_str()) != 0) ::_exit(123);
        ::setenv(bench_env::kMachineVariable, machine.c_str(), 1);
        ::setenv(bench_env::kTraceVariable, trace_path.c_str(), 1);
        if (options.decoding_off) ::setenv(bench_env::kDecodingOffVariable, "1", 1);
        if (!options.driver.empty()) ::setenv(bench_env::kDriverVariable, options.driver.c_str(), 1);
        if (!options.late_driver.empty())
            ::setenv(bench_env::kLateDriverVariable, options.late_driver.c_str(), 1);
        if (!options.driver_at_disable.empty())
            ::setenv(bench_env::kDriverAtDisableVariable, options.driver_at_disable.c_str(), 1);
        // Passed in decimal, as the tree reads it with atoi: 0xE000 travels as "57344". Zero
        // leaves the variable unset, and the register's own value is then shown.
        if (options.resource_bar4 != 0)
            ::setenv(bench_env::kResourceBar4Variable, std::to_string(options.resource_bar4).c_str(), 1);
        // The tree tests these flags for presence only, so a false option must leave the variable
        // unset; "0" would count as true.
        if (options.unclaimed) ::setenv(bench_env::kUnclaimedVariable, "1", 1);
        if (options.rom_enabled) ::setenv(bench_env::kRomEnabledVariable, "1", 1);
        if (!options.power_state.empty())
            ::setenv(bench_env::kPowerStateVariable, options.power_state.c_str(), 1);
        if (options.d3_behind) ::setenv(bench_env::kD3BehindVariable, "1", 1);
        ::setenv("LD_PRELOAD", VV_CARD_SHIM, 1);
        ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0:handle_segv=0:allow_user_segv_handler=1", 1);
        ::setenv("VEROVAVE_FLOPPY_A", options.floppy_a.c_str(), 1);
        // The trigger is drive A:'s own node, so `mount_source` needs `floppy_a` and `mount_point`
        // set with it.
        if (!options.mount_source.empty()) {
            ::setenv(bench_env::kMountTriggerVariable, options.floppy_a.c_str(), 1);
            ::setenv(bench_env::kMountSourceVariable, options.mount_source.c_str(), 1);
            ::setenv(bench_env::kMountPointVariable, options.mount_point.c_str(), 1);
        }
        ::setenv("VEROVAVE_FLOPPY_B", "", 1);
    };
}

}  // namespace

// Returns the first obstacle found.
std::string real_program_unavailable() {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse is not usable here";
    if (::geteuid() != 0) return "needs root: a mount namespace and a FUSE mount";
    if (::access("/sys/bus/pci", F_OK) != 0) return "no /sys/bus/pci to mount over";
    if (::access(kLockFolder, F_OK) != 0) return std::string("no ") + kLockFolder + " to mount over";
    return "";
}

ProgramRun run_real_program(const std::filesystem::path& machine_file,
                            const std::filesystem::path& dir, const std::vector<std::string>& args,
                            const std::filesystem::path& trace,
                            const std::filesystem::path& locks, const BenchOptions& options) {
    // Has to outlive the run, since the child mounts this folder when `locks` is empty.
    TempDir own("vv-real-locks");
    return run_program(command(args), bench(machine_file, dir, trace,
                                            locks.empty() ? own.path() : locks, options));
}

pid_t start_real_program(const std::filesystem::path& machine_file,
                         const std::filesystem::path& dir, const std::vector<std::string>& args,
                         const std::filesystem::path& trace, const std::filesystem::path& locks,
                         const std::filesystem::path& output) {
    // `locks` has no fallback here, as a temporary folder would go when this function returns,
    // with the program still running. An empty path makes the bind mount fail, and the child exits
    // with 125.
    return start_program(command(args), output, bench(machine_file, dir, trace, locks, {}));
}

}  // namespace vv::test
