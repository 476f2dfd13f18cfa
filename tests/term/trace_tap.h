// The program's bus trace read through a FIFO, and what /proc tells of a
// running program: how tests hold a program at a chosen bus cycle.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

namespace vv::test {

// The program's bus trace read through a FIFO. The program can run no
// further than a pipe's worth ahead of the reader, so stopping the reading
// at a bus cycle holds the program close behind it.
class TraceTap {
public:
    TraceTap(const std::filesystem::path& fifo, std::string marker) : marker_(std::move(marker)) {
        if (mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
        fd_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) throw std::runtime_error("open fifo");
        thread_ = std::thread([this] { run(); });
    }
    ~TraceTap() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    bool at_marker() const { return at_marker_; }
    void go_on() { go_on_ = true; }
    bool finished() const { return finished_; }
    // The whole trace, once finished.
    std::string text() const { return finished_ ? text_ : std::string(); }

private:
    void run() {
        std::string tail;
        bool writer_seen = false;
        char buffer[4096];
        while (!stop_) {
            if (at_marker_ && !go_on_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            pollfd p{fd_, POLLIN, 0};
            poll(&p, 1, 50);
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                writer_seen = true;
                text_.append(buffer, static_cast<size_t>(n));
                if (!at_marker_) {
                    tail.append(buffer, static_cast<size_t>(n));
                    if (tail.find(marker_) != std::string::npos) at_marker_ = true;
                    if (tail.size() > marker_.size()) tail.erase(0, tail.size() - marker_.size());
                }
            } else if (n == 0 && writer_seen) {
                finished_ = true;
                return;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }

    std::string marker_;
    std::string text_;
    int fd_ = -1;
    std::atomic<bool> at_marker_{false}, go_on_{false}, finished_{false}, stop_{false};
    std::thread thread_;
};

// A line of /proc/PID/status ("State" gives its letter).
std::string proc_status(pid_t pid, const std::string& field);
bool signal_pending(pid_t pid, int sig);

}  // namespace vv::test
