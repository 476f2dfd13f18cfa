// The headless front end of verovave-sim: keys from a script, the screen
// dumped on request, standard output to the host's.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "host/frontend.h"
#include "sim/keyscript.h"
#include "sim/machine.h"

namespace vv::sim {

// Thrown when the program waits for a key the script does not have.
struct KeysExhausted {};

class Headless final : public host::Frontend {
public:
    Headless(Machine& machine, std::vector<ScriptItem> script, std::FILE* screen_log)
        : machine_(machine), script_(std::move(script)), screen_log_(screen_log) {}

    uint16_t read_key(const Screen& screen, KeyWait kind) override;
    void present(const Screen&) override {}
    void write_stdout(const char* bytes, size_t size) override;
    void write_stderr(const char* bytes, size_t size) override;
    void flash_busy(bool) override {}

    int key_waits() const { return waits_; }

private:
    Machine& machine_;
    std::vector<ScriptItem> script_;
    size_t next_ = 0;
    std::FILE* screen_log_;
    int waits_ = 0;
};

}  // namespace vv::sim
