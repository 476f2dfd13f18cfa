#include "sim/dos_pc/cpu.h"

#include <unicorn/unicorn.h>

#include <cstdio>

namespace vv::sim::dospc {
namespace {

// Read at every `int n`; all but the segment registers written back.
// Writing a segment register would reload it as real mode does and take
// away the 4 GB limit of the program's unreal mode: DS and ES are written
// only when a service changed them.
constexpr int kIntRegs[] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX,
                            UC_X86_REG_EDX, UC_X86_REG_ESI, UC_X86_REG_EDI,
                            UC_X86_REG_EFLAGS, UC_X86_REG_DS, UC_X86_REG_ES};
constexpr int kGeneralCount = 7;
constexpr int kRegCount = 9;

constexpr uint32_t kInterruptFlag = 0x0200;
constexpr uint32_t kTrapFlag = 0x0100;
constexpr uint64_t kProtectionEnable = 0x01;  // CR0.PE

// Each vector's stub, `int n; iret`, in the BIOS area.
constexpr uint16_t kStubSegment = 0xF000;
constexpr uint16_t kStubBase = 0xE000;

// A read that keeps faulting with no mode switch in between: the limits
// are never given back and the run would not end.
constexpr uint32_t kMostRepeatedFaults = 16;

// The memory hook that makes Unicorn keep real-mode positions: on a byte
// no program reads.
constexpr uint64_t kNeverRead = 0xFFFFFFFF;
void on_no_read(uc_struct*, uc_mem_type, uint64_t, int, int64_t, void*) {}

// Unicorn reads and writes each register through a slot of its own.
struct RegSlots {
    uint64_t v[kRegCount] = {};
    void* ptrs[kRegCount];
    RegSlots() {
        for (int k = 0; k < kRegCount; ++k) ptrs[k] = &v[k];
    }
};

}  // namespace

void not_provided(uint8_t number, const Regs& regs) {
    char text[96];
    std::snprintf(text, sizeof text, "int %02Xh AH=%02Xh AL=%02Xh is not provided by the emulated PC",
                  number, regs.ah(), regs.al());
    throw Unprovided(text);
}

Cpu::Cpu(std::initializer_list<RamRange> ram) {
    check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "start the processor");
    for (const RamRange& r : ram) check(uc_mem_map(uc_, r.base, r.size, UC_PROT_ALL), "map memory");
}

Cpu::~Cpu() {
    if (uc_ != nullptr) uc_close(uc_);
}

void Cpu::check(int err, const char* what) {
    if (err != UC_ERR_OK)
        throw Unprovided(std::string("the processor cannot ") + what + ": " +
                         uc_strerror(static_cast<uc_err>(err)));
}

void Cpu::map_device(uint32_t base, uint64_t size, MemoryDevice& device, uint32_t device_base) {
    if (device_base == ~0u) device_base = base;
    mappings_.push_back(std::make_unique<Mapping>(Mapping{this, &device, base - device_base}));
    Mapping* m = mappings_.back().get();
    check(uc_mmio_map(uc_, base, size, on_read, m, on_write, m), "map a device");
}

void Cpu::attach(Devices& devices) {
    devices_ = &devices;
    uc_hook h;
    check(uc_hook_add(uc_, &h, UC_HOOK_INTR, reinterpret_cast<void*>(on_interrupt), this, 1, 0),
          "hook interrupts");
    check(uc_hook_add(uc_, &h, UC_HOOK_INSN, reinterpret_cast<void*>(on_in), this, 1, 0,
                      UC_X86_INS_IN),
          "hook IN");
    check(uc_hook_add(uc_, &h, UC_HOOK_INSN, reinterpret_cast<void*>(on_out), this, 1, 0,
                      UC_X86_INS_OUT),
          "hook OUT");
}

uint32_t Cpu::own_vector(uint8_t number) {
    return static_cast<uint32_t>(kStubSegment) << 16 | static_cast<uint16_t>(kStubBase + 4 * number);
}

void Cpu::fill_vector_table() {
    for (unsigned n = 0; n < 256; ++n) {
        const auto number = static_cast<uint8_t>(n);
        const uint8_t stub[] = {0xCD, number, 0xCF};  // int n; iret
        const uint32_t v = own_vector(number);
        write(linear(kStubSegment, static_cast<uint16_t>(v)), stub, sizeof stub);
        write(4 * n, &v, sizeof v);
    }
}

uint32_t Cpu::vector(uint8_t number) {
    uint32_t v = 0;
    read(4u * number, &v, sizeof v);
    return v;
}

bool Cpu::interrupts_on() {
    uint64_t flags = 0;
    check(uc_reg_read(uc_, UC_X86_REG_EFLAGS, &flags), "read the flags");
    return (flags & kInterruptFlag) != 0;
}

bool Cpu::in_stub() {
    const Frame f = frame();
    return f.cs == kStubSegment && f.ip > kStubBase && f.ip <= kStubBase + 4 * 256;
}

uint16_t Cpu::bp() {
    uint64_t bp = 0;
    check(uc_reg_read(uc_, UC_X86_REG_EBP, &bp), "read BP");
    return static_cast<uint16_t>(bp);
}

// The processor's own entry to a handler: FLAGS, CS and the return IP on
// the stack, IF and TF cleared.
void Cpu::through_table(uint8_t number, uint32_t target) {
    through_table_at(number, target, frame());
}

void Cpu::through_table_at(uint8_t, uint32_t target, const Frame& from) {
    uint64_t flags = 0;
    check(uc_reg_read(uc_, UC_X86_REG_EFLAGS, &flags), "read the flags");
    const uint16_t pushed[3] = {from.ip, from.cs, static_cast<uint16_t>(flags)};
    Frame to = from;
    to.sp = static_cast<uint16_t>(from.sp - sizeof pushed);
    write(linear(to.ss, to.sp), pushed, sizeof pushed);
    flags &= ~static_cast<uint64_t>(kInterruptFlag | kTrapFlag);
    check(uc_reg_write(uc_, UC_X86_REG_EFLAGS, &flags), "write the flags");
    to.cs = static_cast<uint16_t>(target >> 16);
    to.ip = static_cast<uint16_t>(target);
    resume(to);
}

// Unicorn gives a real-mode position only where an instruction's memory
// access needs it, and only with a memory hook in place: a hook that never
// fires does.
void Cpu::watch_limits() {
    uc_hook h;
    check(uc_hook_add(uc_, &h, UC_HOOK_MEM_READ, reinterpret_cast<void*>(on_no_read), nullptr,
                      kNeverRead, kNeverRead),
          "hook memory reads");
}

// From a read above the HMA: the instruction is abandoned (Unicorn ends an
// access whose hook stopped the processor without completing it), and
// the fault is raised at it once the processor has stopped. Unicorn 2.0.1
// keeps the instruction's linear address in EIP at that point.
void Cpu::limit_fault() {
    uint64_t eip = 0;
    check(uc_reg_read(uc_, UC_X86_REG_EIP, &eip), "read IP");
    at_fault_ = frame();
    at_fault_.ip = static_cast<uint16_t>(eip - static_cast<uint64_t>(at_fault_.cs) * 16);
    fault_due_ = true;
    stopped_ = true;
    uc_emu_stop(uc_);
}

void Cpu::raise_limit_fault() {
    if (++repeated_faults_ > kMostRepeatedFaults) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the read at %04X:%04X met lost segment limits %u times and nothing gave "
                      "them back",
                      at_fault_.cs, at_fault_.ip, kMostRepeatedFaults);
        throw Finding(text);
    }
    resume(at_fault_);
    through_table_at(kLimitFaultVector, vector(kLimitFaultVector), at_fault_);
    if (watch_hook_ == 0) {
        uc_hook h;
        check(uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(on_instruction), this, 1, 0),
              "watch the mode switch");
        watch_hook_ = h;
        // Code translated before has no call to the hook.
        check(uc_ctl_flush_tlb(uc_), "flush translated code");
    }
    protected_seen_ = false;
}

void Cpu::on_instruction(uc_struct* uc, uint64_t address, uint32_t, void* self) {
    auto* cpu = static_cast<Cpu*>(self);
    if (cpu->stopped_ || !cpu->limits_lost_) return;
    uint64_t cr0 = 0;
    uc_reg_read(uc, UC_X86_REG_CR0, &cr0);
    if ((cr0 & kProtectionEnable) != 0) {
        cpu->protected_seen_ = true;
        return;
    }
    if (!cpu->protected_seen_) return;
    // Back in real mode: the segment registers loaded in protected mode
    // keep the limits of their descriptors.
    cpu->after_switch_ = cpu->frame();
    cpu->after_switch_.ip =
        static_cast<uint16_t>(address - static_cast<uint64_t>(cpu->after_switch_.cs) * 16);
    cpu->limits_lost_ = false;
    cpu->limits_back_ = true;
    cpu->stopped_ = true;
    uc_emu_stop(uc);
}

void Cpu::give_limits_back() {
    check(uc_hook_del(uc_, static_cast<uc_hook>(watch_hook_)), "end the watch");
    watch_hook_ = 0;
    check(uc_ctl_flush_tlb(uc_), "flush translated code");
    repeated_faults_ = 0;
    resume(after_switch_);
}

void Cpu::set_segment(int reg, uint16_t value) {
    const uint64_t v = value;
    check(uc_reg_write(uc_, reg, &v), "set a segment register");
}

void Cpu::read(uint32_t address, void* bytes, size_t size) {
    if (size != 0) check(uc_mem_read(uc_, address, bytes, size), "read memory");
}

void Cpu::write(uint32_t address, const void* bytes, size_t size) {
    if (size != 0) check(uc_mem_write(uc_, address, bytes, size), "write memory");
}

Cpu::Frame Cpu::frame() {
    uint64_t cs = 0, ip = 0, ss = 0, sp = 0;
    check(uc_reg_read(uc_, UC_X86_REG_CS, &cs), "read CS");
    check(uc_reg_read(uc_, UC_X86_REG_EIP, &ip), "read IP");
    check(uc_reg_read(uc_, UC_X86_REG_SS, &ss), "read SS");
    check(uc_reg_read(uc_, UC_X86_REG_ESP, &sp), "read SP");
    return Frame{static_cast<uint16_t>(cs), static_cast<uint16_t>(ip), static_cast<uint16_t>(ss),
                 static_cast<uint16_t>(sp)};
}

void Cpu::resume(const Frame& f) {
    set_segment(UC_X86_REG_CS, f.cs);
    set_segment(UC_X86_REG_SS, f.ss);
    const uint64_t ip = f.ip, sp = f.sp;
    check(uc_reg_write(uc_, UC_X86_REG_EIP, &ip), "set IP");
    check(uc_reg_write(uc_, UC_X86_REG_ESP, &sp), "set SP");
}

std::string Cpu::where() {
    uint64_t cs = 0, ip = 0;
    uc_reg_read(uc_, UC_X86_REG_CS, &cs);
    uc_reg_read(uc_, UC_X86_REG_EIP, &ip);
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(cs & 0xFFFF),
                  static_cast<unsigned>(ip & 0xFFFF));
    return text;
}

void Cpu::run(uint16_t segment, uint16_t ip, uint16_t sp) {
    for (int reg : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS})
        set_segment(reg, segment);
    const uint64_t stack = sp;
    check(uc_reg_write(uc_, UC_X86_REG_ESP, &stack), "set the stack");
    // DOS starts a program with interrupts on.
    const uint64_t flags = 0x0002 | kInterruptFlag;
    check(uc_reg_write(uc_, UC_X86_REG_EFLAGS, &flags), "set the flags");
    uint64_t start = linear(segment, ip);
    for (;;) {
        const uc_err err = uc_emu_start(uc_, start, ~0ull, 0, 0);
        if (stopped_by_) std::rethrow_exception(stopped_by_);
        stopped_ = false;
        if (fault_due_) {
            fault_due_ = false;
            raise_limit_fault();
        } else if (limits_back_) {
            limits_back_ = false;
            give_limits_back();
        } else if (err != UC_ERR_OK) {
            throw Unprovided("the processor stopped at " + where() + ": " + uc_strerror(err));
        } else {
            throw Unprovided("the processor stopped at " + where() + " without an exit");
        }
        const Frame f = frame();
        start = linear(f.cs, f.ip);
    }
}

template <class F>
void Cpu::guarded(F&& f) {
    try {
        f();
    } catch (...) {
        stopped_by_ = std::current_exception();
        stopped_ = true;
        uc_emu_stop(uc_);
    }
}

void Cpu::on_interrupt(uc_struct* uc, uint32_t number, void* self) {
    auto* cpu = static_cast<Cpu*>(self);
    if (cpu->stopped_) return;
    cpu->guarded([&] {
        // A stub's own `int n` is served here, whoever holds the vector now:
        // it is how a handler that chains to the vector it found reaches us.
        const uint32_t target = cpu->vector(static_cast<uint8_t>(number));
        if (target != own_vector(static_cast<uint8_t>(number)) && !cpu->in_stub()) {
            cpu->through_table(static_cast<uint8_t>(number), target);
            return;
        }
        RegSlots slots;
        cpu->check(uc_reg_read_batch(uc, const_cast<int*>(kIntRegs), slots.ptrs, kRegCount),
                   "read registers");
        Regs r{};
        r.eax = static_cast<uint32_t>(slots.v[0]);
        r.ebx = static_cast<uint32_t>(slots.v[1]);
        r.ecx = static_cast<uint32_t>(slots.v[2]);
        r.edx = static_cast<uint32_t>(slots.v[3]);
        r.esi = static_cast<uint32_t>(slots.v[4]);
        r.edi = static_cast<uint32_t>(slots.v[5]);
        r.eflags = static_cast<uint32_t>(slots.v[6]);
        r.ds = static_cast<uint16_t>(slots.v[7]);
        r.es = static_cast<uint16_t>(slots.v[8]);
        const Regs before = r;
        cpu->devices_->interrupt(static_cast<uint8_t>(number), r);
        const uint32_t values[kGeneralCount] = {r.eax, r.ebx, r.ecx, r.edx,
                                                r.esi, r.edi, r.eflags};
        for (int k = 0; k < kGeneralCount; ++k) slots.v[k] = values[k];
        cpu->check(uc_reg_write_batch(uc, const_cast<int*>(kIntRegs), slots.ptrs, kGeneralCount),
                   "write registers");
        if (r.ds != before.ds) cpu->set_segment(UC_X86_REG_DS, r.ds);
        if (r.es != before.es) cpu->set_segment(UC_X86_REG_ES, r.es);
        if (cpu->dirty_esp_) {
            uint64_t esp = 0;
            cpu->check(uc_reg_read(uc, UC_X86_REG_ESP, &esp), "read the stack pointer");
            esp = (esp & 0xFFFF) | 0xDEAD0000u;
            cpu->check(uc_reg_write(uc, UC_X86_REG_ESP, &esp), "dirty the stack pointer");
        }
    });
}

uint32_t Cpu::on_in(uc_struct*, uint32_t port, int size, void* self) {
    auto* cpu = static_cast<Cpu*>(self);
    uint32_t value = 0xFFFFFFFF;
    if (!cpu->stopped_)
        cpu->guarded([&] { value = cpu->devices_->in(static_cast<uint16_t>(port), size); });
    return value;
}

void Cpu::on_out(uc_struct*, uint32_t port, int size, uint32_t value, void* self) {
    auto* cpu = static_cast<Cpu*>(self);
    if (!cpu->stopped_)
        cpu->guarded([&] { cpu->devices_->out(static_cast<uint16_t>(port), size, value); });
}

uint64_t Cpu::on_read(uc_struct*, uint64_t offset, unsigned size, void* mapping) {
    auto* m = static_cast<Mapping*>(mapping);
    uint64_t value = ~0ull;
    if (!m->cpu->stopped_)
        m->cpu->guarded([&] { value = m->device->read(offset + m->offset, size); });
    return value;
}

void Cpu::on_write(uc_struct*, uint64_t offset, unsigned size, uint64_t value, void* mapping) {
    auto* m = static_cast<Mapping*>(mapping);
    if (!m->cpu->stopped_)
        m->cpu->guarded([&] { m->device->write(offset + m->offset, size, value); });
}

}  // namespace vv::sim::dospc
