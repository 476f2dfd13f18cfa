// What a host shows and reads for the program: keys, the cell screen and
// standard output. The headless key-script runner and the terminal are two.
#pragma once
#include <cstddef>
#include <cstdint>

#include "seam/platform.h"
#include "seam/screen.h"

namespace vv::host {

// A signal that ends the program. Front ends throw it from read_key,
// present, write_stdout or flash_busy, never between flash_busy(true) and
// the flash_busy(false) that ends the outermost hold (holds nest); the
// executable's main catches it, runs main_end, restores the terminal and
// ends by that signal.
struct Interrupted {
    int signal;
};

class Frontend {
public:
    virtual ~Frontend() = default;
    virtual uint16_t read_key(const Screen& screen, KeyWait kind) = 0;
    virtual void present(const Screen& screen) = 0;
    virtual void write_stdout(const char* bytes, size_t size) = 0;
    virtual void write_stderr(const char* bytes, size_t size) = 0;
    virtual void flash_busy(bool busy) = 0;
};

}  // namespace vv::host
