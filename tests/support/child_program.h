// A program run as a child process: no input, its standard output and
// error output collected.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vv::test {

struct ProgramRun {
    int code = -1;  // 128 + signal when a signal ended it; 121 when it could not be started
    std::string out, err;
};

// Runs `argv` (the program's path first). `prepare`, when given, runs in the
// child before the program is started; it ends the child itself, with a
// code of its own, when it cannot go on.
ProgramRun run_program(const std::vector<std::string>& argv,
                       const std::function<void()>& prepare = {});

// The same, started and left running: its output goes to out and err in
// `dir`; finish_program waits for it and collects them.
pid_t start_program(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                    const std::function<void()>& prepare = {});
ProgramRun finish_program(pid_t pid, const std::filesystem::path& dir);

// verovave-sim with `args`, started in `dir` as start_program starts a
// program (out and err in `dir`), with no controlling terminal: a run that
// nobody attends.
pid_t start_sim(const std::filesystem::path& dir, const std::vector<std::string>& args);

}  // namespace vv::test
