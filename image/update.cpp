#include "image/update.h"

namespace vv {

uint8_t UPDATE(Run&) { return RES_OPEN_FAIL; }

}  // namespace vv
