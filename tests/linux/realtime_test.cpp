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
        if (policy == SCHED_FIFO && refuse != 0) {
            errno = refuse;
            return -1;
        }
        return 0;
    }
};
std::vector<std::string> Kernel::calls;
int Kernel::refuse = 0;

constexpr RealtimeCalls kRecorded{&Kernel::mlockall, &Kernel::munlockall, &Kernel::getscheduler,
                                  &Kernel::getparam, &Kernel::setscheduler};

struct HoldCase {
    const char* name;
    int refuse;
    std::vector<std::string> calls;  // for two nested holds, an error, and the end
    bool note;
};

class RealtimeTest : public ::testing::TestWithParam<HoldCase> {};

TEST_P(RealtimeTest, OutermostHoldOnlyAndBackOnEveryWayOut) {
    const HoldCase& c = GetParam();
    Kernel::calls.clear();
    Kernel::refuse = c.refuse;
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
        EXPECT_EQ(notes.rfind("verovave: note: programming ran without real-time scheduling or locked "
                              "memory (mlockall: Operation not permitted, sched_setscheduler: "
                              "Operation not permitted): ",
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
    ::testing::Values(HoldCase{"permitted", 0,
                               {"mlockall", "fifo 40", "|", "other 0", "munlockall", "mlockall",
                                "fifo 40", "|", "other 0", "munlockall"},
                               false},
                      HoldCase{"refused", EPERM,
                               {"mlockall", "fifo 40", "|", "mlockall", "fifo 40", "|"},
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vv::lnx
