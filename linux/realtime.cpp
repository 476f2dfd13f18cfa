#include "linux/realtime.h"

#include <sys/mman.h>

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

}  // namespace

RealtimeCalls kernel_realtime_calls() {
    return RealtimeCalls{&::mlockall, &::munlockall, &::sched_getscheduler, &::sched_getparam,
                         &::sched_setscheduler};
}

std::string RealtimeHold::begin() {
    std::string missing;
    if (calls_.mlockall(kLockFlags) == 0)
        locked_ = true;
    else
        missing = std::string("mlockall: ") + std::strerror(errno);
    old_policy_ = calls_.sched_getscheduler(0);
    if (old_policy_ >= 0 && calls_.sched_getparam(0, &old_param_) == 0) {
        sched_param fifo{};
        fifo.sched_priority = kPriority;
        if (calls_.sched_setscheduler(0, SCHED_FIFO, &fifo) == 0)
            scheduled_ = true;
        else
            missing += (missing.empty() ? "" : ", ") + std::string("sched_setscheduler: ") +
                       std::strerror(errno);
    }
    if (missing.empty()) return "";
    return "note: programming ran without real-time scheduling or locked memory (" + missing +
           "): a pause of the program between two byte loads of a W29C page programs that "
           "page half loaded, and its check fails";
}

void RealtimeHold::end() {
    if (scheduled_) calls_.sched_setscheduler(0, old_policy_, &old_param_);
    if (locked_) calls_.munlockall();
    scheduled_ = false;
    locked_ = false;
}

}  // namespace vv::lnx
