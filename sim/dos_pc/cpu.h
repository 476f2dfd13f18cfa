// The processor of the emulated PC: Unicorn's x86 in real mode (and in the
// program's own unreal mode). Its hooks hand every `int n`, IN and OUT and
// every access to a device's memory to the PC's devices.
//
// Hooks are C calls from inside Unicorn: an exception must not pass through
// them. A hook's exception is kept, the processor stopped, and the exception
// thrown again from run(). Until then no hook reaches a device any more: the
// instructions that Unicorn still finishes touch nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

struct uc_struct;

namespace vv::sim::dospc {

// Something the program asked for that this PC does not provide; what()
// names it. The run ends with the emulator's own exit code.
struct Unprovided : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The linear address of a real-mode segment:offset.
inline uint32_t linear(uint16_t segment, uint16_t offset) {
    return static_cast<uint32_t>(segment) * 16 + offset;
}

// The program broke a rule of the PC that this PC forgives but a real one
// does not (a port order, something left changed at its end); what() names
// it. The run ends with the emulator's own exit code too.
struct Finding : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Regs;
// Ends the run: interrupt `number` with the function in AH/AL is not here.
[[noreturn]] void not_provided(uint8_t number, const Regs& regs);

// The general and segment registers around an `int n`.
struct Regs {
    uint32_t eax, ebx, ecx, edx, esi, edi;
    uint16_t ds, es;
    uint32_t eflags;

    uint8_t ah() const { return static_cast<uint8_t>(eax >> 8); }
    uint8_t al() const { return static_cast<uint8_t>(eax); }
    uint16_t ax() const { return static_cast<uint16_t>(eax); }
    uint16_t bx() const { return static_cast<uint16_t>(ebx); }
    uint16_t cx() const { return static_cast<uint16_t>(ecx); }
    uint16_t dx() const { return static_cast<uint16_t>(edx); }
    uint16_t si() const { return static_cast<uint16_t>(esi); }
    uint16_t di() const { return static_cast<uint16_t>(edi); }
    void set_ax(uint16_t v) { eax = (eax & 0xFFFF0000u) | v; }
    void set_bx(uint16_t v) { ebx = (ebx & 0xFFFF0000u) | v; }
    void set_cx(uint16_t v) { ecx = (ecx & 0xFFFF0000u) | v; }
    void set_dx(uint16_t v) { edx = (edx & 0xFFFF0000u) | v; }
    void set_ah(uint8_t v) { eax = (eax & 0xFFFF00FFu) | static_cast<uint32_t>(v) << 8; }
    void set_al(uint8_t v) { eax = (eax & 0xFFFFFF00u) | v; }
    void set_carry(bool on) { eflags = on ? (eflags | 1u) : (eflags & ~1u); }
};

// What the processor's hooks reach.
class Devices {
public:
    virtual void interrupt(uint8_t number, Regs& regs) = 0;
    virtual uint32_t in(uint16_t port, int size) = 0;
    virtual void out(uint16_t port, int size, uint32_t value) = 0;

protected:
    ~Devices() = default;
};

// A device that answers memory accesses in its range.
class MemoryDevice {
public:
    virtual uint64_t read(uint64_t offset, unsigned size) = 0;
    virtual void write(uint64_t offset, unsigned size, uint64_t value) = 0;

protected:
    ~MemoryDevice() = default;
};

// Interrupt 13 is the processor's limit fault in real mode and IRQ5's vector.
constexpr uint8_t kLimitFaultVector = 0x0D;

struct RamRange {
    uint32_t base;
    uint32_t size;
};

class Cpu {
public:
    explicit Cpu(std::initializer_list<RamRange> ram);
    ~Cpu();
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    // `device` is given offsets from `device_base` (its base by default).
    void map_device(uint32_t base, uint64_t size, MemoryDevice& device,
                    uint32_t device_base = ~0u);
    void attach(Devices& devices);

    // The interrupt vector table: each vector points at a stub of the BIOS
    // area, `int n; iret`, whose `int n` the devices serve. An `int n`
    // whose vector the program changed goes through the table, as the
    // processor does: flags, CS and IP pushed, IF and TF cleared.
    void fill_vector_table();
    uint32_t vector(uint8_t number);  // segment in the high word
    static uint32_t own_vector(uint8_t number);

    // The big segment limits of the program's unreal mode, which this PC
    // keeps a record of (Unicorn checks no real-mode limit). Before run():
    // reads above the HMA will know their instruction. lose_limits() takes
    // them away (a TSR or BIOS back from protected mode with 64 KB limits);
    // the next read there is abandoned by limit_fault() and raises #GP at
    // its instruction through vector 0Dh; the program's next switch to
    // protected mode gives them back.
    void watch_limits();
    void lose_limits() { limits_lost_ = true; }
    bool limits_lost() const { return limits_lost_; }
    void limit_fault();
    // The interrupt flag, from a hook.
    bool interrupts_on();
    uint16_t bp();
    // Every interrupt service returns with garbage in the high word of ESP,
    // as some BIOSes leave it.
    void dirty_esp_after_interrupts() { dirty_esp_ = true; }

    // Where the processor goes on: CS:IP and the stack.
    struct Frame {
        uint16_t cs, ip, ss, sp;
    };
    Frame frame();
    // From a hook: the processor goes on at `f` instead.
    void resume(const Frame& f);

    // RAM by linear address.
    void read(uint32_t address, void* bytes, size_t size);
    void write(uint32_t address, const void* bytes, size_t size);

    // Real mode at segment:offset with every data segment register and the
    // stack on `segment`; returns when a hook stops the processor, by
    // throwing what that hook threw.
    void run(uint16_t segment, uint16_t ip, uint16_t sp);
    // The position for a message: "CS:IP".
    std::string where();

private:
    template <class F>
    void guarded(F&& f);
    static void on_interrupt(uc_struct* uc, uint32_t number, void* self);
    static void on_instruction(uc_struct* uc, uint64_t address, uint32_t size, void* self);
    bool in_stub();
    void through_table(uint8_t number, uint32_t target);
    void through_table_at(uint8_t number, uint32_t target, const Frame& from);
    void raise_limit_fault();
    void give_limits_back();
    static uint32_t on_in(uc_struct* uc, uint32_t port, int size, void* self);
    static void on_out(uc_struct* uc, uint32_t port, int size, uint32_t value, void* self);
    static uint64_t on_read(uc_struct* uc, uint64_t offset, unsigned size, void* mapping);
    static void on_write(uc_struct* uc, uint64_t offset, unsigned size, uint64_t value,
                         void* mapping);
    void check(int err, const char* what);
    void set_segment(int reg, uint16_t value);

    struct Mapping {
        Cpu* cpu;
        MemoryDevice* device;
        uint64_t offset;  // added to Unicorn's offset within the mapping
    };

    uc_struct* uc_ = nullptr;
    bool dirty_esp_ = false;
    Devices* devices_ = nullptr;
    std::vector<std::unique_ptr<Mapping>> mappings_;
    std::exception_ptr stopped_by_;
    bool stopped_ = false;

    bool limits_lost_ = false;
    bool fault_due_ = false;  // limit_fault() stopped the processor
    bool limits_back_ = false;  // the watch saw the mode switch
    bool protected_seen_ = false;
    Frame at_fault_{};
    Frame after_switch_{};
    uint32_t repeated_faults_ = 0;  // at one instruction, none of them mended
    uint64_t watch_hook_ = 0;
};

}  // namespace vv::sim::dospc
