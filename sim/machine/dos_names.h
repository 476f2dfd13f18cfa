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
// "." and ".." are taken out as DOS takes them (".." above the root is
// refused). False when the path is not a valid DOS path or a folder is
// missing, and for a device's name (NUL, LPT1.BIN, ...): DOS opens the
// device, never a file of that name.
bool resolve_dos_path(const std::string& root, std::string_view path, std::string* host_path);

// The same path as DOS names it canonically (INT 21h function 60h), without
// its drive: "\DIR\X.BIN", in capitals. It need not exist.
bool canonical_dos_path(std::string_view path, std::string* canonical);

}  // namespace vv::sim
