#include "sim/prompt.h"

#include <cctype>

#include "sim/keyscript.h"

namespace vv::sim {
namespace {

// The answer follows "emulator> " and the command line on one 80-column row.
constexpr char kHelp[] = "disk A|B ready|none|write-protected|changed [NAME]|error N";

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string MachinePrompt::opening() { return "help lists the commands; Ctrl-] goes back"; }

std::string MachinePrompt::run(const std::string& line) {
    std::string command = trimmed(line);
    if (command == "help") return kHelp;
    // Drive letters in either case, as DOS takes them; the key script's
    // events keep their one spelling.
    if (command.compare(0, 5, "disk ") == 0 && command.size() > 5)
        command[5] = static_cast<char>(std::toupper(static_cast<unsigned char>(command[5])));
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
