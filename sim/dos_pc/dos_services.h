// DOS itself, INT 21h and INT 20h: the console on the display (and, as the
// built-in program's standard output, on the host's), the current drive,
// interrupt vectors, free space, memory blocks, the files of dos_files.h and the end
// of the program.
#pragma once
#include <cstdint>

#include "host/frontend.h"
#include "sim/dos_pc/cpu.h"
#include "sim/dos_pc/dos_files.h"
#include "sim/dos_pc/dos_memory.h"
#include "sim/dos_pc/video.h"
#include "sim/machine.h"

namespace vv::sim::dospc {

// The program ended through INT 21h 4Ch or INT 20h.
struct ProgramExit {
    int code;
};

class DosServices {
public:
    DosServices(Cpu& cpu, Machine& machine, Video& video, host::Frontend& frontend,
                DosMemory& memory)
        : cpu_(cpu), machine_(machine), video_(video), frontend_(frontend), memory_(memory),
          files_(cpu, machine) {}

    void int21(Regs& r);
    void int2f(Regs& r);

private:
    void console_out(const char* bytes, size_t size);
    void print_string(Regs& r);
    void read(Regs& r);
    void write(Regs& r);
    void ioctl(Regs& r);
    void memory(Regs& r);
    void version(Regs& r);
    void date(Regs& r);
    void time(Regs& r);
    void free_space(Regs& r);

    Cpu& cpu_;
    Machine& machine_;
    Video& video_;
    host::Frontend& frontend_;
    DosMemory& memory_;
    DosFileFunctions files_;
};

}  // namespace vv::sim::dospc
