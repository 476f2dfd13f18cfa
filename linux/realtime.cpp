/*
 * Locks the process's memory and raises it to SCHED_FIFO for a time-critical stretch, then undoes
 * both. begin tries the two steps independently and notes each success in locked_ and scheduled_;
 * a refusal becomes a returned note, not an exception. end undoes only what those flags record,
 * and pace sleeps only when scheduled_ is set.
 */
#include "linux/realtime.h"

#include <sys/mman.h>
#include <time.h>

#include <cerrno>
#include <cstring>

namespace vv::lnx {
namespace {

// Below the kernel's own threaded interrupts (50): the card's outputs
// matter, the machine's interrupts more.
constexpr int kPriority = 40;

// AddressSanitizer reserves terabytes of shadow memory: locking it all up
// front would fail, so its pages are locked as they are touched.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kLockFlags = MCL_CURRENT | MCL_FUTURE | MCL_ONFAULT;
#else
constexpr int kLockFlags = MCL_CURRENT | MCL_FUTURE;
#endif

uint64_t monotonic_ns() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(t.tv_nsec);
}

void sleep_for_ns(uint64_t ns) {
    timespec t{static_cast<time_t>(ns / 1'000'000'000u), static_cast<long>(ns % 1'000'000'000u)};
    // nanosleep writes the time left back into t, so a signal does not shorten the pause.
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// glibc declares the resource as an enum in C++, so getrlimit itself does not fit the int
// parameter of the table.
int rlimit_of(int resource, rlimit* limit) {
    return ::getrlimit(static_cast<__rlimit_resource_t>(resource), limit);
}

}  // namespace

RealtimeCalls kernel_realtime_calls() {
    return RealtimeCalls{&::mlockall,       &::munlockall,         &::sched_getscheduler,
                         &::sched_getparam, &::sched_setscheduler, &rlimit_of,
                         &monotonic_ns,     &sleep_for_ns};
}

namespace {

// SCHED_FIFO at `priority`, or at the highest RLIMIT_RTPRIO permits when
// that is lower: 0 or the errno.
int set_fifo(const RealtimeCalls& calls, int priority) {
    sched_param fifo{};
    fifo.sched_priority = priority;
    if (calls.sched_setscheduler(0, SCHED_FIFO, &fifo) == 0) return 0;
    const int err = errno;
    rlimit limit{};
    // A lower priority is worth a retry only when the limit caused the refusal: limit 10 against
    // priority 40 retries at 10, while 0 permits none and 40 or more points to another cause.
    if (err != EPERM || calls.getrlimit(RLIMIT_RTPRIO, &limit) != 0 || limit.rlim_cur == 0 ||
        limit.rlim_cur >= static_cast<rlim_t>(priority))
        return err;
    fifo.sched_priority = static_cast<int>(limit.rlim_cur);
    return calls.sched_setscheduler(0, SCHED_FIFO, &fifo) == 0 ? 0 : errno;
}

}  // namespace

std::string RealtimeHold::begin() {
    std::string missing;
    if (calls_.mlockall(kLockFlags) == 0)
        locked_ = true;
    else
        missing = std::string("mlockall: ") + std::strerror(errno);
    old_policy_ = calls_.sched_getscheduler(0);
    // The old policy and parameters must be known before they are changed, or end could not
    // restore them.
    if (old_policy_ >= 0 && calls_.sched_getparam(0, &old_param_) == 0) {
        const int err = set_fifo(calls_, kPriority);
        if (err == 0) {
            scheduled_ = true;
            slice_start_ = calls_.now_ns();
        } else {
            missing += (missing.empty() ? "" : ", ") + std::string("sched_setscheduler: ") +
                       std::strerror(err);
        }
    }
    if (missing.empty()) return "";
    return "note: programming ran without real-time scheduling or locked memory (" + missing +
           "): a pause of the program between two byte loads of a W29C page programs that "
           "page half loaded, and its check fails";
}

void RealtimeHold::pace() {
    if (!scheduled_) return;
    // 3 ms into a slice this returns at once; from 4 ms on it sleeps for 0.2 ms.
    if (calls_.now_ns() - slice_start_ < kSliceNs) return;
    calls_.sleep_ns(kPauseNs);
    // Read again after the sleep, so that the pause does not count towards the next slice.
    slice_start_ = calls_.now_ns();
}

void RealtimeHold::end() {
    if (scheduled_) calls_.sched_setscheduler(0, old_policy_, &old_param_);
    if (locked_) calls_.munlockall();
    // With the flags cleared, a second call, such as the destructor's after an explicit end, does
    // nothing.
    scheduled_ = false;
    locked_ = false;
}

}  // namespace vv::lnx
