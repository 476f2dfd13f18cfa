#include "host/signal_end.h"

#include <csignal>
#include <cstring>

#include "app/verovave.h"

namespace vv::host {

std::string last_flash_note(const Run& run) {
    const LastFlash& last = run.last_flash;
    const bool passed = last.result == Result::RES_PASS;
    switch (last.op) {
    case FlashOp::none:
        return "no backup or update reached the card: it holds what it held";
    case FlashOp::backup:
        return std::string("the last backup, to ") + run.Save_Name +
               (passed ? ", completed" : ", failed; the card was only read");
    case FlashOp::update:
        return std::string("the last update, from ") + run.Update_Name +
               (passed ? ", completed: the card holds the new image"
                       : ", failed: the card may hold no valid ROM; update it again or "
                         "restore a backup");
    }
    return {};
}

int end_run(Run& run, int code) {
    // Each call that throws has used up at least one undo step or line.
    constexpr int kMaxTries = 4 * kMaxTouchedCards + 4;
    for (int tries = 0; tries < kMaxTries; ++tries) {
        try {
            return static_cast<unsigned char>(main_end(run, static_cast<char>(code)));
        } catch (...) {
        }
    }
    return code;
}

int end_by_signal(int sig) {
    // A stop would only suspend a program that has already let go of its
    // terminal and card.
    if (sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU) return 128 + sig;
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(sig);
    // Still here: blocked or ignored by the one who started us.
    return 128 + sig;
}

}  // namespace vv::host
