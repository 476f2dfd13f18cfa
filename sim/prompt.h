// The emulator's own prompt in terminal mode (Ctrl-]): the machine events of
// the key script, typed while the program runs, so that a trainee can put a
// diskette in, take it out or write-protect it at the program's prompts.
#pragma once
#include <string>

#include "sim/machine.h"
#include "term/terminal.h"

namespace vv::sim {

class MachinePrompt final : public term::HostPrompt {
public:
    explicit MachinePrompt(Machine& machine) : machine_(machine) {}
    std::string opening() override;
    std::string run(const std::string& line) override;

private:
    Machine& machine_;
};

}  // namespace vv::sim
