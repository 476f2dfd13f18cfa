#include "support/child_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "support/files.h"
#include "support/temp_dir.h"

namespace vv::test {

ProgramRun run_program(const std::vector<std::string>& argv, const std::function<void()>& prepare) {
    TempDir dir;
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
    int status = 0;
    ::waitpid(pid, &status, 0);
    ProgramRun result;
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = read_text(out_path);
    result.err = read_text(err_path);
    return result;
}

}  // namespace vv::test
