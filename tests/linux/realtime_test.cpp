// Real-time scheduling and locked memory around programming, through
// recorders of the kernel calls.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "linux/linux_platform.h"
#include "linux/realtime.h"
#include "support/null_frontend.h"
#include "support/temp_dir.h"

namespace vv::lnx {
namespace {

struct Kernel {
    static std::vector<std::string> calls;
    static int refuse;  // errno for mlockall and sched_setscheduler, 0: permitted
    static int rtprio;  // RLIMIT_RTPRIO: a priority up to it is permitted all the same
    static uint64_t now;
    static int getrlimit(int, rlimit* limit) {
        limit->rlim_cur = limit->rlim_max = static_cast<rlim_t>(rtprio);
        return 0;
    }
    // Each look at the clock is a millisecond of busy waiting later.
    static uint64_t now_ns() { return now += 1'000'000; }
    static void sleep_ns(uint64_t ns) {
        calls.push_back("sleep " + std::to_string(ns / 1000) + " us");
        now += ns;
    }
    static int mlockall(int) {
        calls.push_back("mlockall");
        errno = refuse;
        return refuse == 0 ? 0 : -1;
    }
    static int munlockall() {
        calls.push_back("munlockall");
        return 0;
    }
    static int getscheduler(pid_t) { return SCHED_OTHER; }
    static int getparam(pid_t, sched_param* p) {
        p->sched_priority = 0;
        return 0;
    }
    static int setscheduler(pid_t, int policy, const sched_param* p) {
        calls.push_back((policy == SCHED_FIFO ? "fifo " : "other ") +
                        std::to_string(p->sched_priority));
        if (policy == SCHED_FIFO && refuse != 0 && p->sched_priority > rtprio) {
            errno = refuse;
            return -1;
        }
        return 0;
    }
};
std::vector<std::string> Kernel::calls;
int Kernel::refuse = 0;
int Kernel::rtprio = 0;
uint64_t Kernel::now = 0;

constexpr RealtimeCalls kRecorded{&Kernel::mlockall,     &Kernel::munlockall, &Kernel::getscheduler,
                                  &Kernel::getparam,     &Kernel::setscheduler, &Kernel::getrlimit,
                                  &Kernel::now_ns,       &Kernel::sleep_ns};

struct HoldCase {
    const char* name;
    int refuse;
    int rtprio;
    std::vector<std::string> calls;  // for two nested holds, an error, and the end
    bool note;
};

class RealtimeTest : public ::testing::TestWithParam<HoldCase> {};

TEST_P(RealtimeTest, OutermostHoldOnlyAndBackOnEveryWayOut) {
    const HoldCase& c = GetParam();
    Kernel::calls.clear();
    Kernel::refuse = c.refuse;
    Kernel::rtprio = c.rtprio;
    test::TempDir dir;
    LinuxConfig config;
    config.lockdown = dir / "lockdown";
    config.mounts = dir / "mounts";
    config.realtime_calls = kRecorded;
    test::NullFrontend frontend{0x011B};
    LinuxPlatform platform(frontend, config);
    platform.flash_busy(true);
    platform.flash_busy(true);
    platform.flash_busy(false);
    Kernel::calls.push_back("|");
    platform.flash_busy(false);
    // A second card in the same run: the line is said once.
    platform.flash_busy(true);
    Kernel::calls.push_back("|");
    platform.unreal_close();  // the run ends inside a hold
    platform.unreal_close();
    EXPECT_EQ(Kernel::calls, c.calls);
    const std::string notes = platform.notes();
    if (c.note) {
        const std::string fifo = c.rtprio == 0 ? ", sched_setscheduler: Operation not permitted" : "";
        EXPECT_EQ(notes.rfind("verovave: note: programming ran without real-time scheduling or locked "
                              "memory (mlockall: Operation not permitted" + fifo + "): ",
                              0),
                  0u)
            << notes;
        EXPECT_EQ(std::count(notes.begin(), notes.end(), '\n'), 1) << notes;
    } else {
        EXPECT_EQ(notes, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RealtimeTest,
    ::testing::Values(HoldCase{"permitted", 0, 0,
                               {"mlockall", "fifo 40", "|", "other 0", "munlockall", "mlockall",
                                "fifo 40", "|", "other 0", "munlockall"},
                               false},
                      HoldCase{"refused", EPERM, 0,
                               {"mlockall", "fifo 40", "|", "mlockall", "fifo 40", "|"},
                               true},
                      // An RLIMIT_RTPRIO below 40: the highest priority it permits.
                      HoldCase{"rtprio_limit_below", EPERM, 20,
                               {"mlockall", "fifo 40", "fifo 20", "|", "other 0", "mlockall",
                                "fifo 40", "fifo 20", "|", "other 0"},
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

// A wait on the chip under SCHED_FIFO pauses once every few milliseconds
// of busy waiting; without real time it never pauses.
TEST(RealtimePace, PausesEverySliceUnderRealTimeOnly) {
    for (const bool realtime : {true, false}) {
        Kernel::calls.clear();
        Kernel::refuse = realtime ? 0 : EPERM;
        Kernel::rtprio = 0;
        Kernel::now = 0;
        RealtimeHold hold(kRecorded);
        hold.begin();
        Kernel::calls.clear();
        // Each pace looks at the clock once, a millisecond later each time,
        // and twice after a pause: pauses at the 4th, 8th and 12th.
        for (int k = 0; k < 12; ++k) hold.pace();
        const std::string pause = "sleep " + std::to_string(RealtimeHold::kPauseNs / 1000) + " us";
        if (realtime) {
            EXPECT_EQ(Kernel::calls, (std::vector<std::string>{pause, pause, pause})) << "real time";
        } else {
            EXPECT_EQ(Kernel::calls, std::vector<std::string>{}) << "no real time";
        }
        hold.end();
    }
}

}  // namespace
}  // namespace vv::lnx
