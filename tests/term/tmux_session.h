// A program in a real terminal: a detached tmux session on a private
// server, driven with send-keys and read back with capture-pane.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vv::test {

// Runs a program to its end; its standard output in *out when given.
int run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::filesystem::path& cwd, std::string* out = nullptr);

class TmuxSession {
public:
    static bool tmux_available();

    // Starts `command` (a shell command line) in a window of cols x rows,
    // in `cwd`, with `env` (NAME=value) added to its environment. The pane
    // stays after the command ends so that it can still be read.
    TmuxSession(int cols, int rows, const std::string& command, const std::vector<std::string>& env,
                const std::filesystem::path& cwd);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Visible pane: plain text, or with the SGR sequences of its colours.
    std::string capture(bool with_colours = false) const;
    // The pane's text with all of its history.
    std::string capture_all() const;
    // A tmux format (#{...}) evaluated for the pane.
    std::string query(const std::string& format) const;
    void send_keys(const std::vector<std::string>& keys) const;  // tmux key names
    void type(const std::string& text) const;                   // literal text
    void resize(int cols, int rows) const;
    pid_t pane_pid() const;

    // Polls the pane until `done` holds for its text; false after `limit`.
    bool wait_until(const std::function<bool(const std::string&)>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
    bool wait_for_text(const std::string& text,
                       std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

private:
    std::string tmux(const std::vector<std::string>& args) const;

    std::string socket_;
    std::filesystem::path config_;
};

// Polls `done` every few milliseconds until it holds or `limit` passes.
bool eventually(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace vv::test
