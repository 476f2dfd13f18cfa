// Ending signals against the rule of host::Interrupted, in stream mode (no
// terminal needed): held while a chip is busy, thrown at the next call
// otherwise.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <string>

#include "term/signals.h"
#include "term/terminal.h"

namespace vv::term {
namespace {

int interrupted_by(host::Frontend& fe) {
    try {
        fe.write_stdout("", 0);
    } catch (const host::Interrupted& i) {
        return i.signal;
    }
    return 0;
}

class HeldSignals : public ::testing::TestWithParam<int> {};

int ended_by(host::Frontend& fe) {
    try {
        fe.flash_busy(false);
    } catch (const host::Interrupted& i) {
        return i.signal;
    }
    return 0;
}

TEST_P(HeldSignals, WaitForTheEndOfTheFlashOperation) {
    const int sig = GetParam();
    auto fe = open_terminal();
    fe->flash_busy(true);
    ASSERT_EQ(raise(sig), 0);
    EXPECT_EQ(interrupted_by(*fe), 0) << "thrown while busy";
    EXPECT_EQ(ended_by(*fe), sig);
    EXPECT_EQ(interrupted_by(*fe), 0) << "acted on twice";
}

// A batch card holds around its update's own hold: only the outer end acts.
TEST_P(HeldSignals, NestedHoldsEndAtTheOutermost) {
    const int sig = GetParam();
    auto fe = open_terminal();
    fe->flash_busy(true);
    fe->flash_busy(true);
    ASSERT_EQ(raise(sig), 0);
    EXPECT_EQ(ended_by(*fe), 0) << "thrown at the inner end";
    EXPECT_EQ(interrupted_by(*fe), 0) << "thrown while still held";
    EXPECT_EQ(ended_by(*fe), sig);
}

TEST_P(HeldSignals, EndTheProgramAtOnceOtherwise) {
    const int sig = GetParam();
    auto fe = open_terminal();
    ASSERT_EQ(raise(sig), 0);
    try {
        fe->flash_busy(true);
        FAIL() << "a flash operation began after signal " << sig;
    } catch (const host::Interrupted& i) {
        EXPECT_EQ(i.signal, sig);
    }
}

std::string signal_name(const ::testing::TestParamInfo<int>& info) {
    switch (info.param) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGTSTP: return "SIGTSTP";
    case SIGPIPE: return "SIGPIPE";
    default: return "signal" + std::to_string(info.param);
    }
}

INSTANTIATE_TEST_SUITE_P(Ending, HeldSignals,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGPIPE),
                         signal_name);

TEST(SignalWatch, LeavesSignalsIgnoredAndPutsHandlersBack) {
    struct sigaction ignore {}, before {}, during {}, after {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
    {
        SignalWatch watch;
        sigaction(SIGHUP, nullptr, &during);
        EXPECT_EQ(during.sa_handler, SIG_IGN);  // as under nohup
        sigaction(SIGINT, nullptr, &during);
        EXPECT_NE(during.sa_handler, SIG_DFL);
    }
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL);
    sigaction(SIGHUP, &before, nullptr);
}

TEST(SignalWatch, ResizeWakesWithoutEndingTheProgram) {
    SignalWatch watch;
    ASSERT_EQ(raise(SIGWINCH), 0);
    EXPECT_TRUE(watch.take_resized());
    EXPECT_FALSE(watch.take_resized());
    EXPECT_EQ(watch.pending(), 0);
    char byte;
    EXPECT_EQ(read(watch.wake_fd(), &byte, 1), 1);
}

}  // namespace
}  // namespace vv::term
