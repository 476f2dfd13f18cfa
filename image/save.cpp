#include "image/save.h"

namespace vv {

uint8_t SAVE(Run&) { return RES_OPEN_FAIL; }

}  // namespace vv
