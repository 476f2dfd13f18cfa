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

void Cpu::map_device(uint32_t base, uint64_t size, MemoryDevice& device) {
    mappings_.push_back(std::make_unique<Mapping>(Mapping{this, &device}));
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
    const uint64_t start = static_cast<uint64_t>(segment) * 16 + ip;
    const uc_err err = uc_emu_start(uc_, start, ~0ull, 0, 0);
    if (stopped_by_) std::rethrow_exception(stopped_by_);
    if (err != UC_ERR_OK)
        throw Unprovided("the processor stopped at " + where() + ": " + uc_strerror(err));
    throw Unprovided("the processor stopped at " + where() + " without an exit");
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
    if (!m->cpu->stopped_) m->cpu->guarded([&] { value = m->device->read(offset, size); });
    return value;
}

void Cpu::on_write(uc_struct*, uint64_t offset, unsigned size, uint64_t value, void* mapping) {
    auto* m = static_cast<Mapping*>(mapping);
    if (!m->cpu->stopped_) m->cpu->guarded([&] { m->device->write(offset, size, value); });
}

}  // namespace vv::sim::dospc
