#include "dos/a20.h"

#include "dos/far.h"
#include "dos/intcall.h"

namespace vv::dos {
namespace {

// The keyboard controller: status (bit 0 output buffer full, bit 1 input
// buffer full), commands D0h (read the output port) and D1h (write it), the
// null command FFh. The output port's bit 1 gates A20; its bit 0 low resets
// the PC, so a value read without it is not trusted.
constexpr uint16_t kKbcData = 0x60;
constexpr uint16_t kKbcStatus = 0x64;
constexpr uint8_t kOutputFull = 0x01;
constexpr uint8_t kInputFull = 0x02;
constexpr uint8_t kReadOutputPort = 0xD0;
constexpr uint8_t kWriteOutputPort = 0xD1;
constexpr uint8_t kNullCommand = 0xFF;
constexpr uint8_t kOutputA20 = 0x02;
constexpr uint8_t kOutputNoReset = 0x01;
constexpr uint32_t kKbcPatience = 65536;  // status reads before giving up
// Gates switch A20 some time after the write: checks before taking it as off.
constexpr uint32_t kA20Patience = 1024;

constexpr uint16_t kXmsInstalled = 0x4300;  // INT 2Fh: AL = 80h when a driver is there
constexpr uint16_t kXmsEntry = 0x4310;      // INT 2Fh: the driver's entry in ES:BX
constexpr uint8_t kXmsLocalEnable = 0x05;
constexpr uint8_t kXmsLocalDisable = 0x06;

constexpr uint16_t kBiosA20Off = 0x2400;  // INT 15h
constexpr uint16_t kBiosA20On = 0x2401;

constexpr uint16_t kSystemControl = 0x92;  // bit 1 A20, bit 0 a reset
constexpr uint8_t kPort92A20 = 0x02;
constexpr uint8_t kPort92Reset = 0x01;

uint32_t xms_entry = 0;  // offset in the low word, segment in the high word
// As found, to be written back: the keyboard controller's output port, port 92h.
uint8_t output_port_found = 0;
uint8_t port92_found = 0;

uint8_t in8(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

void out8(uint16_t port, uint8_t value) { asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port)); }

// The keyboard's interrupt handler talks to the controller too: with
// interrupts on it could take the output port's byte or slip its own
// command between D1h and the data byte.
uint16_t interrupts_off() {
    uint16_t flags;
    asm volatile("pushfw\n\tcli\n\tpopw %0" : "=r"(flags) : : "memory");
    return flags;
}

void interrupts_back(uint16_t flags) {
    if ((flags & 0x0200) != 0) asm volatile("sti" : : : "memory");
}

bool kbc_wait(uint8_t mask, uint8_t wanted) {
    for (uint32_t k = 0; k < kKbcPatience; ++k)
        if ((in8(kKbcStatus) & mask) == wanted) return true;
    return false;
}

bool kbc_read_output(uint8_t* value) {
    const uint16_t flags = interrupts_off();
    bool read = kbc_wait(kInputFull, 0);
    if (read) {
        out8(kKbcStatus, kReadOutputPort);
        read = kbc_wait(kOutputFull, kOutputFull);
        if (read) *value = in8(kKbcData);
    }
    interrupts_back(flags);
    return read && (*value & kOutputNoReset) != 0;
}

void kbc_write_output(uint8_t value) {
    const uint16_t flags = interrupts_off();
    kbc_wait(kInputFull, 0);
    out8(kKbcStatus, kWriteOutputPort);
    kbc_wait(kInputFull, 0);
    out8(kKbcData, value);
    kbc_wait(kInputFull, 0);
    out8(kKbcStatus, kNullCommand);  // some controllers need it before they act
    kbc_wait(kInputFull, 0);
    interrupts_back(flags);
}

bool a20_came_on() {
    for (uint32_t k = 0; k < kA20Patience; ++k)
        if (a20_is_on()) return true;
    return false;
}

bool xms_found() {
    IntRegs r = regs();
    r.eax = kXmsInstalled;
    vv_int2f(&r);
    if (static_cast<uint8_t>(r.eax) != 0x80) return false;
    r = regs();
    r.eax = kXmsEntry;
    vv_int2f(&r);
    xms_entry = static_cast<uint32_t>(r.es) << 16 | static_cast<uint16_t>(r.ebx);
    return true;
}

// The driver answers AX = 1 when it did what was asked.
bool xms_call(uint8_t function) {
    uint16_t ax = static_cast<uint16_t>(function << 8);
    asm volatile("lcallw *%1\n\t"
                 "movzwl %%sp, %%esp"
                 : "+a"(ax)
                 : "m"(xms_entry)
                 : "ebx", "ecx", "edx", "esi", "edi", "memory", "cc");
    return ax == 1;
}

bool bios_call(uint16_t function) {
    IntRegs r = regs();
    r.eax = function;
    vv_int15(&r);
    return !r.carry() && r.ah() == 0;
}


}  // namespace

bool a20_is_on() {
    const uint8_t low = far_peek8(0x0000, 0x0500);
    if (far_peek8(0xFFFF, 0x0510) != low) return true;
    const auto probe = static_cast<uint8_t>(~low);
    far_poke8(0x0000, 0x0500, probe);
    const bool on = far_peek8(0xFFFF, 0x0510) != probe;
    far_poke8(0x0000, 0x0500, low);
    return on;
}

// Each means tried is undone at once when A20 stays off, so a PC that
// cannot switch it is left as it was found.
A20Means a20_enable() {
    if (a20_is_on()) return A20Means::found_on;
    if (kbc_read_output(&output_port_found)) {
        kbc_write_output(static_cast<uint8_t>(output_port_found | kOutputA20));
        if (a20_came_on()) return A20Means::keyboard;
        kbc_write_output(output_port_found);
    }
    if (xms_found() && xms_call(kXmsLocalEnable)) {
        if (a20_came_on()) return A20Means::xms;
        xms_call(kXmsLocalDisable);
    }
    if (bios_call(kBiosA20On)) {
        if (a20_came_on()) return A20Means::bios;
        bios_call(kBiosA20Off);
    }
    port92_found = static_cast<uint8_t>(in8(kSystemControl) & ~kPort92Reset);
    out8(kSystemControl, static_cast<uint8_t>(port92_found | kPort92A20));
    if (a20_came_on()) return A20Means::port92;
    out8(kSystemControl, port92_found);
    return A20Means::none;
}

void a20_restore(A20Means means) {
    switch (means) {
    case A20Means::keyboard: kbc_write_output(output_port_found); break;
    case A20Means::xms: xms_call(kXmsLocalDisable); break;
    case A20Means::bios: bios_call(kBiosA20Off); break;
    case A20Means::port92: out8(kSystemControl, port92_found); break;
    case A20Means::found_on:
    case A20Means::none: break;
    }
}

}  // namespace vv::dos
