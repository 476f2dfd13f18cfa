// "/p": an image padded with zero bytes into a new file.
#pragma once
#include "app/state.h"

namespace vv {

// Looks for no card. The exit code: 0 padded, 3 a name that cannot be
// used or a file that cannot be read or written (the new one is then not
// left), 4 an image that padding cannot mend, 6 no memory.
char pad_image_file(Run& run);

}  // namespace vv
