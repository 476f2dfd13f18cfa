// The signals a terminal program must answer: those that end it and Ctrl-Z
// (both held back while a chip is busy, by the front end's choice of when
// to act), window size changes, and continuing after a stop. A handler only notes what came
// and wakes the key wait through a pipe; everything else happens in the
// front end, outside signal context.
#pragma once
#include <termios.h>

#include <string_view>

namespace vv::term {

class SignalWatch {
public:
    // Catches SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE and SIGTSTP (except
    // those the program was started with ignored), SIGWINCH and SIGCONT.
    // One at a time per process.
    SignalWatch();
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // Readable whenever a signal has come since the last drain().
    int wake_fd() const;
    void drain();

    // The first ending signal that came and was not taken yet, or 0.
    int pending() const;
    int take_pending();
    bool take_resized();
    bool take_continued();
    // Ctrl-Z came (SIGTSTP) and was not acted on yet.
    bool take_suspend();
    // Stops the process now, as Ctrl-Z would have; returns once continued.
    void stop_process();
};

// Last resort for a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) while
// the full screen is up: writes `bytes` (leave the alternate screen, show
// the cursor) to `fd` and sets `modes` back, then lets the crash go on as it
// would have. Async-signal-safe; `bytes` is copied (up to 255 bytes).
void arm_crash_restore(int fd, const termios& modes, std::string_view bytes);
void disarm_crash_restore();

}  // namespace vv::term
