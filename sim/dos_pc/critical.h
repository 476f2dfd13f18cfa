// DOS's critical errors: a disk error under a file call goes to the
// program's INT 24h handler, which answers Ignore, Retry, Abort or Fail,
// and DOS acts on the answer by its rules (an answer that is not allowed
// becomes Fail, a Fail that is not allowed becomes Abort). The handler's
// stack is DOS's: its return into DOS, the registers of the INT 21h call,
// that call's return, so a handler may also return to the program itself.
#pragma once
#include <cstdint>
#include <functional>

#include "sim/dos_pc/cpu.h"

namespace vv::sim::dospc {

// Thrown by a file function that meets a disk error.
struct DiskCritical {
    uint8_t drive;  // 0 = A:
    bool write;
    uint8_t error;  // the handler's DI: 04h data error, ...
};

// The interrupt the handler's IRET reaches, through a stub in the BIOS area.
constexpr uint8_t kCriticalReturn = 0xF1;

// The exit code of a program that DOS aborted: its return code is never set.
constexpr int kAbortedExitCode = 0;

class CriticalErrors {
public:
    // `redo` runs the INT 21h call again (Retry); `fail_allowed` and
    // `ignore_allowed` are the DOS version's answers to whether they are
    // offered.
    CriticalErrors(Cpu& cpu, std::function<void(Regs&)> redo, bool fail_allowed,
                   bool ignore_allowed);

    // A call with registers `call` met `error`: the processor goes on in the
    // program's handler, `r` holding what DOS gives it.
    void raise(Regs& r, const DiskCritical& error);
    // The handler returned with its answer in AL: the call ends as DOS ends
    // it, the processor going on after the program's INT 21h.
    void handler_returned(Regs& r);

private:
    Cpu& cpu_;
    std::function<void(Regs&)> redo_;
    bool fail_allowed_;
    bool ignore_allowed_;
    bool pending_ = false;
    bool retrying_ = false;
    Regs call_{};
    Cpu::Frame after_call_{};
    uint8_t allowed_ = 0;
    int retries_ = 0;
};

}  // namespace vv::sim::dospc
