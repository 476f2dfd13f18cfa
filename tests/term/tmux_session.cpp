/*
 * Runs child programs and, built on that, drives a private tmux server whose pane the tests read
 * and type into. A TmuxSession request becomes a run of the tmux client: tmux() adds the session's
 * socket and configuration, and run_program() returns what the client printed. The constructor
 * writes the configuration file and then starts the server; the destructor ends them in the same
 * order. The pane changes in its own time, so the waiting methods poll fresh captures through
 * eventually().
 */
#include "term/tmux_session.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vv::test {
namespace {

// Together with the process id this keeps socket names apart: process 1234 gets vv-term-1234-0,
// then vv-term-1234-1.
std::atomic<int> g_sessions{0};

// An entry of extra replaces the inherited one of the same whole name: LANG=C.UTF-8 drops an
// inherited LANG but leaves LANGUAGE.
std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        // A test must not talk to the tmux it may run under.
        if (name == "TMUX" || name == "TMUX_PANE") continue;
        bool replaced = false;
        for (const std::string& x : extra)
            if (x.substr(0, x.find('=')) == name) replaced = true;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

}  // namespace

// Returns the exit code, or 128 plus the signal number, so 143 after SIGTERM (15). 126 can also
// mean that cwd could not be entered, and 127 that the program could not be started. Only standard
// output is collected.
int run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::filesystem::path& cwd, std::string* out) {
    // Close-on-exec: a tmux server forked from the child must not keep the
    // pipe open, or reading it would never end.
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const std::vector<std::string> full_env = environment_with(env);
    // These pointers borrow from argv and full_env. They are built before the fork because another
    // thread may hold the allocator's lock at that moment, and in the child nobody would release
    // it.
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : full_env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, STDIN_FILENO);
        // The copy made by dup2 is not close-on-exec, so standard output survives the exec while
        // both original ends close.
        dup2(pipe_fds[1], STDOUT_FILENO);
        close(pipe_fds[0]);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        execvpe(args[0], args.data(), envp.data());
        // _exit leaves out the exit handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    // While the parent holds a write end, the read loop below never sees end of file.
    close(pipe_fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    // Waiting comes after the reading: a child blocked on a full pipe would never exit.
    waitpid(pid, &status, 0);
    if (out != nullptr) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Tries done() at least once, even with a zero limit, and once more after the last sleep.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool TmuxSession::tmux_available() { return run_program({"tmux", "-V"}, {}, {}) == 0; }

TmuxSession::TmuxSession(int cols, int rows, const std::string& command,
                         const std::vector<std::string>& env, const std::filesystem::path& cwd) {
    socket_ = "vv-term-" + std::to_string(getpid()) + "-" + std::to_string(g_sessions++);
    // The file must be complete before new-session starts the server, which reads it then. The
    // zero escape-time passes a lone Escape on without waiting for a longer key sequence.
    config_ = cwd / ("." + socket_ + ".conf");
    // 16 colours and more, no status line taking a row, a pane that
    // outlives its program.
    std::ofstream(config_) << "set -g default-terminal tmux-256color\n"
                              "set -g status off\n"
                              "set -g remain-on-exit on\n"
                              "set -g escape-time 0\n";
    std::vector<std::string> args = {"new-session", "-d", "-x", std::to_string(cols), "-y",
                                     std::to_string(rows), "-c", cwd.string()};
    for (const std::string& e : env) {
        args.push_back("-e");
        args.push_back(e);
    }
    args.push_back(command);
    tmux(args);
    resize(cols, rows);
}

TmuxSession::~TmuxSession() {
    tmux({"kill-server"});
    std::error_code ec;
    std::filesystem::remove(config_, ec);
}

std::string TmuxSession::tmux(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"tmux", "-u", "-L", socket_, "-f", config_.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    run_program(argv, {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"}, {}, &out);
    return out;
}

// -N keeps trailing spaces, which a cell-by-cell comparison needs; -e adds the escape sequences
// that carry colours.
std::string TmuxSession::capture(bool with_colours) const {
    std::vector<std::string> args = {"capture-pane", "-p", "-N"};
    if (with_colours) args.push_back("-e");
    return tmux(args);
}

std::string TmuxSession::capture_all() const { return tmux({"capture-pane", "-p", "-S", "-"}); }

std::string TmuxSession::query(const std::string& format) const {
    std::string s = tmux({"display-message", "-p", format});
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// Takes tmux key names such as Enter or C-c, whereas type() sends the same words letter by letter.
void TmuxSession::send_keys(const std::vector<std::string>& keys) const {
    std::vector<std::string> args = {"send-keys"};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(args);
}

void TmuxSession::type(const std::string& text) const { tmux({"send-keys", "-l", text}); }

void TmuxSession::resize(int cols, int rows) const {
    tmux({"resize-window", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

// Throws if tmux answers with no number, since std::stol finds nothing to convert.
pid_t TmuxSession::pane_pid() const { return static_cast<pid_t>(std::stol(query("#{pane_pid}"))); }

bool TmuxSession::wait_until(const std::function<bool(const std::string&)>& done,
                             std::chrono::milliseconds limit) const {
    return eventually([&] { return done(capture()); }, limit);
}

// Text wrapped over two rows is not found, as the capture has a newline there.
bool TmuxSession::wait_for_text(const std::string& text, std::chrono::milliseconds limit) const {
    return wait_until([&](const std::string& screen) { return screen.find(text) != std::string::npos; },
                      limit);
}

}  // namespace vv::test
