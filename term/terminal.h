// The full-screen interface on the terminal the program runs in.
#pragma once
#include <memory>
#include <string>

#include "host/frontend.h"

namespace vv::term {

// A prompt of the host's own on the terminal's last line, opened and closed
// by Ctrl-], a key the program never receives then (verovave-sim's machine
// events).
class HostPrompt {
public:
    virtual ~HostPrompt() = default;
    // Shown when the prompt opens, until a key is typed: how to use it.
    virtual std::string opening() { return {}; }
    // The answer to one line typed at the prompt.
    virtual std::string run(const std::string& line) = 0;
};

// The key that opens and closes a host prompt.
constexpr uint16_t kPromptKey = 0x1B1D;  // Ctrl-]

// A front end on the controlling terminal; restores it when destroyed.
// With `prompt`, Ctrl-] opens it.
std::unique_ptr<host::Frontend> open_terminal(HostPrompt* prompt = nullptr);

}  // namespace vv::term
