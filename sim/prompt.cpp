#include "sim/prompt.h"

#include "sim/keyscript.h"

namespace vv::sim {
namespace {

constexpr char kHelp[] =
    "disk A|B ready|none|write-protected|changed [NAME]|error N -- Ctrl-] closes";

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string MachinePrompt::run(const std::string& line) {
    const std::string command = trimmed(line);
    if (command == "help") return kHelp;
    std::string error;
    const auto event = parse_disk_event(command, &error);
    if (event) {
        machine_.apply(*event);
        return std::string("drive ") + event->drive + ": " + event->state;
    }
    if (!error.empty()) return error + " (type help)";
    return "unknown command (type help)";
}

}  // namespace vv::sim
