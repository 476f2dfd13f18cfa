// The host's clock in DOS's terms: what the host programs log, and where
// the emulated PC's clock starts when its machine file sets none.
#pragma once
#include "seam/platform.h"

namespace vv::host {

// The local date and time now; false when the host cannot tell.
bool host_local_time(DateTime* now);

}  // namespace vv::host
