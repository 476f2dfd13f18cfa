// verovave-sim --dos: a real-mode .COM program, byte for byte, on the
// emulated PC. The processor is Unicorn's x86; around it the PC's memory,
// display, ports, BIOS and DOS reach the same machine, front end and screen
// as the built-in program, so both runs can be compared access for access.
#pragma once
#include <cstdint>
#include <optional>

#include "host/frontend.h"
#include "sim/dos_pc/arena.h"
#include "sim/dos_pc/bios.h"
#include "sim/dos_pc/cpu.h"
#include "sim/dos_pc/critical.h"
#include "sim/dos_pc/dos_memory.h"
#include "sim/dos_pc/dos_services.h"
#include "sim/dos_pc/high_memory.h"
#include "sim/dos_pc/left_as_found.h"
#include "sim/dos_pc/ports.h"
#include "sim/dos_pc/program.h"
#include "sim/dos_pc/video.h"
#include "sim/machine.h"
#include "seam/screen.h"

namespace vv::sim {

class DosPc final : private dospc::Devices {
public:
    DosPc(Machine& machine, host::Frontend& frontend, const dospc::ComProgram& program);

    // Runs the program to its end and gives its exit code. Throws what the
    // built-in run throws (KeysExhausted, PowerCut, host::Interrupted) and
    // dospc::Unprovided for what this PC does not have.
    int run();
    // The display as the program left it.
    Screen screen() const { return video_.screen(); }

private:
    void interrupt(uint8_t number, dospc::Regs& regs) override;
    uint32_t in(uint16_t port, int size) override;
    void out(uint16_t port, int size, uint32_t value) override;
    uint16_t wait_key();
    void show_changes();
    void dos_call(dospc::Regs& regs);
    void terminated();

    Machine& machine_;
    host::Frontend& frontend_;
    dospc::Cpu cpu_;
    dospc::Video video_;
    dospc::Ports ports_;
    dospc::HighMemory high_;
    dospc::DosMemory memory_;
    dospc::ArenaHeaders arena_;
    dospc::Bios bios_;
    dospc::DosServices dos_;
    dospc::CriticalErrors critical_;
    uint16_t psp_ = 0;
    std::optional<dospc::LeftAsFound> at_start_;
    uint32_t irq5_calls_ = 0;  // IRQ5's owner's handler, called through vector 0Dh
};

}  // namespace vv::sim
