// Ending signals against the rule of host::Interrupted, in stream mode (no
// terminal needed): held while a chip is busy, thrown at the next call
// otherwise. Ctrl-Z is held the same way and then stops the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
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
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE),
                         signal_name);

// Ctrl-Z during a flash operation: nothing stops until the chip is done,
// then the program stops like any job, and goes on when continued. In a
// child of its own process group, which its parent can continue.
TEST(Suspend, WaitsForTheEndOfTheFlashOperationThenStops) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setpgid(0, 0);
        close(report[0]);
        auto fe = open_terminal();
        fe->flash_busy(true);
        raise(SIGTSTP);
        if (write(report[1], "b", 1) != 1) _exit(2);  // still running while busy
        fe->flash_busy(false);                        // stops here
        if (write(report[1], "c", 1) != 1) _exit(2);
        fe->write_stdout("", 0);  // Ctrl-Z ends nothing
        _exit(0);
    }
    close(report[1]);
    char byte = 0;
    ASSERT_EQ(read(report[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'b');
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
    fcntl(report[0], F_SETFL, O_NONBLOCK);
    EXPECT_EQ(read(report[0], &byte, 1), -1) << "went on while stopped";
    fcntl(report[0], F_SETFL, 0);
    ASSERT_EQ(kill(child, SIGCONT), 0);
    ASSERT_EQ(read(report[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'c');
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    close(report[0]);
}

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
