// The default machine, kept in the user's state directory
// ($XDG_STATE_HOME/verovave-sim, else ~/.local/state/verovave-sim).
#pragma once
#include <filesystem>
#include <string>

namespace vv::sim {

std::filesystem::path default_machine_dir();

// Creates the default machine on first use and returns its machine file:
// one 0x4B34 card with a W29C chip decoding 64 KB whose flash holds the
// sample option ROM v1.03; drive A: ready with the v1.04 image KVX66.BIN;
// B: empty; C: (not in the file) the directory verovave-sim starts in, the
// current drive. An existing machine is used as it is: its flash persists.
std::string ensure_default_machine();

}  // namespace vv::sim
