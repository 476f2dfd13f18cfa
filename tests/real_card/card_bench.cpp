#include "real_card/card_bench.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "real_card/bench_env.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace vv::test {

std::string real_program_unavailable() {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse is not usable here";
    if (::geteuid() != 0) return "needs root: a mount namespace and a FUSE mount";
    if (::access("/sys/bus/pci", F_OK) != 0) return "no /sys/bus/pci to mount over";
    return "";
}

RealRun run_real_program(const std::filesystem::path& machine_file,
                         const std::filesystem::path& dir, const std::vector<std::string>& args,
                         const std::filesystem::path& trace) {
    RealRun result;
    TempDir temp("vv-real");
    const std::string out_path = temp / "out", err_path = temp / "err";
    const std::string machine = std::filesystem::absolute(machine_file).string();
    const std::string trace_path = std::filesystem::absolute(trace).string();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only this process sees the emulated bus in place of the real one.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(122);
        if (::chdir(dir.c_str()) != 0) ::_exit(123);
        ::setenv(bench_env::kMachineVariable, machine.c_str(), 1);
        ::setenv(bench_env::kTraceVariable, trace_path.c_str(), 1);
        ::setenv("LD_PRELOAD", VV_CARD_SHIM, 1);
        ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0:handle_segv=0:allow_user_segv_handler=1", 1);
        ::setenv("VEROVAVE_FLOPPY_A", "", 1);
        ::setenv("VEROVAVE_FLOPPY_B", "", 1);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv_exec{const_cast<char*>(VV_VEROVAVE)};
        for (const std::string& a : args) argv_exec.push_back(const_cast<char*>(a.c_str()));
        argv_exec.push_back(nullptr);
        ::execv(argv_exec[0], argv_exec.data());
        ::_exit(121);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = read_text(out_path);
    result.err = read_text(err_path);
    return result;
}

}  // namespace vv::test
