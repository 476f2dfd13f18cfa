#include "dos/a20.h"

#include "dos/far.h"
#include "dos/intcall.h"

namespace vv::dos {
namespace {

// The keyboard controller's output port: A20 gate (bit 1) on or off, the
// other bits as a running PC holds them.
constexpr uint8_t kKbcA20On = 0xDF;
constexpr uint8_t kKbcA20Off = 0xDD;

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

uint8_t in8(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

void out8(uint16_t port, uint8_t value) { asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port)); }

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

void port92(bool on) {
    const uint8_t now = static_cast<uint8_t>(in8(kSystemControl) & ~kPort92Reset);
    out8(kSystemControl, on ? static_cast<uint8_t>(now | kPort92A20)
                            : static_cast<uint8_t>(now & ~kPort92A20));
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

A20Means a20_enable() {
    const bool was_on = a20_is_on();
    a20_keyboard(kKbcA20On);
    if (was_on) return A20Means::found_on;
    if (a20_is_on()) return A20Means::keyboard;
    if (xms_found() && xms_call(kXmsLocalEnable) && a20_is_on()) return A20Means::xms;
    if (bios_call(kBiosA20On) && a20_is_on()) return A20Means::bios;
    port92(true);
    if (a20_is_on()) return A20Means::port92;
    return A20Means::none;
}

void a20_restore(A20Means means) {
    switch (means) {
    case A20Means::keyboard: a20_keyboard(kKbcA20Off); break;
    case A20Means::xms: xms_call(kXmsLocalDisable); break;
    case A20Means::bios: bios_call(kBiosA20Off); break;
    case A20Means::port92: port92(false); break;
    case A20Means::found_on:
    case A20Means::none: break;
    }
}

}  // namespace vv::dos
