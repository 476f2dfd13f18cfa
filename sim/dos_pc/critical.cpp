#include "sim/dos_pc/critical.h"

#include "sim/dos_pc/dos_services.h"

namespace vv::sim::dospc {
namespace {

constexpr uint8_t kCriticalVector = 0x24;
constexpr uint16_t kStubSegment = 0xF000;
constexpr uint16_t kStubOffset = 0xFF00;

// The handler's AH: bit 0 a write, bits 2-1 the area (3: data), then what
// it may answer.
constexpr uint8_t kWrite = 0x01;
constexpr uint8_t kDataArea = 0x06;
constexpr uint8_t kFailAllowed = 0x08;
constexpr uint8_t kRetryAllowed = 0x10;
constexpr uint8_t kIgnoreAllowed = 0x20;

enum Answer : uint8_t { kIgnore = 0, kRetry = 1, kAbort = 2, kFail = 3 };

constexpr uint16_t kErrFailOnInt24 = 0x53;
// A handler that keeps answering Retry on a sector that stays bad.
constexpr int kMaxRetries = 64;

}  // namespace

CriticalErrors::CriticalErrors(Cpu& cpu, std::function<void(Regs&)> redo, bool fail_allowed,
                               bool ignore_allowed)
    : cpu_(cpu), redo_(std::move(redo)), fail_allowed_(fail_allowed), ignore_allowed_(ignore_allowed) {
    const uint8_t stub[] = {0xCD, kCriticalReturn};  // INT F1h
    cpu_.write(linear(kStubSegment, kStubOffset), stub, sizeof stub);
}

void CriticalErrors::raise(Regs& r, const DiskCritical& error) {
    const uint32_t handler = cpu_.vector(kCriticalVector);
    if (handler == Cpu::own_vector(kCriticalVector))
        throw Unprovided("a critical error without the program's INT 24h handler (DOS would ask "
                         "\"Abort, Retry, Fail?\") is not provided by the emulated PC");
    if (!retrying_) retries_ = 0;
    pending_ = true;
    call_ = r;
    after_call_ = cpu_.frame();
    allowed_ = static_cast<uint8_t>(kRetryAllowed | (ignore_allowed_ ? kIgnoreAllowed : 0) |
                                    (fail_allowed_ ? kFailAllowed : 0));
    // From the handler's SP up: the IRET into DOS (the stub), AX BX CX DX
    // SI DI BP DS ES of the call, the call's own IRET frame.
    Cpu::Frame in_handler = after_call_;
    const auto flags = static_cast<uint16_t>(r.eflags);
    const uint16_t frame[15] = {kStubOffset, kStubSegment, flags,
                                r.ax(), r.bx(), r.cx(), r.dx(), r.si(), r.di(), cpu_.bp(),
                                r.ds, r.es,
                                after_call_.ip, after_call_.cs, flags};
    in_handler.sp = static_cast<uint16_t>(after_call_.sp - sizeof frame);
    cpu_.write(linear(in_handler.ss, in_handler.sp), frame, sizeof frame);
    in_handler.ip = static_cast<uint16_t>(handler);
    in_handler.cs = static_cast<uint16_t>(handler >> 16);
    cpu_.resume(in_handler);
    r.set_ah(static_cast<uint8_t>(allowed_ | kDataArea | (error.write ? kWrite : 0)));
    r.set_al(error.drive);
    r.edi = (r.edi & 0xFFFF0000u) | error.error;
}

void CriticalErrors::handler_returned(Regs& r) {
    if (!pending_) throw Unprovided("int F1h outside a critical error");
    pending_ = false;
    uint8_t answer = r.al();
    if (answer > kFail) throw Unprovided("a critical-error answer above 3");
    if (answer == kIgnore && (allowed_ & kIgnoreAllowed) == 0) answer = kFail;
    if (answer == kRetry && (allowed_ & kRetryAllowed) == 0) answer = kFail;
    if (answer == kFail && (allowed_ & kFailAllowed) == 0) answer = kAbort;
    cpu_.resume(after_call_);
    r = call_;
    switch (answer) {
    case kIgnore:  // DOS goes on as if the transfer had been made
        r.set_ax(r.cx());
        r.set_carry(false);
        return;
    case kRetry:
        if (++retries_ > kMaxRetries)
            throw Unprovided("a critical error retried for ever");
        retrying_ = true;
        redo_(r);
        retrying_ = false;
        return;
    case kFail:
        r.set_ax(kErrFailOnInt24);
        r.set_carry(true);
        return;
    default:
        throw ProgramExit{kAbortedExitCode};
    }
}

}  // namespace vv::sim::dospc
