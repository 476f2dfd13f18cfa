// DOSTEST.COM: checks of the DOS platform that only a DOS machine can make,
// run by dosbox_test.py. One command per run; the exit code is the number
// of failed checks (0: all passed), the lines on standard output say which.
//
//   keys WORD...    put BIOS key words (hex) into the keyboard buffer
//   pending         empties the keyboard buffer; the exit code counts the keys
//   cpu             the processor check, in real mode and in protected mode
//   unreal          the flat window: registers, descriptor table, reads above 1 MB
//   box             the cell screen on video memory, without doubled output
//   screen FILE     video memory and cursor into FILE (80x25 cells, row, column)
//   disk NAME       the drive decision and diskette probe for a file NAME
//   files PREFIX    create, create new, write, size, read, rewind, rename,
//                   attributes, delete in PREFIX
//   attrib NAME     the attributes of NAME (hex), or "none"
//   read NAME       a file made on the host: 40,000 bytes of the test pattern
//   drive           the current drive number
//   pci             the PCI BIOS services on a machine without the card
//   handlers        the handlers DOS and the processor call: Ctrl-C and
//                   critical error in the code segment; INT 0Dh passed on
//                   from another segment, kept from our own
//   heap            16 KB blocks until DOS has no more; all given back
//   squeeze KB PROGRAM ARGS...
//                   runs PROGRAM with about KB kilobytes of free memory; its
//                   exit code is ours
#include <cstdarg>
#include <new>

#include "seam/mem.h"
#include "app/state.h"
#include "dos/a20.h"
#include "dos/far.h"
#include "dos/platform.h"
#include "dos/start.h"
#include "dos/unreal.h"
#include "image/diskcheck.h"
#include "ui/format.h"
#include "ui/window.h"

using vv::dos::DosPlatform;
using vv::dos::IntRegs;

// Written by the register checks' assembly; extern "C" for plain names.
extern "C" {
// The seven registers in the order of kPattern: EAX, EBX, ECX, EDX, ESI, EDI, EBP. ESP is not
// recorded.
uint32_t t_regs_open[7];
uint32_t t_regs_closed[7];
// DS, ES, FS and GS, in that order, as VV_STORE_SEGS writes them.
uint16_t t_segs_open[4];
uint16_t t_segs_closed[4];
// Six bytes as SGDT stores them: a 16-bit limit, then a 32-bit base.
uint8_t t_gdtr_before[6];
uint8_t t_gdtr_open[6];
uint8_t t_gdtr_closed[6];
}

namespace {

// The platform and the run are built in static storage with placement new, so they take neither
// heap nor stack. Their destructors are not called.
alignas(DosPlatform) uint8_t platform_storage[sizeof(DosPlatform)];
alignas(vv::Run) uint8_t run_storage[sizeof(vv::Run)];
DosPlatform* pf;
int failures;

// Goes out through pf, so dos_main has to build the platform before anything is said.
void say(const char* fmt, ...) {
    char text[160];
    va_list args;
    va_start(args, fmt);
    const size_t n = vv::vformat(text, sizeof text, fmt, args);
    va_end(args);
    pf->write_stdout(text, n);
}

// A failed check is printed and counted, and the command goes on; most commands return the count
// as their exit code.
void check(bool ok, const char* what) {
    say("%s %s\r\n", ok ? "ok" : "FAIL", what);
    if (!ok) ++failures;
}

// Takes bare digits without a prefix: "1C0D" runs through 0x1, 0x1C and 0x1C0 to 0x1C0D. Another
// character counts as the digit 0, and of more than four digits the last four remain.
uint16_t hex(const char* s) {
    uint16_t v = 0;
    for (; *s != '\0'; ++s) {
        const char c = *s;
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0;
        v = static_cast<uint16_t>(v * 16 + d);
    }
    return v;
}

// With FS at 0 the 32-bit offset is the linear address itself. Addresses past 64 KB need the
// window open, as FS otherwise has the real-mode limit. FS is left at 0 afterwards.
void flat_wr8(uint32_t address, uint8_t value) {
    asm volatile("movw %w2, %%fs\n\tmovb %b0, %%fs:(%1)"
                 :
                 : "q"(value), "r"(address), "r"(0)
                 : "memory");
}

// A near pointer is an offset from DS, so the linear address is DS * 16 plus the pointer. Heap
// pointers may exceed 0xFFFF, which is why the sum is made in 32 bits.
uint32_t linear_of(const void* p) {
    return static_cast<uint32_t>(vv::dos::data_segment()) * 16 + reinterpret_cast<uintptr_t>(p);
}

// ---- keys ----------------------------------------------------------------

int cmd_keys(int argc, const char* const* argv) {
    for (int k = 2; k < argc; ++k) {
        IntRegs r = vv::dos::regs();
        r.eax = 0x0500;  // store a key word in the keyboard buffer
        r.ecx = hex(argv[k]);
        vv_int16(&r);
        // The BIOS gives AL = 0 when the key was stored and 1 when the buffer is full, so the exit
        // code counts the keys that found no room.
        if ((r.eax & 0xFF) != 0) ++failures;
    }
    return failures;
}

int cmd_pending() {
    int count = 0;
    for (;;) {
        IntRegs r = vv::dos::regs();
        // Function 01h only looks at the next key and leaves it in the buffer. Function 00h takes
        // it out but waits if there is none, so the look has to come first; bit 6 of the flags is
        // ZF.
        r.eax = 0x0100;  // key waiting? ZF clear if so
        vv_int16(&r);
        if ((r.flags & 0x0040) != 0) break;
        r = vv::dos::regs();
        r.eax = 0x0000;
        vv_int16(&r);
        ++count;
    }
    return count;
}

// ---- cpu -----------------------------------------------------------------

// The check as it runs inside protected mode (no segment register is
// loaded there, so the real-mode descriptors stay cached).
uint32_t cpu_check_protected() {
    uint32_t result;
    // Interrupts stay off while protection is on, because the interrupt table is still the
    // real-mode one and an interrupt would be read through it wrongly. The result moves to EDX
    // before EAX is needed again to clear the protection bit in CR0. The short jumps after both
    // switches discard instructions fetched in the former mode.
    asm volatile(
        "cli\n\t"
        "movl %%cr0, %%eax\n\t"
        "orb $1, %%al\n\t"
        "movl %%eax, %%cr0\n\t"
        "jmp 1f\n"
        "1:\n\t"
        "calll vv_cpu_check\n\t"
        "movl %%eax, %%edx\n\t"
        "movl %%cr0, %%eax\n\t"
        "andb $0xFE, %%al\n\t"
        "movl %%eax, %%cr0\n\t"
        "jmp 2f\n"
        "2:\n\t"
        "sti"
        : "=d"(result)
        :
        : "eax", "memory", "cc");
    return result;
}

int cmd_cpu() {
    // The check gives 0 for a fit processor in real mode and 2 when protection is already on. Both
    // runs are on the same processor, so only the mode can account for the difference.
    const uint32_t real = vv_cpu_check();
    say("real mode: %u\r\n", static_cast<unsigned>(real));
    check(real == 0, "an 80386 or later in real mode passes");
    const uint32_t prot = cpu_check_protected();
    say("protected mode: %u\r\n", static_cast<unsigned>(prot));
    check(prot == 2, "protection enable set is refused as not real mode");
    return failures;
}

// ---- unreal --------------------------------------------------------------

constexpr uint32_t kPattern[7] = {0x11111111, 0x22222222, 0x33333333, 0x44444444,
                                  0x55555555, 0x66666666, 0x77777777};

// Must load the values of kPattern in its order, or regs_kept compares the wrong things. EBP is
// overwritten too, so no operand of the compiler's may be addressed between this and popal.
#define VV_LOAD_PATTERN                     \
    "movl $0x11111111, %%eax\n\t"           \
    "movl $0x22222222, %%ebx\n\t"           \
    "movl $0x33333333, %%ecx\n\t"           \
    "movl $0x44444444, %%edx\n\t"           \
    "movl $0x55555555, %%esi\n\t"           \
    "movl $0x66666666, %%edi\n\t"           \
    "movl $0x77777777, %%ebp\n\t"
// Stores to fixed symbols, so no register is spent on an address and none of the recorded values
// is disturbed. The stores go through DS.
#define VV_STORE_REGS(to)                   \
    "movl %%eax, " to "+0\n\t"              \
    "movl %%ebx, " to "+4\n\t"              \
    "movl %%ecx, " to "+8\n\t"              \
    "movl %%edx, " to "+12\n\t"             \
    "movl %%esi, " to "+16\n\t"             \
    "movl %%edi, " to "+20\n\t"             \
    "movl %%ebp, " to "+24\n\t"
#define VV_STORE_SEGS(to)                   \
    "movw %%ds, " to "+0\n\t"               \
    "movw %%es, " to "+2\n\t"               \
    "movw %%fs, " to "+4\n\t"               \
    "movw %%gs, " to "+6\n\t"

// unreal_start with ES, FS, GS and every general register holding known
// values; records what they hold after it. The compiler's ES comes back.
void open_window_recorded() {
    // The segment registers are loaded through AX, so this must come before the pattern fills EAX.
    // The closing pops run in the reverse order of the pushes, and popal gives the compiler its
    // registers back, which is why none of them is in the clobber list.
    asm volatile(
        "sgdtl t_gdtr_before\n\t"
        "pushal\n\t"
        "pushw %%es\n\tpushw %%fs\n\tpushw %%gs\n\t"
        "movw $0x9ABC, %%ax\n\tmovw %%ax, %%es\n\t"
        "movw $0x1234, %%ax\n\tmovw %%ax, %%fs\n\t"
        "movw $0x5678, %%ax\n\tmovw %%ax, %%gs\n\t"
        VV_LOAD_PATTERN
        "calll unreal_start\n\t"
        VV_STORE_REGS("t_regs_open")
        VV_STORE_SEGS("t_segs_open")
        "sgdtl t_gdtr_open\n\t"
        "popw %%gs\n\tpopw %%fs\n\tpopw %%es\n\t"
        "popal"
        :
        :
        : "memory", "cc");
}

// unreal_close after ES, FS and GS have changed, as the drivers change FS.
void close_window_recorded() {
    // ES, FS and GS get values other than those unreal_start found, so the values recorded after
    // the call can only be right if unreal_close really put the old ones back. The pops then
    // restore what the compiler had.
    asm volatile(
        "pushal\n\t"
        "pushw %%es\n\tpushw %%fs\n\tpushw %%gs\n\t"
        "movw $0x4321, %%ax\n\tmovw %%ax, %%es\n\t"
        "xorw %%ax, %%ax\n\tmovw %%ax, %%fs\n\tmovw %%ax, %%gs\n\t"
        VV_LOAD_PATTERN
        "calll unreal_close\n\t"
        VV_STORE_REGS("t_regs_closed")
        VV_STORE_SEGS("t_segs_closed")
        "sgdtl t_gdtr_closed\n\t"
        "popw %%gs\n\tpopw %%fs\n\tpopw %%es\n\t"
        "popal"
        :
        :
        : "memory", "cc");
}

// True only if all seven recorded values equal the pattern loaded just before the call.
bool regs_kept(const uint32_t* regs) {
    for (int k = 0; k < 7; ++k)
        if (regs[k] != kPattern[k]) return false;
    return true;
}

// Builds the base from bytes 2 to 5, lowest first: 50 34 01 00 gives 0x00013450. Bytes 0 and 1 are
// the limit, read by gdtr_limit.
uint32_t gdtr_base(const uint8_t* g) {
    return static_cast<uint32_t>(g[2]) | static_cast<uint32_t>(g[3]) << 8 |
           static_cast<uint32_t>(g[4]) << 16 | static_cast<uint32_t>(g[5]) << 24;
}
uint16_t gdtr_limit(const uint8_t* g) { return static_cast<uint16_t>(g[0] | g[1] << 8); }

// A byte above 1 MB written through the window reads back through the
// platform, and its address less 1 MB (where it would land with A20 off)
// keeps its own value.
void check_high_byte(uint32_t address, uint8_t value) {
    // Keeps the low 20 bits: 0x00100000 gives 0 and 0x00234567 gives 0x34567.
    const uint32_t wrapped = address & 0xFFFFF;
    // The bytes at these addresses may be in use, so both are read first and written back once the
    // test reads are done, before say and check call DOS.
    const uint8_t saved = vv::dos::flat_rd8(address);
    const uint8_t saved_next = vv::dos::flat_rd8(address + 1);
    const uint8_t below = vv::dos::flat_rd8(wrapped);
    flat_wr8(address, value);
    // The neighbour gets the complement so that the two bytes differ and a swapped word shows:
    // 0x5A is followed by 0xA5, and rd16 must give 0xA55A.
    flat_wr8(address + 1, static_cast<uint8_t>(~value));
    const uint8_t got8 = pf->rd8(address);
    const uint16_t got16 = pf->rd16(address);
    const uint8_t below_after = vv::dos::flat_rd8(wrapped);
    flat_wr8(address, saved);
    flat_wr8(address + 1, saved_next);
    say("rd8 %lx -> %x, rd16 -> %x\r\n", static_cast<unsigned long>(address), got8, got16);
    check(got8 == value, "rd8 above 1 MB reads the byte written there");
    // The complement is made as an int with its upper bits set; the inner cast cuts it back to one
    // byte before the shift.
    check(got16 == static_cast<uint16_t>(static_cast<uint8_t>(~value) << 8 | value),
          "rd16 above 1 MB reads the word written there");
    check(below_after == below, "the address 1 MB lower is untouched (A20 on)");
}

int cmd_unreal() {
    static const uint8_t kGdt[24] = {
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0xFF, 0xFF, 0x00, 0x00, 0x00, 0x93, 0x00, 0x00,
        0xFF, 0xFF, 0x00, 0x00, 0x00, 0x93, 0x8F, 0x00};
    check(vv::mem_cmp(detection_gdt, kGdt, sizeof kGdt) == 0, "detection_gdt holds the three descriptors");

    const uint16_t ds = vv::dos::data_segment();
    // The means that worked is kept, as a20_restore needs it at the end to undo just that one.
    const vv::dos::A20Means a20 = vv::dos::a20_enable();
    say("A20 means %u\r\n", static_cast<unsigned>(a20));
    check(a20 != vv::dos::A20Means::none && vv::dos::a20_is_on(), "A20 comes on and reads so");
    open_window_recorded();
    check(regs_kept(t_regs_open), "unreal_start keeps the general registers");
    check(t_segs_open[0] == ds && t_segs_open[1] == 0x9ABC && t_segs_open[2] == 0x1234 &&
              t_segs_open[3] == 0x5678,
          "unreal_start keeps DS, ES, FS and GS");
    check(OLD_ES == 0x9ABC && OLD_FS == 0x1234 && OLD_GS == 0x5678,
          "unreal_start saves ES, FS and GS");
    // The limit is the table's size less one: three descriptors of 8 bytes make 24, so 0x17. The
    // base must be linear, hence linear_of and not the near pointer.
    check(gdtr_limit(t_gdtr_open) == 0x0017 && gdtr_base(t_gdtr_open) == linear_of(detection_gdt),
          "the descriptor-table register points at detection_gdt");
    check(vv::mem_cmp(gdt_ptr_sv, t_gdtr_before, 6) == 0, "gdt_ptr_sv holds the register's old value");

    check_high_byte(0x00100000, 0x5A);
    check_high_byte(0x00234567, 0xC3);
    check_high_byte(0x00F00001, 0x96);
    // Segment 0x40, offset 0 is linear 0x400, so both ways must read the same word.
    check(pf->rd16(0x400) == vv::dos::far_peek16(0x40, 0),
          "rd16 below 1 MB reads what segment:offset reads");

    // Heap blocks lie beyond 64 KB from DS; the C functions reach them.
    auto* a = static_cast<uint8_t*>(pf->heap_alloc(40000));
    auto* b = static_cast<uint8_t*>(pf->heap_alloc(40000));
    // Two blocks of 40,000 bytes are 80,000 together, more than 65,536, so they cannot both lie
    // within 64 KB of DS.
    check(a != nullptr && b != nullptr, "two 40,000-byte heap blocks");
    if (a != nullptr && b != nullptr) {
        say("heap blocks at DS + %lx and DS + %lx\r\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(a)),
            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(b)));
        check(reinterpret_cast<uintptr_t>(b) + 40000 > 0x10000,
              "the blocks reach beyond the program's 64 KB");
        for (uint32_t k = 0; k < 40000; ++k) a[k] = static_cast<uint8_t>(k * 7 + 3);
        vv::mem_set(b, 0xEE, 40000);
        // Reads the last byte through its linear address, not through the pointer that filled it,
        // so that a fill that wrapped at 64 KB would not pass by reading back the same wrong
        // place.
        check(vv::dos::flat_rd8(linear_of(b) + 39999) == 0xEE, "memset reaches the end of a block");
        vv::mem_copy(b, a, 40000);
        check(vv::mem_cmp(a, b, 40000) == 0, "memcpy and memcmp over 40,000 bytes");
        // 33333 * 7 + 3 is 233,334, whose low byte is 0x76. The block was filled with 0xEE before,
        // so the value can only come from the copy.
        check(vv::dos::flat_rd8(linear_of(b) + 33333) == static_cast<uint8_t>(33333 * 7 + 3),
              "a copied byte is where the block's address says");
        // Flips one bit in the middle of a block that has just compared equal, so the next compare
        // has exactly one difference to find.
        b[20000] ^= 0x01;
        check(vv::mem_cmp(a, b, 40000) != 0, "memcmp sees one changed byte");
    }
    // Both blocks are given back while the window is still open.
    if (b != nullptr) pf->heap_free(b);
    if (a != nullptr) pf->heap_free(a);

    close_window_recorded();
    check(regs_kept(t_regs_closed), "unreal_close keeps the general registers");
    check(t_segs_closed[0] == ds, "unreal_close keeps DS");
    check(t_segs_closed[1] == 0x9ABC && t_segs_closed[2] == 0x1234 && t_segs_closed[3] == 0x5678,
          "unreal_close gives ES, FS and GS their values of unreal_start");
    check(vv::mem_cmp(t_gdtr_closed, t_gdtr_before, 6) == 0,
          "unreal_close gives back the descriptor-table register");
    // A line that was on from the start is to stay on, so going off is checked only when
    // a20_enable had to turn it on.
    vv::dos::a20_restore(a20);
    if (a20 != vv::dos::A20Means::found_on)
        check(!vv::dos::a20_is_on(), "A20 goes off again by the means that put it on");
    return failures;
}

// ---- handlers ------------------------------------------------------------

// Vector 0Dh's owner before the window opens (IRQ5's, on a PC): counts its
// calls and keeps what EAX and DS held. It runs on the stack of the code
// that raised the interrupt, ours, whose SS reaches the data.
extern "C" {
// Zero at the start and counted up by t_owner; cmd_handlers expects exactly one call over both of
// its interrupts.
uint16_t t_owner_calls;
uint32_t t_owner_eax;
uint16_t t_owner_ds;
void t_owner();
}
// DS holds whatever the interrupted code had, 0x1234 in this test, so the stores go through SS. No
// general register is changed, as EAX must come back whole, and iretw takes off the three words a
// real-mode interrupt pushes, the flags among them.
asm(".pushsection .text.t_owner, \"ax\"\n"
    "t_owner:\n\t"
    "incw %ss:t_owner_calls\n\t"
    "movl %eax, %ss:t_owner_eax\n\t"
    "movw %ds, %ss:t_owner_ds\n\t"
    "iretw\n"
    ".popsection");

// DOS function 35h gives the vector in ES:BX. It is returned with the segment in the high word and
// the offset in the low one, the form set_vector takes.
uint32_t get_vector(uint8_t n) {
    IntRegs r = vv::dos::regs();
    r.eax = 0x3500u | n;
    vv_int21(&r);
    return static_cast<uint32_t>(r.es) << 16 | static_cast<uint16_t>(r.ebx);
}

// DOS function 25h wants the vector in DS:DX: 0x12340056 goes in as DS 0x1234 and DX 0x0056.
void set_vector(uint8_t n, uint32_t v) {
    IntRegs r = vv::dos::regs();
    r.eax = 0x2500u | n;
    r.ds = static_cast<uint16_t>(v >> 16);
    r.edx = static_cast<uint16_t>(v);
    vv_int21(&r);
}

// `int 0Dh; retf` in a DOS block of its own, far called with EAX and DS
// set: what the pass-on must hand over whole. Gives EAX as it came back.
uint32_t int0d_from_another_segment(uint16_t seg) {
    const uint8_t stub[] = {0xCD, 0x0D, 0xCB};
    for (uint16_t k = 0; k < sizeof stub; ++k) vv::dos::far_poke8(seg, k, stub[k]);
    // Static, so that it has a fixed address: an operand on the stack could be addressed from ESP,
    // which the push of DS below moves. The segment goes in the high word and the offset is 0, as
    // a far call reads it.
    static uint32_t stub_at;
    stub_at = static_cast<uint32_t>(seg) << 16;
    uint32_t eax;
    // DS is 0x1234 during the call, so the far pointer is read through SS, which still reaches the
    // program's data. The pop brings DS back before the compiler's code goes on.
    asm volatile("pushw %%ds\n\t"
                 "movl $0x12345678, %%eax\n\t"
                 "movw $0x1234, %%bx\n\t"
                 "movw %%bx, %%ds\n\t"
                 "lcallw *%%ss:%1\n\t"
                 "popw %%ds"
                 : "=&a"(eax)
                 : "m"(stub_at)
                 : "ebx", "memory", "cc");
    return eax;
}

int cmd_handlers() {
    // A .COM program runs in the segment of its PSP, so this is also the code segment.
    const uint16_t cs = vv::dos::psp_segment();
    const uint8_t dos_calls[] = {0x23, 0x24};
    for (const uint8_t n : dos_calls) {
        const uint32_t v = get_vector(n);
        say("vector %xh at %x:%x\r\n", n, static_cast<unsigned>(v >> 16),
            static_cast<unsigned>(v & 0xFFFF));
        check(v >> 16 == cs, "DOS's handler is in the code segment");
    }
    // If the handler ended the program instead of returning, the line after this would not be
    // printed; reaching the check is the test.
    asm volatile("int $0x23" : : : "memory", "cc");
    check(true, "Ctrl-C's handler returns");

    // The vector found here goes back at the end. t_owner is installed before the window opens, so
    // that it is the owner to whom foreign interrupts have to be passed on.
    const uint32_t found = get_vector(0x0D);
    set_vector(0x0D, static_cast<uint32_t>(cs) << 16 |
                         static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&t_owner)));
    void* block = pf->heap_alloc(16);
    // The block's offset from DS divided by 16, added to DS, is its segment. The shift drops the
    // low four bits, so the stub lies at offset 0 of the block only if that begins on a 16-byte
    // boundary.
    const auto seg = static_cast<uint16_t>(vv::dos::data_segment() +
                                           (reinterpret_cast<uintptr_t>(block) >> 4));
    pf->unreal_start();
    const uint32_t back = int0d_from_another_segment(seg);
    check(t_owner_calls == 1, "INT 0Dh from another segment goes to the vector's owner, once");
    check(t_owner_eax == 0x12345678 && t_owner_ds == 0x1234,
          "the owner gets EAX and DS as they were");
    check(back == 0x12345678, "EAX comes back whole");
    uint32_t eax = 0x9ABCDEF0;
    // Raised from the program's own segment, so it must be kept: the owner's count stays at 1 and
    // EAX comes back unchanged.
    asm volatile("int $0x0D" : "+a"(eax) : : "memory", "cc");
    check(t_owner_calls == 1 && eax == 0x9ABCDEF0,
          "INT 0Dh from the program's own code stays with the window");
    // The window closes first and the vector found at the start goes back last, so that t_owner is
    // not left in the vector when the program has ended.
    pf->unreal_close();
    pf->heap_free(block);
    set_vector(0x0D, found);
    return failures;
}

// ---- box and screen ------------------------------------------------------

struct VideoCursor {
    int row, col;  // 1-based
};

VideoCursor bios_cursor() {
    IntRegs r = vv::dos::regs();
    r.eax = 0x0F00;
    vv_int10(&r);
    // Function 0Fh gives the active page in BH and function 03h takes it there, so the byte stays
    // in place. BL, which means nothing here, is masked off.
    const uint32_t page = r.ebx & 0xFF00;
    r = vv::dos::regs();
    r.eax = 0x0300;
    r.ebx = page;
    vv_int10(&r);
    // The BIOS counts from 0, row in DH and column in DL: 0x0402 becomes row 5, column 3, which is
    // how Screen counts.
    return VideoCursor{static_cast<int>((r.edx >> 8) & 0xFF) + 1, static_cast<int>(r.edx & 0xFF) + 1};
}

// The word at 0040:004E is where the active page begins in video memory. Two bytes a cell and 80
// cells a row put row 3, column 3 at (2 * 80 + 2) * 2 = 324 bytes from there.
uint16_t video_cell(int row, int col) {
    const uint16_t page = vv::dos::far_peek16(0x40, 0x4E);
    return vv::dos::far_peek16(0xB800, static_cast<uint16_t>(page + ((row - 1) * 80 + col - 1) * 2));
}

// Compares the cells the console believes it drew with those in video memory. Nothing is printed
// about the result, as a line of output would itself change the screen; the exit code alone tells.
int cmd_box() {
    auto* run = new (run_storage) vv::Run(*pf);
    vv::Console& con = run->con;
    con.printf("before the screen\n");
    con.setbkcolor(vv::colour::cyan);
    con.clearscreen(0);
    vv::WINDOW_L(con, 8, 25, 16, 54, 14, 1, 0);
    con.settextposition(3, 3);
    con.cprintf("DOS TEST %d", 42);
    con.printf("after\n");
    con.settextposition(5, 4);
    // DOS would expand a tab into blanks over "OS TE"; the cell screen holds
    // the tab's glyph. Video memory shows which one wrote the screen.
    con.settextposition(3, 3);
    con.printf("\t");

    const vv::Screen& s = con.screen();
    int wrong = 0;
    for (int row = 1; row <= vv::kRows; ++row)
        for (int col = 1; col <= vv::kCols; ++col) {
            const vv::Cell c = s.at(row, col);
            // A cell in video memory is a word with the attribute in the high byte and the
            // character in the low one: attribute 0x30 with D, 0x44, is 0x3044.
            if (video_cell(row, col) != static_cast<uint16_t>(c.attr << 8 | c.ch)) ++wrong;
        }
    const VideoCursor cur = bios_cursor();
    // However many cells differ, and even if the cursor is wrong as well, this counts as one
    // failure.
    if (wrong != 0 || cur.row != s.cursor_row || cur.col != s.cursor_col) ++failures;
    return failures;
}

int cmd_screen(const char* file) {
    // Two bytes a cell, character first and then attribute, row by row; 80 x 25 cells and the two
    // cursor bytes make 4,002.
    static uint8_t dump[vv::kRows * vv::kCols * 2 + 2];
    for (int row = 1; row <= vv::kRows; ++row)
        for (int col = 1; col <= vv::kCols; ++col) {
            const uint16_t w = video_cell(row, col);
            uint8_t* cell = dump + ((row - 1) * vv::kCols + col - 1) * 2;
            cell[0] = static_cast<uint8_t>(w & 0xFF);
            cell[1] = static_cast<uint8_t>(w >> 8);
        }
    const VideoCursor cur = bios_cursor();
    dump[sizeof dump - 2] = static_cast<uint8_t>(cur.row);
    dump[sizeof dump - 1] = static_cast<uint8_t>(cur.col);
    const int h = pf->file_open(file, vv::FileMode::write);
    if (h < 0) return 1;
    const bool written = pf->file_write(h, dump, sizeof dump) == sizeof dump;
    // The close stands first in the condition, so the file is closed even after a short write, and
    // both must succeed for exit code 0.
    return pf->file_close(h) && written ? 0 : 1;
}

// ---- disk ----------------------------------------------------------------

int cmd_disk(const char* name) {
    auto* run = new (run_storage) vv::Run(*pf);
    const uint8_t DISK_NUM = vv::GET_DISK_NUM(*pf, name);
    if (DISK_NUM == vv::kNoDiskCheck) {
        say("drive none\r\n");
        return 0;
    }
    say("drive %u\r\n", DISK_NUM);
    uint8_t sector[vv::kSectorSize];
    say("status %x\r\n", vv::diskette_status(*pf, DISK_NUM, sector));
    // In batch mode the check asks nothing and says what the update would get.
    run->options.Param_Mode = vv::kFlagOn;
    say("batch %u\r\n", static_cast<unsigned>(vv::DISK_READY(*pf, run->job_report(), DISK_NUM, true, sector)));
    uint8_t boot[512];
    const vv::DiskStatus st = pf->disk_read(DISK_NUM, 0, 0, 1, boot);
    say("boot sector %x %x%x\r\n", st.status, boot[510], boot[511]);
    return 0;
}

// ---- files ---------------------------------------------------------------

void join(char* out, const char* prefix, const char* name) {
    const size_t n = vv::str_len(prefix);
    vv::mem_copy(out, prefix, n);
    vv::mem_copy(out + n, name, vv::str_len(name) + 1);
}

// More than 32,767, so a count treated as a signed 16-bit number would turn negative, yet less
// than 64 KB.
constexpr uint32_t kFileSize = 40000;

// The steps build on each other: the file written first is renamed over an older one, which then
// serves for the checks of create new, attributes and names. VVFINAL.BIN is left behind at the
// end; VVTEST.BIN has become it and VVGONE.BIN is deleted.
int cmd_files(const char* prefix) {
    char test[80], final_name[80], lower_final[80], gone[80], missing[80];
    join(test, prefix, "VVTEST.BIN");
    join(final_name, prefix, "VVFINAL.BIN");
    join(lower_final, prefix, "vvfinal.bin");
    join(gone, prefix, "VVGONE.BIN");
    join(missing, prefix, "NOSUCH.BIN");

    // The heap blocks may lie more than 64 KB from DS, so the window stays open for as long as
    // their bytes are used.
    pf->unreal_start();
    auto* data = static_cast<uint8_t*>(pf->heap_alloc(kFileSize));
    auto* back = static_cast<uint8_t*>(pf->heap_alloc(kFileSize));
    if (data == nullptr || back == nullptr) {
        say("FAIL heap\r\n");
        pf->unreal_close();
        return 1;
    }
    for (uint32_t k = 0; k < kFileSize; ++k) data[k] = static_cast<uint8_t>(k * 7 + 3);

    int h = pf->file_open(test, vv::FileMode::write);
    say("create %s -> %d\r\n", test, h);
    if (h < 0) {
        // A drive that refuses new files: nothing else to try there.
        check(pf->file_open(missing, vv::FileMode::read) == -1, "a missing file does not open");
        check(pf->file_open(test, vv::FileMode::create_new) == -1,
              "a refused new file is not taken for a name in use");
        pf->unreal_close();
        // 100 tells a drive that refuses new files, with the other two checks passed, from an
        // ordinary count of failures; failed checks add to it.
        return 100 + failures;
    }
    check(pf->file_write(h, data, kFileSize) == kFileSize, "40,000 bytes written from the heap");
    check(pf->file_commit(h), "commit before the close");
    check(pf->file_close(h), "close after writing");

    h = pf->file_open(test, vv::FileMode::read);
    check(h >= 0, "the file opens for reading");
    uint32_t size = 0;
    check(pf->file_size(h, &size) && size == kFileSize, "its size is 40,000");
    check(pf->file_read(h, back, kFileSize) == kFileSize, "40,000 bytes read into the heap");
    check(vv::mem_cmp(data, back, kFileSize) == 0, "the bytes read are the bytes written");
    uint8_t small[16];
    check(pf->file_read(h, small, sizeof small) == 0, "a read at the end gives 0 bytes");
    check(pf->file_rewind(h), "rewind");
    check(pf->file_read(h, small, sizeof small) == sizeof small && vv::mem_cmp(small, data, sizeof small) == 0,
          "after rewind the first bytes again");
    check(pf->file_size(h, &size) && size == kFileSize, "the size again, mid-file");
    // The 16 bytes read after the rewind leave the position at 16. Had file_size moved it and not
    // put it back, this read would not give data[16], which is 16 * 7 + 3 = 115.
    check(pf->file_read(h, small, 1) == 1 && small[0] == data[16], "the size leaves the position");
    check(pf->file_close(h), "close after reading");

    h = pf->file_open(final_name, vv::FileMode::write);
    // Three bytes, so that the size of 40,000 found after the rename proves the old contents are
    // gone.
    check(h >= 0 && pf->file_write(h, "old", 3) == 3 && pf->file_close(h), "an older file to replace");
    check(pf->file_rename(test, final_name), "rename over the older file");
    check(pf->file_open(test, vv::FileMode::read) == -1, "the old name is gone");
    h = pf->file_open(final_name, vv::FileMode::read);
    check(h >= 0 && pf->file_size(h, &size) && size == kFileSize, "the new name has the new data");
    if (h >= 0) pf->file_close(h);

    // kFileExists is a result of its own, apart from the -1 of other failures, so that a caller
    // can tell a taken name, where another may do, from a drive that refuses.
    check(pf->file_open(final_name, vv::FileMode::create_new) == vv::kFileExists,
          "create new refuses a name in use");
    check(pf->file_open(lower_final, vv::FileMode::create_new) == vv::kFileExists,
          "create new refuses it in lower case too");
    h = pf->file_open(final_name, vv::FileMode::read);
    // An open that had truncated the file before refusing it would show here as a size of 0.
    check(h >= 0 && pf->file_size(h, &size) && size == kFileSize, "and leaves its data");
    if (h >= 0) pf->file_close(h);
    // Starts with all bits set, so a call that reports success without storing anything fails the
    // test of the two bits.
    uint8_t attributes = 0xFF;
    check(pf->file_attributes(final_name, &attributes) &&
              (attributes & (vv::kAttrReadOnly | vv::kAttrDirectory)) == 0,
          "an ordinary file is neither read-only nor a folder");
    check(!pf->file_attributes(missing, &attributes), "a missing file has no attributes");
    check(pf->file_same(final_name, lower_final), "one file in capitals and in lower case");
    check(!pf->file_same(final_name, missing), "two names, two files");

    h = pf->file_open(gone, vv::FileMode::create_new);
    check(h >= 0 && pf->file_write(h, "new", 3) == 3 && pf->file_close(h),
          "create new makes a file");
    h = pf->file_open(gone, vv::FileMode::read);
    check(h >= 0 && pf->file_size(h, &size) && size == 3, "the new file holds what was written");
    if (h >= 0) pf->file_close(h);
    h = pf->file_open(gone, vv::FileMode::write);
    check(h >= 0 && pf->file_close(h), "a file to delete");
    check(pf->file_delete(gone), "delete");
    check(pf->file_open(gone, vv::FileMode::read) == -1, "a deleted file does not open");
    check(!pf->file_delete(missing), "deleting a missing file fails");
    check(pf->file_open(missing, vv::FileMode::read) == -1, "a missing file does not open");

    pf->heap_free(back);
    pf->heap_free(data);
    pf->unreal_close();
    return failures;
}

// A file without attributes to report is an answer here and not a failure, so the exit code is 0
// both ways.
int cmd_attrib(const char* name) {
    uint8_t attributes = 0;
    if (pf->file_attributes(name, &attributes)) say("attributes %x\r\n", attributes);
    else say("attributes none\r\n");
    return 0;
}

int cmd_read(const char* name) {
    pf->unreal_start();
    auto* data = static_cast<uint8_t*>(pf->heap_alloc(kFileSize));
    const int h = pf->file_open(name, vv::FileMode::read);
    say("open %s -> %d\r\n", name, h);
    // Covers the heap block as well as the file; if either is missing, the rest is skipped and
    // this one failure is counted.
    check(data != nullptr && h >= 0, "the file opens");
    if (data != nullptr && h >= 0) {
        uint32_t size = 0;
        check(pf->file_size(h, &size) && size == kFileSize, "its size is 40,000");
        check(pf->file_read(h, data, kFileSize) == kFileSize, "40,000 bytes read");
        // The pattern is the one cmd_files writes, the low byte of k * 7 + 3: byte 36 is 255 and
        // byte 37 wraps to 6. Wrong bytes are counted first, so that they make one failed check
        // and not thousands.
        uint32_t wrong = 0;
        for (uint32_t k = 0; k < kFileSize; ++k)
            if (data[k] != static_cast<uint8_t>(k * 7 + 3)) ++wrong;
        check(wrong == 0, "the bytes are the pattern");
        check(pf->file_close(h), "close");
    }
    if (data != nullptr) pf->heap_free(data);
    pf->unreal_close();
    return failures;
}

// ---- pci -----------------------------------------------------------------

int cmd_pci() {
    // A value to recognise: it must still be there after the failed find. In the same way value
    // starts at 0, so that all ones can only have been put there by the failed read.
    uint16_t location = 0x5A5A;
    const uint16_t found = pf->pci_find(0x4B34, 0x1C7E, 0, &location);
    uint16_t value = 0;
    const uint16_t read = pf->pci_read16(0x0000, 0x00, &value);
    // A real write to the device at location 0, so this command belongs on a machine without a PCI
    // BIOS, where it has to fail.
    const uint16_t written = pf->pci_write16(0x0000, 0x30, 0x0000);
    say("find %x location %x read %x write %x\r\n", found, location, read, written);
    check(found != 0 && location == 0x5A5A, "no card: find fails and leaves the location");
    check(read != 0 && written != 0, "configuration reads and writes fail without a PCI BIOS");
    check(value == 0xFFFF, "a failed read gives all ones");
    return failures;
}

// ---- heap ----------------------------------------------------------------

int cmd_heap() {
    // 64 blocks of 16 KB are 1 MB, more than DOS has below 640 KB, so memory is expected to run
    // out before the array does.
    constexpr int kMaxBlocks = 64;
    constexpr size_t kBlock = 16384;
    void* blocks[kMaxBlocks];
    int count = 0;
    pf->unreal_start();
    // The null pointer that ends the loop is stored but not counted. Block k is filled with the
    // value k, so two blocks that overlapped would spoil each other's bytes.
    while (count < kMaxBlocks && (blocks[count] = pf->heap_alloc(kBlock)) != nullptr) {
        vv::mem_set(blocks[count], count, kBlock);
        ++count;
    }
    say("blocks %d\r\n", count);
    bool intact = true;
    for (int k = 0; k < count; ++k) {
        const auto* b = static_cast<const uint8_t*>(blocks[k]);
        // The first and last bytes are enough to see a neighbour filled later that ran into this
        // block.
        if (b[0] != k || b[kBlock - 1] != k) intact = false;
    }
    check(intact, "every block keeps its own bytes");
    // 1 MB is 0x10000 paragraphs, one more than a 16-bit count can hold; cut to 16 bits it would
    // ask DOS for 0.
    check(pf->heap_alloc(0x100000) == nullptr, "a block over 1 MB is refused");
    for (int k = count - 1; k >= 0; --k) pf->heap_free(blocks[k]);
    int again = 0;
    while (again < count && (blocks[again] = pf->heap_alloc(kBlock)) != nullptr) ++again;
    // Fewer blocks the second time would mean that some memory was not given back.
    check(again == count, "after freeing, as many blocks again");
    for (int k = again - 1; k >= 0; --k) pf->heap_free(blocks[k]);
    pf->unreal_close();
    return failures;
}

// ---- squeeze -------------------------------------------------------------

int cmd_squeeze(int argc, const char* const* argv) {
    // 250 to 254 are this command's own failures. Any other value, and these too if the program
    // happens to use them, is the exit code of the program run.
    if (argc < 4) return 250;
    uint32_t keep_kb = 0;
    for (const char* d = argv[2]; *d >= '0' && *d <= '9'; ++d) keep_kb = keep_kb * 10 + (*d - '0');
    // A paragraph is 16 bytes, so 1 KB is 64 of them: 200 KB are 12,800 paragraphs.
    const uint32_t keep = keep_kb * 64;  // paragraphs

    // The largest free block, less what the program may have, is ballast.
    IntRegs r = vv::dos::regs();
    r.eax = 0x4800;
    // No such block can be had, so the call fails on purpose: DOS then gives the size of the
    // largest free block in BX.
    r.ebx = 0xFFFF;
    vv_int21(&r);
    const uint32_t largest = r.ebx & 0xFFFF;
    if (largest <= keep) return 251;
    r = vv::dos::regs();
    r.eax = 0x4800;
    // With 36,000 paragraphs free and 12,800 to keep, 23,200 are taken. The check above makes sure
    // that the difference is above 0.
    r.ebx = largest - keep;
    vv_int21(&r);
    if (r.carry()) return 252;
    const uint16_t ballast = r.ax();

    static char tail[128];
    size_t n = 0;
    for (int k = 4; k < argc; ++k) {
        const size_t len = vv::str_len(argv[k]);
        // At most 125 characters, so the length byte, the text and the carriage return take 127 of
        // the 128 bytes. Returning here leaves the ballast to DOS, which frees a program's memory
        // when it ends.
        if (n + 1 + len > 125) return 253;
        // A blank goes before each argument, the first one too, as DOS leaves a command tail: /f
        // and x.bin give " /f x.bin" with a length of 9.
        tail[1 + n++] = ' ';
        vv::mem_copy(tail + 1 + n, argv[k], len);
        n += len;
    }
    tail[0] = static_cast<char>(n);
    tail[1 + n] = '\r';
    static uint8_t fcb[2][37];
    // The layout is fixed by DOS: seven words, each far pointer with its offset before its
    // segment.
    struct __attribute__((packed)) ExecBlock {
        uint16_t env;  // 0: a copy of ours
        uint16_t tail_off, tail_seg;
        uint16_t fcb1_off, fcb1_seg;
        uint16_t fcb2_off, fcb2_seg;
    };
    static ExecBlock block;
    const uint16_t ds = vv::dos::data_segment();
    block = ExecBlock{0, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(tail)), ds,
                      static_cast<uint16_t>(reinterpret_cast<uintptr_t>(fcb[0])), ds,
                      static_cast<uint16_t>(reinterpret_cast<uintptr_t>(fcb[1])), ds};

    r = vv::dos::regs();
    r.eax = 0x4B00;  // load and execute
    // DOS loads exactly the file named: it searches no path and adds no extension, so the argument
    // must hold both where they are needed.
    r.edx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(argv[3]));
    r.ebx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&block));
    vv_int21(&r);
    // Kept now because r is used again to free the ballast, which has to happen whether or not the
    // program ran.
    const bool ran = !r.carry();

    r = vv::dos::regs();
    r.eax = 0x4900;
    r.es = ballast;
    vv_int21(&r);
    if (!ran) return 254;
    r = vv::dos::regs();
    r.eax = 0x4D00;  // the child's exit code
    vv_int21(&r);
    // AL is the exit code; AH, which says how the program ended, is masked off.
    return r.eax & 0xFF;
}

}  // namespace

uint8_t dos_main(int16_t argc, const char* const* argv) {
    // Has to come first, as the commands and say all work through pf.
    pf = new (platform_storage) DosPlatform();
    if (argc < 2) return 255;
    const char* cmd = argv[1];
    const char* arg = argc > 2 ? argv[2] : "";
    // Stays 255 if no name below matches, the same code as for a missing command.
    int result = 255;
    if (vv::str_cmp(cmd, "keys") == 0) result = cmd_keys(argc, argv);
    if (vv::str_cmp(cmd, "pending") == 0) result = cmd_pending();
    if (vv::str_cmp(cmd, "cpu") == 0) result = cmd_cpu();
    if (vv::str_cmp(cmd, "unreal") == 0) result = cmd_unreal();
    if (vv::str_cmp(cmd, "box") == 0) result = cmd_box();
    if (vv::str_cmp(cmd, "screen") == 0) result = cmd_screen(arg);
    if (vv::str_cmp(cmd, "disk") == 0) result = cmd_disk(arg);
    if (vv::str_cmp(cmd, "files") == 0) result = cmd_files(arg);
    if (vv::str_cmp(cmd, "read") == 0) result = cmd_read(arg);
    if (vv::str_cmp(cmd, "attrib") == 0) result = cmd_attrib(arg);
    if (vv::str_cmp(cmd, "pci") == 0) result = cmd_pci();
    if (vv::str_cmp(cmd, "heap") == 0) result = cmd_heap();
    if (vv::str_cmp(cmd, "handlers") == 0) result = cmd_handlers();
    if (vv::str_cmp(cmd, "squeeze") == 0) result = cmd_squeeze(argc, argv);
    if (vv::str_cmp(cmd, "drive") == 0) {
        say("drive %u\r\n", pf->dos_getdrive());
        result = 0;
    }
    // An exit code is one byte: a count of 256 would be cut to 0 and pass for success, so anything
    // above 255 becomes 250.
    return static_cast<uint8_t>(result > 255 ? 250 : result);
}
