// The one-line reason why the program cannot go on on this machine. Thrown by
// the platform where the hardware is first needed; main prints it and exits 1.
#pragma once
#include <stdexcept>
#include <string>

namespace vv::lnx {

class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const std::string& line) : std::runtime_error(line) {}
};

}  // namespace vv::lnx
