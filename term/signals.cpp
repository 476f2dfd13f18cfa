/*
 * Turns asynchronous signals into flags that ordinary code collects later, and puts the terminal
 * right when the process crashes. on_signal() sets a flag and writes a byte to a pipe, so a caller
 * waiting on wake_fd() wakes; it then calls drain() and the take_ methods, which clear what they
 * return. The crash part is separate: arm_crash_restore() stores what on_crash() needs in globals,
 * and disarm_crash_restore() puts the earlier handlers back.
 */
#include "term/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace vv::term {
namespace {

constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
constexpr int kSuspend[] = {SIGTSTP};  // kept ignored when the program was started so
constexpr int kNotices[] = {SIGWINCH, SIGCONT};
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

volatile sig_atomic_t g_pending = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_suspend = 0;
int g_wake[2] = {-1, -1};
bool g_active = false;

struct Saved {
    int signal;
    bool installed;
    struct sigaction action;
};
Saved g_saved[std::size(kEnding) + std::size(kSuspend) + std::size(kNotices)];

void on_signal(int sig) {
    // write() may change errno, which the interrupted code could be about to read.
    const int saved_errno = errno;
    if (sig == SIGWINCH) {
        g_resized = 1;
    } else if (sig == SIGCONT) {
        g_continued = 1;
    } else if (sig == SIGTSTP) {
        g_suspend = 1;
    } else if (g_pending == 0) {
        // Only the first ending signal is kept: SIGINT followed by SIGTERM stays SIGINT until
        // take_pending() clears it.
        g_pending = sig;
    }
    const char byte = 0;
    if (g_wake[1] >= 0 && write(g_wake[1], &byte, 1) < 0) {
        // A full pipe already wakes the reader.
    }
    errno = saved_errno;
}

bool install(int sig, bool keep_ignored, Saved* saved) {
    saved->signal = sig;
    saved->installed = false;
    if (sigaction(sig, nullptr, &saved->action) != 0) return false;
    // `installed` stays false here, so the destructor leaves the ignored signal alone.
    if (keep_ignored && saved->action.sa_handler == SIG_IGN) return true;
    struct sigaction act {};
    act.sa_handler = on_signal;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    if (sigaction(sig, &act, nullptr) != 0) return false;
    saved->installed = true;
    return true;
}

// Crash restore state, read in signal context.
volatile sig_atomic_t g_crash_armed = 0;
int g_crash_fd = -1;
termios g_crash_modes;
char g_crash_bytes[255];
size_t g_crash_length = 0;
struct sigaction g_crash_saved[std::size(kCrashes)];

void on_crash(int sig, siginfo_t* info, void*) {
    if (g_crash_armed != 0) {
        // Cleared first, so that a second crash in here skips the restore.
        g_crash_armed = 0;
        if (write(g_crash_fd, g_crash_bytes, g_crash_length) < 0) {
            // Nothing more can be done for the screen.
        }
        tcsetattr(g_crash_fd, TCSANOW, &g_crash_modes);
    }
    // Put back whatever handled the signal before (the default, or a
    // sanitizer's report). A fault happens again when the instruction is
    // retried; a signal that was sent is sent again.
    for (size_t k = 0; k < std::size(kCrashes); ++k)
        if (kCrashes[k] == sig) sigaction(sig, &g_crash_saved[k], nullptr);
    // A code of zero or below marks a signal sent by a process, as abort() does; a fault has a
    // positive code and recurs by itself. The raised signal stays blocked until this handler
    // returns, then meets the earlier action.
    if (info->si_code <= 0) raise(sig);
}

}  // namespace

SignalWatch::SignalWatch() {
    if (g_active) throw std::logic_error("a terminal is already open");
    // Non-blocking on both ends: the handler must not hang on a full pipe, and drain() has to end
    // when the pipe is empty.
    if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot create the signal pipe");
    g_pending = 0;
    g_resized = 0;
    g_continued = 0;
    g_suspend = 0;
    size_t n = 0;
    for (int sig : kEnding) install(sig, true, &g_saved[n++]);
    for (int sig : kSuspend) install(sig, true, &g_saved[n++]);
    for (int sig : kNotices) install(sig, false, &g_saved[n++]);
    g_active = true;
}

SignalWatch::~SignalWatch() {
    // Handlers go back before the pipe closes, so none of them writes to a closed descriptor.
    for (const Saved& s : g_saved)
        if (s.installed) sigaction(s.signal, &s.action, nullptr);
    close(g_wake[0]);
    close(g_wake[1]);
    g_wake[0] = g_wake[1] = -1;
    g_active = false;
}

int SignalWatch::wake_fd() const { return g_wake[0]; }

// Empties only the pipe; the flags stay. Draining before taking them means that a signal arriving
// in between leaves a byte for the next wait.
void SignalWatch::drain() {
    char buffer[64];
    while (read(g_wake[0], buffer, sizeof buffer) > 0) {
    }
}

int SignalWatch::pending() const { return g_pending; }

int SignalWatch::take_pending() {
    const int sig = g_pending;
    g_pending = 0;
    return sig;
}

bool SignalWatch::take_resized() {
    const bool r = g_resized != 0;
    g_resized = 0;
    return r;
}

bool SignalWatch::take_suspend() {
    const bool s = g_suspend != 0;
    g_suspend = 0;
    return s;
}

// Stops the process as the default action would, then catches Ctrl-Z again.
void SignalWatch::stop_process() {
    struct sigaction stop {}, mine {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    if (sigaction(SIGTSTP, &stop, &mine) != 0) return;
    sigset_t tstp, before;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    // A blocked SIGTSTP would stay pending at raise() and not stop the process.
    sigprocmask(SIG_UNBLOCK, &tstp, &before);
    raise(SIGTSTP);  // returns after SIGCONT
    sigprocmask(SIG_SETMASK, &before, nullptr);
    sigaction(SIGTSTP, &mine, nullptr);
}

bool SignalWatch::take_continued() {
    const bool c = g_continued != 0;
    g_continued = 0;
    return c;
}

void arm_crash_restore(int fd, const termios& modes, std::string_view bytes) {
    g_crash_fd = fd;
    g_crash_modes = modes;
    g_crash_length = std::min(bytes.size(), sizeof g_crash_bytes);
    std::memcpy(g_crash_bytes, bytes.data(), g_crash_length);
    struct sigaction act {};
    act.sa_sigaction = on_crash;
    act.sa_flags = SA_SIGINFO;
    sigemptyset(&act.sa_mask);
    for (size_t k = 0; k < std::size(kCrashes); ++k)
        sigaction(kCrashes[k], &act, &g_crash_saved[k]);
    // Set last, when descriptor, modes, bytes and old handlers are in place for on_crash().
    g_crash_armed = 1;
}

void disarm_crash_restore() {
    // After a disarm the descriptor is -1, so a second call does not put the saved handlers back
    // over newer ones.
    if (g_crash_armed == 0 && g_crash_fd < 0) return;
    g_crash_armed = 0;
    for (size_t k = 0; k < std::size(kCrashes); ++k)
        sigaction(kCrashes[k], &g_crash_saved[k], nullptr);
    g_crash_fd = -1;
}

}  // namespace vv::term
