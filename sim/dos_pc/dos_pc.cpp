#include "sim/dos_pc/dos_pc.h"

#include <cstdio>

namespace vv::sim {
namespace {

using namespace dospc;

// DOS and its buffers end here; 640 KB of conventional memory.
constexpr uint16_t kFirstFreeSegment = 0x0800;
constexpr uint16_t kConventionalEnd = 0xA000;
constexpr uint16_t kComStart = 0x0100;
constexpr uint16_t kComStack = 0xFFFE;
constexpr uint16_t kAllMemory = 0xFFFF;

}  // namespace

DosPc::DosPc(Machine& machine, host::Frontend& frontend, const ComProgram& program)
    : machine_(machine),
      frontend_(frontend),
      cpu_({{0, kVideoBase}, {kVideoBase + kVideoSize, kHighBase - (kVideoBase + kVideoSize)}}),
      video_(cpu_),
      ports_(machine, [this] { return cpu_.interrupts_on(); }),
      high_(cpu_, machine, ports_),
      memory_(kFirstFreeSegment, kConventionalEnd),
      arena_(cpu_),
      bios_(cpu_, machine, [this] { return wait_key(); }),
      dos_(cpu_, machine, video_, frontend, memory_),
      critical_(cpu_, [this](Regs& r) { dos_call(r); }, machine.dos_fail_allowed(),
                machine.dos_pc().dos_ignore_allowed) {
    cpu_.fill_vector_table();
    // DOS gives a .COM program the largest block there is.
    const uint16_t env = memory_.allocate(kEnvParagraphs).segment;
    const uint16_t largest = memory_.allocate(kAllMemory).largest;
    psp_ = memory_.allocate(largest).segment;
    place_com(cpu_, program, env, psp_, static_cast<uint16_t>(psp_ + largest),
              machine_.current_drive());
    arena_.write(memory_, psp_);
    const uint16_t no_return = 0;  // a RET from the program reaches PSP:0, INT 20h
    cpu_.write(static_cast<uint32_t>(psp_) * 16 + kComStack, &no_return, 2);
    cpu_.attach(*this);
    if (machine.bios_dirties_esp()) cpu_.dirty_esp_after_interrupts();
    at_start_.emplace(cpu_, machine_);
}

// The DOS program ignores Ctrl-C and Ctrl-Break for its whole run and cannot
// tell the front end when it writes a chip: an ending signal is held for the
// whole run and taken at a key wait or at the end.
int DosPc::run() {
    frontend_.flash_busy(true);
    int code = 0;
    try {
        cpu_.run(psp_, kComStart, kComStack);
    } catch (const ProgramExit& e) {
        code = e.code;
        terminated();
    }
    show_changes();
    frontend_.flash_busy(false);
    return code;
}

// DOS's end of a program: its memory given back, which walks the control
// blocks; the vectors of 22h (where DOS goes on), 23h and 24h back from the
// PSP. Then what the program must have put back.
void DosPc::terminated() {
    if (const uint16_t header = arena_.destroyed(); header != 0) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the program ended with DOS's memory control block at %04X:0000 written "
                      "over: DOS halts (\"Memory allocation error\")",
                      header);
        throw Finding(text);
    }
    uint16_t saved[6] = {};
    cpu_.read(linear(psp_, kPspSavedVectors), saved, sizeof saved);
    for (uint8_t k = 0; k < 3; ++k)
        cpu_.write(4u * (kTerminateVector + k), &saved[2 * k], 4);
    if (cpu_.vector(kTerminateVector) != Cpu::own_vector(kTerminateVector))
        throw Unprovided("a program's own terminate address (PSP:0Ah) is not provided by the "
                         "emulated PC");
    const std::string change = at_start_->first_change(cpu_, machine_, ports_, irq5_calls_);
    if (!change.empty()) throw Finding("the program ended and " + change);
}

uint16_t DosPc::wait_key() {
    frontend_.flash_busy(false);
    const uint16_t key = frontend_.read_key(video_.screen(), KeyWait::bios_keybrd);
    frontend_.flash_busy(true);
    return key;
}

// The program draws on video memory directly; the front end is shown the
// screen at its next call for a service or a port, so a drawing is complete.
void DosPc::show_changes() {
    if (video_.take_change()) frontend_.present(video_.screen());
}

void DosPc::interrupt(uint8_t number, Regs& r) {
    show_changes();
    switch (number) {
    case kLimitFaultVector:  // IRQ5's owner: a sound card's or printer's driver
        ++irq5_calls_;
        return;
    case 0x10:
        video_.int10(r);
        show_changes();
        return;
    case 0x13: return bios_.int13(r);
    case 0x15: return bios_.int15(r);
    case 0x16: return bios_.int16(r);
    case 0x1A: return bios_.int1a(r);
    case 0x20: throw ProgramExit{0};
    case 0x21: return dos_call(r);
    case kCriticalReturn: return critical_.handler_returned(r);
    case 0x2F: return dos_.int2f(r);
    default: not_provided(number, r);
    }
}

// The memory functions walk the control blocks first, and write them anew.
void DosPc::dos_call(Regs& r) {
    const bool memory_call = r.ah() >= 0x48 && r.ah() <= 0x4A;
    if (memory_call && arena_.destroyed() != 0) {
        r.set_ax(kErrArenaDestroyed);
        r.set_carry(true);
        return;
    }
    try {
        dos_.int21(r);
    } catch (const DiskCritical& error) {
        critical_.raise(r, error);
    }
    if (memory_call) arena_.write(memory_, psp_);
}

uint32_t DosPc::in(uint16_t port, int size) { return ports_.in(port, size); }

void DosPc::out(uint16_t port, int size, uint32_t value) {
    show_changes();
    ports_.out(port, size, value);
}

}  // namespace vv::sim
