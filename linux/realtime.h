// While a chip is being programmed the process must not be paused: a W29C
// page whose byte loads are more than 200 us apart is programmed half
// loaded. So the memory is locked (no page fault between two outputs) and
// the process runs under SCHED_FIFO, then goes back to how it ran before.
// A wait on the chip (an erase, a page programming itself) may take seconds
// and, with the kernel's real-time throttling off, would keep a one-CPU PC
// from everything else: it pauses for a moment every few milliseconds.
#pragma once
#include <sched.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>

#include <string>

namespace vv::lnx {

// The kernel calls behind the hold; tests put recorders in their place.
struct RealtimeCalls {
    int (*mlockall)(int flags);
    int (*munlockall)();
    int (*sched_getscheduler)(pid_t pid);
    int (*sched_getparam)(pid_t pid, sched_param* param);
    int (*sched_setscheduler)(pid_t pid, int policy, const sched_param* param);
    int (*getrlimit)(int resource, rlimit* limit);
    uint64_t (*now_ns)();          // a monotonic clock
    void (*sleep_ns)(uint64_t ns);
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
    // Called between two looks at a chip that is working on its own (never
    // between the byte loads of a page): under SCHED_FIFO, pauses once
    // every kSliceNs so that other processes run.
    void pace();

    static constexpr uint64_t kSliceNs = 4'000'000;
    static constexpr uint64_t kPauseNs = 200'000;

private:
    RealtimeCalls calls_;
    bool locked_ = false;
    bool scheduled_ = false;
    uint64_t slice_start_ = 0;
    int old_policy_ = SCHED_OTHER;
    sched_param old_param_{};
};

}  // namespace vv::lnx
