// The command-line scan.
#pragma once
#include <cstdint>

#include "app/state.h"

namespace vv {

enum class ScanEnd : uint8_t {
    run,      // the task is settled
    done,     // "/?", "--help" or "--version": its text is written
    refused,  // tasks that do not go together: a line on standard error says which
};

// Scans argv[1..argc-1] and settles the run's task.
ScanEnd scan_arguments(Run& run, int16_t argc, const char* const* argv);

}  // namespace vv
