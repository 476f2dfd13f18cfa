#include "support/child_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "support/files.h"
#include "support/temp_dir.h"

namespace vv::test {

pid_t start_program(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                    const std::function<void()>& prepare) {
    const std::string out_path = dir / "out", err_path = dir / "err";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (prepare) prepare();
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(121);
    }
    return pid;
}

pid_t start_sim(const std::filesystem::path& dir, const std::vector<std::string>& args) {
    std::vector<std::string> argv{VV_SIM_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return start_program(argv, dir, [dir] {
        if (::chdir(dir.c_str()) != 0) ::_exit(120);
        ::setsid();
    });
}

ProgramRun finish_program(pid_t pid, const std::filesystem::path& dir) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ProgramRun result;
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = read_text(dir / "out");
    result.err = read_text(dir / "err");
    return result;
}

ProgramRun run_program(const std::vector<std::string>& argv, const std::function<void()>& prepare) {
    TempDir dir;
    return finish_program(start_program(argv, dir.path(), prepare), dir.path());
}

}  // namespace vv::test
