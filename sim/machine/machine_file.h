// The machine file (JSON): read, checked field by field, turned into a
// MachineConfig. Anything unknown, of the wrong type or impossible is refused
// with a MachineError naming the file and the field; nothing is guessed.
#pragma once
#include <filesystem>
#include <string>

#include "sim/machine/machine_config.h"

namespace vv::sim {

MachineConfig read_machine_file(const std::string& path);

// `label` names the file in messages; relative paths are taken from `base`.
MachineConfig parse_machine_text(const std::string& text, const std::string& label,
                                 const std::filesystem::path& base);

}  // namespace vv::sim
