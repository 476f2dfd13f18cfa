// While a chip is being programmed the process must not be paused: a W29C
// page whose byte loads are more than 200 us apart is programmed half
// loaded. So the memory is locked (no page fault between two outputs) and
// the process runs under SCHED_FIFO, then goes back to how it ran before.
#pragma once
#include <sched.h>
#include <sys/types.h>

#include <string>

namespace vv::lnx {

// The kernel calls behind the hold; tests put recorders in their place.
struct RealtimeCalls {
    int (*mlockall)(int flags);
    int (*munlockall)();
    int (*sched_getscheduler)(pid_t pid);
    int (*sched_getparam)(pid_t pid, sched_param* param);
    int (*sched_setscheduler)(pid_t pid, int policy, const sched_param* param);
};

RealtimeCalls kernel_realtime_calls();

class RealtimeHold {
public:
    explicit RealtimeHold(RealtimeCalls calls) : calls_(calls) {}
    RealtimeHold(const RealtimeHold&) = delete;
    RealtimeHold& operator=(const RealtimeHold&) = delete;
    ~RealtimeHold() { end(); }

    // Takes what the kernel permits. "" when both were taken, else the one
    // line that says what is missing and the risk.
    std::string begin();
    // Back to the scheduling and memory the process had; nothing when
    // nothing was taken.
    void end();

private:
    RealtimeCalls calls_;
    bool locked_ = false;
    bool scheduled_ = false;
    int old_policy_ = SCHED_OTHER;
    sched_param old_param_{};
};

}  // namespace vv::lnx
