// From crt0 to the program's main: the command tail as arguments.
#include "dos/cmdline.h"
#include "dos/start.h"

// The PSP's command tail at offset 0x80 (the linker script places it).
extern "C" const uint8_t vv_psp_tail[];

namespace {
vv::dos::Args args;
}  // namespace

extern "C" uint8_t dos_start() {
    vv::dos::split_tail(vv_psp_tail, "VEROVAVE", &args);
    return dos_main(args.argc, args.argv);
}

namespace vv::dos {

void (*abandon_cleanup)() = nullptr;

void exit_program(uint8_t code) {
    asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | code)) : "memory");
    __builtin_unreachable();
}

}  // namespace vv::dos

// Reached only through a broken object. Says so and ends the program
// through its clean-up with ERRORLEVEL 255, outside the program's own codes.
extern "C" void __cxa_pure_virtual() {
    static const char message[] = "VEROVAVE: internal error (pure virtual call)\r\n$";
    asm volatile("movb $0x09, %%ah\n\tint $0x21" : : "d"(message) : "ax", "memory");
    if (vv::dos::abandon_cleanup != nullptr) vv::dos::abandon_cleanup();
    vv::dos::exit_program(255);
}
