// DOS file names on host folders: a drive's folder stands for its root.
#pragma once
#include <string>
#include <string_view>

namespace vv::sim {

// Resolves `path` (the part of a DOS name after any drive letter: "\DIR\X.BIN",
// "x.bin", "dir/x.bin") under the host folder `root`, the way DOS looks a
// name up on a FAT disk: backslash or slash between names, every name
// matched without regard to case. Each folder on the way must exist. When
// the last name matches nothing it is a new file and keeps the spelling
// given (DOS would store it in capitals; the host user finds it as typed).
// False when the path is not a valid DOS path or a folder is missing.
bool resolve_dos_path(const std::string& root, std::string_view path, std::string* host_path);

}  // namespace vv::sim
