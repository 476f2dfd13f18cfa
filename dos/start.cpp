// From crt0 to the program's main: the command tail as arguments.
#include "dos/cmdline.h"
#include "dos/far.h"
#include "dos/start.h"

namespace {

constexpr uint16_t kPspTail = 0x80;  // a length byte, the text and a carriage return

vv::dos::Args args;

// The PSP lies before the code, outside the data segment: its tail is read
// far, into a buffer whose stack is free again before the program runs.
[[gnu::noinline]] void take_tail() {
    uint8_t tail[1 + vv::dos::kTailMax];
    const uint16_t psp = vv::dos::psp_segment();
    for (uint16_t k = 0; k < sizeof tail; ++k)
        tail[k] = vv::dos::far_peek8(psp, static_cast<uint16_t>(kPspTail + k));
    vv::dos::split_tail(tail, "VEROVAVE", &args);
}

}  // namespace

extern "C" uint8_t dos_start() {
    take_tail();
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
